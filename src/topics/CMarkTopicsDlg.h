#pragma once

#include "topics/TopicFilter.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;
class QPushButton;

// "Mark Topics": the journal's topic entries in file order, shown as the topic list shows them; each click
// toggles an item, so several can be marked. After OK, MarkedIndexes() holds the marked items in ascending order.
class CMarkTopicsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CMarkTopicsDlg(const QStringList& entries, QWidget* owner = nullptr);

    const QList<int>& MarkedIndexes() const { return m_marked; }
    QListWidget* List() const { return m_list; }
    QPushButton* OkButton() const { return m_ok; }

    void accept() override;

private:
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    QList<int> m_marked;
};

// The Mark Topics dialog as the chooser the print and export dialogs are given.
MarkTopicsChooser MarkTopicsDialogChooser(QWidget* owner);
