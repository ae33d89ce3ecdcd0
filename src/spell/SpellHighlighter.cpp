#include "spell/SpellHighlighter.h"

#include "spell/SpellChecker.h"
#include "spell/SpellWords.h"

#include <algorithm>

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A change of at least this many characters is checked from the event loop.
constexpr int kLargeChange = 4000;
// How long one round of that check may take.
constexpr int kRoundMilliseconds = 8;

} // namespace

SpellHighlighter::SpellHighlighter(QTextDocument* document, SpellChecker& checker)
    : QSyntaxHighlighter(static_cast<QObject*>(document)), m_checker(checker)
{
    m_pendingTimer.setInterval(0);
    connect(&m_pendingTimer, &QTimer::timeout, this, &SpellHighlighter::CheckSomePending);
    // Seen before Qt's own handler, which checks the changed paragraphs at once.
    m_contentsChange = connect(document, &QTextDocument::contentsChange, this, &SpellHighlighter::OnContentsChange);
    setDocument(document);
    // A long entry already there is checked the same way.
    if (document && document->characterCount() >= kLargeChange) {
        m_pendingFrom = 0;
        m_pendingTimer.start();
    }
}

SpellHighlighter::~SpellHighlighter()
{
    // Qt's destructor takes the marks away, a change of the whole entry: it must not reach this part, gone by then.
    disconnect(m_contentsChange);
}

void SpellHighlighter::OnContentsChange(int position, int charsRemoved, int charsAdded)
{
    if (charsAdded < kLargeChange && charsRemoved < kLargeChange)
        return;
    const int first = document()->findBlock(position).blockNumber();
    m_pendingFrom = m_pendingFrom < 0 ? first : std::min(m_pendingFrom, first);
    m_pendingTimer.start();
}

void SpellHighlighter::CheckSomePending()
{
    QElapsedTimer round;
    round.start();
    QTextBlock block = document()->findBlockByNumber(m_pendingFrom);
    while (block.isValid() && round.elapsed() < kRoundMilliseconds) {
        m_pendingFrom = block.blockNumber() + 1;
        rehighlightBlock(block);
        block = block.next();
    }
    if (!block.isValid()) {
        m_pendingFrom = -1;
        m_pendingTimer.stop();
    }
}

void SpellHighlighter::FinishPendingCheck()
{
    while (IsCheckPending())
        CheckSomePending();
}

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
    if (m_pendingFrom >= 0 && currentBlock().blockNumber() >= m_pendingFrom)
        return; // its turn comes in the check from the event loop
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(Qt::red);
    for (const WordSpan& span : SplitWords(text))
        if (IsMisspelled(text.mid(span.start, span.length)))
            setFormat(int(span.start), int(span.length), mark);
}
