#include "spell/SpellHighlighter.h"

#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"

#include <QTextBlock>
#include <QTextDocument>

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(document), m_checker(checker)
{}

void SpellHighlighter::IgnoreWord(const QString& word)
{
    m_ignored.insert(word);
    rehighlight();
}

void SpellHighlighter::ClearIgnoredWords()
{
    if (m_ignored.isEmpty())
        return;
    m_ignored.clear();
    rehighlight();
}

bool SpellHighlighter::IsMisspelled(const QString& word) const
{
    return !m_ignored.contains(word) && !m_checker.IsCorrect(word);
}

bool SpellHighlighter::IsMisspelledAt(int position, QString* word, int* start) const
{
    if (!document())
        return false;
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return false;
    const QString text = block.text();
    const int offset = position - block.position();
    for (const WordSpan& span : SplitWords(text)) {
        if (offset < span.start || offset > span.start + span.length)
            continue;
        const QString w = text.mid(span.start, span.length);
        if (!IsMisspelled(w))
            return false;
        if (word)
            *word = w;
        if (start)
            *start = block.position() + int(span.start);
        return true;
    }
    return false;
}

void SpellHighlighter::highlightBlock(const QString& text)
{
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const WordSpan& span : SplitWords(text))
        if (IsMisspelled(text.mid(span.start, span.length)))
            setFormat(int(span.start), int(span.length), mark);
}
