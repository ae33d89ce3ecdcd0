#pragma once

#include "transfer/CExportDlg.h"
#include "transfer/TransferDialogs.h"

class QWidget;

// The import and export dialogs as real windows.
class QtTransferDialogs : public CTransferDialogs
{
public:
    // parent owns the dialogs while they show (null: the active window). Without topic filtering, or without
    // markTopics, the export dialog's topic choices or its Topic List button stay disabled.
    QtTransferDialogs(QWidget* parent, bool topicFiltering, MarkTopicsFn markTopics);

    std::optional<bool> AskImportOverwrite() override;
    std::optional<ExportOptions> EditExportOptions(const QString& topicFilePath, CUserPrompts& prompts) override;

private:
    QWidget* Owner() const;

    QWidget* m_parent;
    bool m_topicFiltering;
    MarkTopicsFn m_markTopics;
};

// Topic List: Mark Topics over the journal's topic file (BuildTopicFilterText).
MarkTopicsFn ProgramMarkTopics();
