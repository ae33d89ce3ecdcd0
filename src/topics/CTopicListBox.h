#pragma once

#include "topics/TypeAhead.h"

#include <QListWidget>
#include <QStringList>

class QLabel;

// A list box with the type-ahead of the topic and bookmark lists: typed characters highlight the first entry
// whose text begins with them, and the echo line above shows what was typed. The list shows each entry in its
// display form; the type-ahead looks at the entries themselves.
class CTypeAheadListBox : public QListWidget
{
    Q_OBJECT

public:
    CTypeAheadListBox(bool colonJump, QWidget* parent = nullptr);

    // The entries and the text each shows as.
    void SetEntries(const QStringList& entries, const QStringList& shown);
    const QStringList& Entries() const { return m_entries; }
    // The static text that echoes the search text ("|" when nothing is typed).
    void SetEcho(QLabel* echo);
    const CTypeAhead& TypeAhead() const { return m_typeAhead; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowEcho();

    CTypeAhead m_typeAhead;
    QStringList m_entries;
    QLabel* m_echo = nullptr;
    bool m_typing = false;
};

// The topic list's list box: a colon jumps to the highlighted topic's first subtopic.
class CTopicListBox : public CTypeAheadListBox
{
    Q_OBJECT

public:
    explicit CTopicListBox(QWidget* parent = nullptr) : CTypeAheadListBox(true, parent) {}
};

// The bookmark list's list box: a colon is a search character like any other.
class CBookmarkListBox : public CTypeAheadListBox
{
    Q_OBJECT

public:
    explicit CBookmarkListBox(QWidget* parent = nullptr) : CTypeAheadListBox(false, parent) {}
};
