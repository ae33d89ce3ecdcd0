#pragma once

#include "topics/TopicList.h"

#include <QDialog>

#include <memory>

class CCaptionButton;
class CTopicListBox;
class CUserPrompts;
class QLabel;

// "Topic List": the journal's topics under the type-ahead echo line, and the buttons Select, Add, Edit, Delete,
// Ideas! and Close. Every change is saved in the topic file as it is made, whichever way the dialog closes.
// Calling order: construct, LoadTopicFile, exec, then ChosenTopic and ChosenSubtopic if it was accepted.
class CTopicListDlg : public QDialog
{
    Q_OBJECT

public:
    // dialogs asks the Add and Ideas questions; without one the dialog shows "Add a new topic" and "Topic Ideas"
    // over the predefined lists of programDirectory.
    CTopicListDlg(CUserPrompts& prompts, const QString& programDirectory, CTopicListDialogs* dialogs = nullptr,
                  QWidget* owner = nullptr);
    ~CTopicListDlg() override;

    void LoadTopicFile(const QString& path);
    const QString& ChosenTopic() const { return m_chosen.topic; }
    const QString& ChosenSubtopic() const { return m_chosen.subtopic; }

    CTopicList& Model() { return m_model; }
    CTopicListBox* List() const { return m_list; }
    QLabel* Echo() const { return m_echo; }
    CCaptionButton* SelectButton() const { return m_select; }
    CCaptionButton* AddButton() const { return m_add; }
    CCaptionButton* EditButton() const { return m_edit; }
    CCaptionButton* DeleteButton() const { return m_delete; }
    CCaptionButton* IdeasButton() const { return m_ideas; }
    CCaptionButton* CloseButton() const { return m_close; }

    void accept() override;

private:
    // Refills the list from the entries and highlights row.
    void FillTopicList(int row);
    void Apply(std::optional<int> row);

    CTopicList m_model;
    std::unique_ptr<CTopicListDialogs> m_ownDialogs;
    CTopicListDialogs* m_dialogs;
    TopicEntryParts m_chosen;
    CTopicListBox* m_list = nullptr;
    QLabel* m_echo = nullptr;
    CCaptionButton* m_select = nullptr;
    CCaptionButton* m_add = nullptr;
    CCaptionButton* m_edit = nullptr;
    CCaptionButton* m_delete = nullptr;
    CCaptionButton* m_ideas = nullptr;
    CCaptionButton* m_close = nullptr;
};

// The Add and Ideas questions as the Topic List shows them: "Add a new topic" and "Topic Ideas".
class CQtTopicListDialogs : public CTopicListDialogs
{
public:
    CQtTopicListDialogs(QWidget* owner, QString programDirectory);
    std::optional<NewTopicAnswer> AskNewTopic(bool locked) override;
    std::optional<QString> ChooseTopicIdeas() override;

private:
    QWidget* m_owner;
    QString m_programDirectory;
};
