/*
 * Runs the import and export dialogs modally and returns the user's choices, or nothing when a
 * dialog is not accepted; each call builds a new dialog from the settings held here.
 */
#include "transfer/QtTransferDialogs.h"

#include "topics/CMarkTopicsDlg.h"
#include "topics/TopicFilter.h"
#include "transfer/CImportDlg.h"

#include <QApplication>

QtTransferDialogs::QtTransferDialogs(QWidget* parent, bool topicFiltering, MarkTopicsFn markTopics)
    : m_parent(parent), m_topicFiltering(topicFiltering), m_markTopics(std::move(markTopics))
{}

QWidget* QtTransferDialogs::Owner() const
{
    // Looked up anew for each dialog, since the active window can change between calls.
    return m_parent ? m_parent : QApplication::activeWindow();
}

std::optional<bool> QtTransferDialogs::AskImportOverwrite()
{
    CImportDlg dialog(Owner());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Overwrite();
}

std::optional<ExportOptions> QtTransferDialogs::EditExportOptions(const QString& topicFilePath, CUserPrompts& prompts)
{
    CExportDlg dialog(prompts, m_topicFiltering, m_markTopics, Owner());
    dialog.SetTopicFilePath(topicFilePath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Options();
}

MarkTopicsFn ProgramMarkTopics()
{
    // The topic file path comes with each call and is not captured, so one function serves
    // different journals.
    return [](QWidget* parent, const QString& topicFilePath) {
        return BuildTopicFilterText(topicFilePath, MarkTopicsDialogChooser(parent));
    };
}
