#pragma once

#include "topics/PredefinedLists.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// "Topic Ideas": the predefined topic lists of the program directory by title at the left, the topics of the
// highlighted one at the right. OK ("Add topics above to your topic list") gives the chosen list's path.
class CTopicIdeasDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CTopicIdeasDlg(const QString& programDirectory, QWidget* owner = nullptr);

    // After OK: the highlighted list's file, or empty text when none was highlighted.
    const QString& ChosenPath() const { return m_chosenPath; }

    QListWidget* Lists() const { return m_lists; }
    QListWidget* Topics() const { return m_topics; }
    QLabel* TopicsLabel() const { return m_topicsLabel; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    void ShowTopics();
    QString PathOf(int row) const;

    QString m_folder;
    std::vector<PredefinedTopicList> m_available;
    QListWidget* m_lists = nullptr;
    QListWidget* m_topics = nullptr;
    QLabel* m_topicsLabel = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_chosenPath;
};
