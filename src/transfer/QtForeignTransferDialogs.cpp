/*
 * Shows two modal dialogs, one for import from another program and one for the export of a book,
 * and returns the user's choice, or nullopt when the dialog is cancelled. The export reuses
 * CExportDlg: MakeBookExportDialog relabels its format buttons, and EditBookExport translates the
 * chosen button back into a kind of book. The labels and that translation must change together.
 */
#include "transfer/QtForeignTransferDialogs.h"

#include "transfer/CForeignImportDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>

QtForeignTransferDialogs::QtForeignTransferDialogs(QWidget* parent, bool topicFiltering, MarkTopicsFn markTopics)
    : m_parent(parent), m_topicFiltering(topicFiltering), m_markTopics(std::move(markTopics))
{}

QWidget* QtForeignTransferDialogs::Owner() const
{
    return m_parent ? m_parent : QApplication::activeWindow();
}

std::optional<ForeignImportChoice> QtForeignTransferDialogs::AskForeignImport(CUserPrompts& prompts)
{
    CForeignImportDlg dialog(prompts, Owner());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Choice();
}

void MakeBookExportDialog(CExportDlg& dialog)
{
    dialog.setWindowTitle(QStringLiteral("Export as Markdown or HTML"));
    dialog.FormatButton(ExportOptions::Format::Rtf)->setText(QStringLiteral("Markdown files, one per day (*.md)"));
    dialog.FormatButton(ExportOptions::Format::Text)->setText(QStringLiteral("One HTML book (*.html)"));
    dialog.RangeButton(ExportOptions::Range::EntireJournal)->setChecked(true);
}

std::optional<BookExportChoice> QtForeignTransferDialogs::EditBookExport(const QString& topicFilePath,
                                                                         CUserPrompts& prompts)
{
    CExportDlg dialog(prompts, m_topicFiltering, m_markTopics, Owner());
    dialog.SetTopicFilePath(topicFilePath);
    MakeBookExportDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    BookExportChoice choice;
    choice.options = dialog.Options();
    // The dialog still answers in its own formats: Text is the button relabelled as HTML, and any
    // other format counts as Markdown. choice.options.format keeps the dialog's value, so kind is
    // what tells the two books apart.
    choice.kind = choice.options.format == ExportOptions::Format::Text ? BookExportChoice::Kind::Html
                                                                       : BookExportChoice::Kind::Markdown;
    return choice;
}
