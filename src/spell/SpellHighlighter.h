#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTimer>

class SpellChecker;

// Underlines the words the checker does not know with a red wavy line as the user types. The marks live in the
// text layout only, never in the entry's formats, so nothing of them is saved. Qt rechecks only the paragraphs
// that change; a large change at once (an entry being loaded) is checked afterwards, a few milliseconds of
// paragraphs at a time from the event loop, so that moving to a long entry does not wait for its check.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    SpellHighlighter(QTextDocument* document, SpellChecker& checker);
    ~SpellHighlighter() override;

    // Whether paragraphs of a large change are still waiting for their check.
    bool IsCheckPending() const { return m_pendingFrom >= 0; }
    // Checks every waiting paragraph now (tests).
    void FinishPendingCheck();

    // Words accepted until the day changes (the context menu's Ignore).
    void IgnoreWord(const QString& word);
    void ClearIgnoredWords();
    // Whether the word at this position of the document is marked, and which it is.
    bool IsMisspelledAt(int position, QString* word = nullptr, int* start = nullptr) const;
    SpellChecker& Checker() const { return m_checker; }

protected:
    void highlightBlock(const QString& text) override;

private:
    bool IsMisspelled(const QString& word) const;
    void OnContentsChange(int position, int charsRemoved, int charsAdded);
    void CheckSomePending();

    SpellChecker& m_checker;
    QSet<QString> m_ignored;
    int m_pendingFrom = -1; // first paragraph (block number) not yet checked after a large change
    QTimer m_pendingTimer;
    QMetaObject::Connection m_contentsChange;
};
