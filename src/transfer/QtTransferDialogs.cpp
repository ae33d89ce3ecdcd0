#include "transfer/QtTransferDialogs.h"

#include "transfer/CImportDlg.h"

#include <QApplication>

QtTransferDialogs::QtTransferDialogs(QWidget* parent, bool topicFiltering, MarkTopicsFn markTopics)
    : m_parent(parent), m_topicFiltering(topicFiltering), m_markTopics(std::move(markTopics))
{}

QWidget* QtTransferDialogs::Owner() const
{
    return m_parent ? m_parent : QApplication::activeWindow();
}

std::optional<bool> QtTransferDialogs::AskImportOverwrite()
{
    CImportDlg dialog(Owner());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Overwrite();
}

std::optional<ExportOptions> QtTransferDialogs::EditExportOptions(const QString& basePath, CUserPrompts& prompts)
{
    CExportDlg dialog(prompts, m_topicFiltering, m_markTopics, Owner());
    dialog.SetBasePath(basePath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Options();
}

MarkTopicsFn ProgramMarkTopics()
{
    return {};
}
