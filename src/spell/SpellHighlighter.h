#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>

class SpellChecker;

// Underlines the words the checker does not know with a red wavy line as the user types. The marks live in the
// text layout only, never in the entry's formats, so nothing of them is saved. Qt rechecks only the paragraphs
// that change.
class SpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    SpellHighlighter(QTextDocument* document, SpellChecker& checker);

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

    SpellChecker& m_checker;
    QSet<QString> m_ignored;
};
