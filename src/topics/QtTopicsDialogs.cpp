/*
 * Runs the topic and bookmark dialogs modally and hands back their results. Each call builds a
 * fresh dialog on the stack, loads its file before exec, and copies the answer out before the
 * dialog is destroyed. A dialog that is not accepted gives nullopt, which callers must keep apart
 * from an accepted but empty answer.
 */
#include "topics/QtTopicsDialogs.h"

#include "topics/CBookmarksDlg.h"
#include "topics/CTopicListDlg.h"

CQtTopicsDialogs::CQtTopicsDialogs(QWidget* owner, CUserPrompts& prompts, QString programDirectory)
    : m_owner(owner), m_prompts(prompts), m_programDirectory(std::move(programDirectory))
{}

std::optional<TopicEntryParts> CQtTopicsDialogs::ChooseTopic(const QString& topicFilePath)
{
    CTopicListDlg dialog(m_prompts, m_programDirectory, nullptr, m_owner);
    dialog.LoadTopicFile(topicFilePath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return TopicEntryParts{dialog.ChosenTopic(), dialog.ChosenSubtopic()};
}

std::optional<QString> CQtTopicsDialogs::ChooseBookmark(const QString& bookmarkFilePath, const QString& dayKey)
{
    CBookmarksDlg dialog(m_prompts, m_owner);
    dialog.SetDayKey(dayKey);
    dialog.LoadBookmarkFile(bookmarkFilePath);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.DayKey();
}
