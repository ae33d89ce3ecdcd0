#pragma once

#include "topics/TopicMenuActions.h"

class QWidget;

// The Topic List and Bookmarks dialogs for the document's Topic list and Bookmarks commands.
class CQtTopicsDialogs : public CTopicsDialogs
{
public:
    // programDirectory is where Topic Ideas finds the predefined lists.
    CQtTopicsDialogs(QWidget* owner, CUserPrompts& prompts, QString programDirectory);

    std::optional<TopicEntryParts> ChooseTopic(const QString& topicFilePath) override;
    std::optional<QString> ChooseBookmark(const QString& bookmarkFilePath, const QString& dayKey) override;

private:
    QWidget* m_owner;
    CUserPrompts& m_prompts;
    QString m_programDirectory;
};
