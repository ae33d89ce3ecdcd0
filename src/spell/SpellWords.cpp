/*
 * Cuts a paragraph into the words worth checking. SplitWords first collects the stretches that
 * look like URLs or e-mail addresses, then walks the Unicode word boundaries and drops a piece
 * that overlaps such a stretch, holds a digit or has no letter. Both run in text order, so one
 * index into the skipped stretches only moves forward.
 */
#include "spell/SpellWords.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace {

// Pieces that are not words at all: URLs and e-mail addresses, with whatever punctuation they carry inside.
const QRegularExpression& NotWords()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:[a-zA-Z][a-zA-Z0-9+.-]*://|www\.)\S+|[^\s@]+@[^\s@]+\.[^\s@]+)"));
    return pattern;
}

bool HasLetter(QStringView word)
{
    for (QChar c : word)
        if (c.isLetter())
            return true;
    return false;
}

bool HasDigit(QStringView word)
{
    for (QChar c : word)
        if (c.isDigit())
            return true;
    return false;
}

} // namespace

QList<WordSpan> SplitWords(QStringView text)
{
    QList<WordSpan> skipped;
    for (auto it = NotWords().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        skipped.append({m.capturedStart(), m.capturedLength()});
    }

    QList<WordSpan> words;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text.data(), int(text.size()));
    // Below zero until the first item has begun; an end seen before that has no word to close.
    qsizetype start = -1;
    int skip = 0;
    for (qsizetype pos = 0; pos >= 0; pos = finder.toNextBoundary()) {
        const auto reasons = finder.boundaryReasons();
        if (reasons & QTextBoundaryFinder::StartOfItem)
            start = pos;
        if (!(reasons & QTextBoundaryFinder::EndOfItem) || start < 0)
            continue;
        const WordSpan span{start, pos - start};
        start = pos;
        // Leading and trailing apostrophes are quotation marks, not part of the word.
        WordSpan word = span;
        auto isApostrophe = [](QChar c) { return c == QLatin1Char('\'') || c == QChar(0x2019); };
        // The length test comes first: a piece made of apostrophes alone shrinks to 0 and is
        // dropped below, without reading past it.
        while (word.length > 0 && isApostrophe(text[word.start])) {
            ++word.start;
            --word.length;
        }
        while (word.length > 0 && isApostrophe(text[word.start + word.length - 1]))
            --word.length;
        const QStringView piece = text.sliced(word.start, word.length);
        if (piece.isEmpty() || !HasLetter(piece) || HasDigit(piece))
            continue;
        while (skip < skipped.size() && skipped[skip].start + skipped[skip].length <= word.start)
            ++skip;
        if (skip < skipped.size() && skipped[skip].start < word.start + word.length)
            continue; // inside a URL or an address
        words.append(word);
    }
    return words;
}

QString DictionaryForm(QStringView word)
{
    QString form = word.toString();
    form.replace(QChar(0x2019), QLatin1Char('\''));
    return form;
}
