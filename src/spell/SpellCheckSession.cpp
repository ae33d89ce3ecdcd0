/*
 * Walks a document word by word and applies the user's choice to each word that is stopped at.
 * Next searches from m_pos and sets m_start and m_word; Ignore, Add and Change use these two and
 * move m_pos behind the word, so a choice belongs between two calls of Next. Words to ignore or to
 * change everywhere are remembered and settled inside Next without asking.
 */
#include "spell/SpellCheckSession.h"

#include "spell/SpellChecker.h"
#include "spell/SpellDictionaries.h"
#include "spell/SpellWords.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

SpellCheckSession::SpellCheckSession(QTextDocument& document, SpellChecker& checker, QString userList)
    : m_document(document), m_checker(checker), m_userList(std::move(userList))
{}

bool SpellCheckSession::Next()
{
    m_start = -1;
    m_word.clear();
    bool replaced = true;
    while (replaced) {
        replaced = false;
        // Blocks are read from their start, also when m_pos lies inside one. Once m_pos is behind
        // the last block no valid block is found and the search ends.
        for (QTextBlock block = m_document.findBlock(m_pos); block.isValid() && !replaced; block = block.next()) {
            const QString text = block.text();
            for (const WordSpan& span : SplitWords(text)) {
                // Spans count from the start of the block: a span at 3 in a block at position 20
                // is at 23 in the document.
                const int start = block.position() + int(span.start);
                if (start < m_pos)
                    continue;
                const QString word = text.mid(span.start, span.length);
                // The match is exact, including case, and comes before the ignore and dictionary
                // tests, so a Change All choice wins over both.
                if (const auto it = m_changeAll.constFind(word); it != m_changeAll.constEnd()) {
                    // Changed as Change All said; the block is read again after the new text.
                    m_start = start;
                    m_word = word;
                    // Change reads m_start and m_word, set just above. ChangeAll would be wrong
                    // here, as it inserts into the hash that the iterator points into.
                    Change(*it);
                    replaced = true;
                    break;
                }
                if (m_ignored.contains(word) || m_checker.IsCorrect(word)) {
                    ++m_checked;
                    m_pos = start + int(span.length);
                    continue;
                }
                // The word is not counted and m_pos stays before it, so calling Next again without
                // a choice returns the same word.
                m_start = start;
                m_word = word;
                return true;
            }
            // The length of a block includes its separator: "ab" at 0 has length 3, and the next
            // block starts at 3.
            if (!replaced)
                m_pos = block.position() + block.length();
        }
    }
    m_start = -1;
    m_word.clear();
    return false;
}

QStringList SpellCheckSession::Suggestions() const
{
    return m_checker.Suggestions(m_word);
}

void SpellCheckSession::Ignore()
{
    ++m_checked;
    m_pos = m_start + WordLength();
}

void SpellCheckSession::IgnoreAll()
{
    m_ignored.insert(m_word);
    Ignore();
}

bool SpellCheckSession::Add()
{
    m_checker.AddWord(m_word);
    // An empty path counts as kept. A failed write changes just the result; the checker has the
    // word already.
    const bool kept = m_userList.isEmpty() || AddToWordList(m_userList, m_word);
    Ignore();
    return kept;
}

void SpellCheckSession::Change(const QString& replacement)
{
    ++m_checked;
    Replace(replacement);
}

void SpellCheckSession::ChangeAll(const QString& replacement)
{
    m_changeAll.insert(m_word, replacement);
    Change(replacement);
}

void SpellCheckSession::Replace(const QString& replacement)
{
    ReplaceWord(m_document, m_start, WordLength(), replacement);
    ++m_changed;
    // Continues behind the new text, so a replacement is not itself checked: "alot" at 10 changed
    // to "a lot" gives 15.
    m_pos = m_start + int(replacement.size());
}

void ReplaceWord(QTextDocument& document, int start, int length, const QString& replacement)
{
    QTextCursor cursor(&document);
    // charFormat describes the character before the cursor, so the cursor must stand one behind
    // the word's start to get its first character.
    cursor.setPosition(start + 1);
    const QTextCharFormat format = cursor.charFormat(); // of the word's first character
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.insertText(replacement, format);
}

QString SpellCheckCompleteMessage(int checked, int changed)
{
    return QStringLiteral("Spell Check Complete\n\nWords in entry: %1\nWords changed: %2").arg(checked).arg(changed);
}
