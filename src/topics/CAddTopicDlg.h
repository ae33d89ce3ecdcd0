#pragma once

#include "topics/TopicList.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;

// "Add a new topic": "New topic" or "New subtopic" and the name (50 characters at most). With the lock set
// (no topic is highlighted in the list) both choices are disabled and only a new topic can be added.
class CAddTopicDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAddTopicDlg(bool locked, QWidget* owner = nullptr);

    // What OK gives: the choice and the name typed.
    NewTopicAnswer Answer() const;

    QRadioButton* TopicChoice() const { return m_topic; }
    QRadioButton* SubtopicChoice() const { return m_subtopic; }
    QLabel* NameLabel() const { return m_label; }
    QLineEdit* NameEdit() const { return m_name; }

private:
    void Choose(bool subtopic);

    QRadioButton* m_topic = nullptr;
    QRadioButton* m_subtopic = nullptr;
    QLabel* m_label = nullptr;
    QLineEdit* m_name = nullptr;
};
