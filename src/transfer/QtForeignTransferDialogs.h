#pragma once

#include "transfer/CExportDlg.h"
#include "transfer/ForeignCommands.h"

class QWidget;

// The dialogs of import from another program and of export as Markdown or HTML, as real windows.
class QtForeignTransferDialogs : public CForeignTransferDialogs
{
public:
    QtForeignTransferDialogs(QWidget* parent, bool topicFiltering, MarkTopicsFn markTopics);

    std::optional<ForeignImportChoice> AskForeignImport(CUserPrompts& prompts) override;
    std::optional<BookExportChoice> EditBookExport(const QString& topicFilePath, CUserPrompts& prompts) override;

private:
    QWidget* Owner() const;

    QWidget* m_parent;
    bool m_topicFiltering;
    MarkTopicsFn m_markTopics;
};

// The export dialog with the kinds of the book in place of RTF and text.
void MakeBookExportDialog(CExportDlg& dialog);
