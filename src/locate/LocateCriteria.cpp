#include "locate/LocateCriteria.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The first n characters of text, a surrogate pair counting as one character and never split.
QString LeftChars(const QString& text, qsizetype n)
{
    // Counts UTF-16 units while the loop counts characters: with n = 1, a text starting with a
    // surrogate pair yields 2 units. A lone surrogate counts as one character.
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < n && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return units >= text.size() ? text : text.left(units);
}

// Unicode's simple case folding of the character at i, as a case-insensitive comparison applies it: a surrogate
// pair folds as one character, each half giving its half of the folded pair. Letters of A to Z without a table
// look-up, since they are most of a journal's text.
char16_t FoldedAt(const char16_t* text, qsizetype i, qsizetype n)
{
    const char16_t c = text[i];
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1]))
        return QChar::highSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1])));
    if (QChar::isLowSurrogate(c) && i > 0 && QChar::isHighSurrogate(text[i - 1]))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(text[i - 1], c)));
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

QString FoldCase(const QString& text)
{
    QString folded(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = FoldedAt(in, i, text.size());
    return folded;
}

// Whether the folded text at i begins with the folded needle.
bool FoldedMatchAt(const char16_t* text, qsizetype i, qsizetype n, QStringView needle)
{
    const char16_t* w = reinterpret_cast<const char16_t*>(needle.utf16());
    for (qsizetype j = 0; j < needle.size(); ++j) {
        if (FoldedAt(text, i + j, n) != w[j])
            return false;
    }
    return true;
}

// The first position at or after i where the folded text may begin with first: a unit that is either case of the
// ASCII character first, or any unit outside ASCII (which may fold to it: the Kelvin sign to k). Eight units at a
// time where the processor allows.
qsizetype NextCandidate(const char16_t* text, qsizetype i, qsizetype last, char16_t lower, char16_t upper)
{
#if defined(__SSE2__)
    const __m128i lo = _mm_set1_epi16(short(lower));
    const __m128i up = _mm_set1_epi16(short(upper));
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i wide = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero), _mm_set1_epi16(-1));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, lo), _mm_cmpeq_epi16(v, up)), wide);
        if (const int mask = _mm_movemask_epi8(hit))
            return i + std::countr_zero(unsigned(mask)) / 2;
    }
#endif
    for (; i <= last; ++i) {
        const char16_t c = text[i];
        if (c == lower || c == upper || c >= 0x80)
            return i;
    }
    return -1;
}

// Whether the folded needle occurs in the text folded, without folding the text into a copy.
bool ContainsFolded(QStringView text, QStringView needle)
{
    const qsizetype n = text.size();
    const qsizetype m = needle.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t first = needle.utf16()[0];
    const qsizetype last = n - m; // the last position the needle may start at
    if (first >= 0x80) {
        for (qsizetype i = 0; i <= last; ++i) {
            if (FoldedMatchAt(t, i, n, needle))
                return true;
        }
        return false;
    }
    const char16_t upper = (first >= u'a' && first <= u'z') ? char16_t(first - 32) : first;
    for (qsizetype i = NextCandidate(t, 0, last, first, upper); i >= 0;
         i = NextCandidate(t, i + 1, last, first, upper)) {
        if (FoldedMatchAt(t, i, n, needle))
            return true;
    }
    return false;
}

QStringList Folded(QStringList words, bool matchCase)
{
    if (!matchCase) {
        for (QString& w : words)
            w = FoldCase(w);
    }
    return words;
}

} // namespace

QStringList SplitSearchWords(const QString& text)
{
    QStringList words;
    qsizetype start = 0;
    while (words.size() < kMaxSearchWords) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        const qsizetype end = space < 0 ? text.size() : space;
        // For "red  blue" the first pass takes "red" and sets start to 4, where the second space
        // is found at once, so the list is just "red". An empty text or a trailing space ends here
        // too.
        if (end == start)
            break; // the first empty piece ends the list
        words.append(LeftChars(text.mid(start, end - start), kMaxSearchWordChars));
        if (space < 0)
            break;
        start = space + 1;
    }
    return words;
}

// Each text is cut before it is split, so a word that crosses the 299th character is searched for
// in its shortened form. The phrase is not split and keeps its spaces.
LocateMatcher::LocateMatcher(const LocateCriteria& criteria)
    : m_all(Folded(SplitSearchWords(LeftChars(criteria.allWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_any(Folded(SplitSearchWords(LeftChars(criteria.anyWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_none(Folded(SplitSearchWords(LeftChars(criteria.noneWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_phrase(LeftChars(criteria.phrase, kMaxCriteriaChars)), m_matchCase(criteria.matchCase)
{
    if (!m_matchCase)
        m_phrase = FoldCase(m_phrase);
}

bool LocateMatcher::Occurs(const QString& text, const QString& what) const
{
    return m_matchCase ? text.contains(what, Qt::CaseSensitive) : ContainsFolded(text, what);
}

bool LocateMatcher::Matches(const QString& plainText) const
{
    if (m_all.isEmpty() && m_any.isEmpty() && m_none.isEmpty() && m_phrase.isEmpty())
        return true;
    // The words are folded once; the text is folded as it is compared. That is what a case-insensitive search of
    // each word finds: both use Unicode's simple case folding, character by character.
    const QString& text = plainText;
    for (const QString& w : m_all) {
        if (!Occurs(text, w))
            return false;
    }
    if (!m_any.isEmpty()) {
        bool found = false;
        for (const QString& w : m_any) {
            if (Occurs(text, w)) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    for (const QString& w : m_none) {
        if (Occurs(text, w))
            return false;
    }
    return m_phrase.isEmpty() || Occurs(text, m_phrase);
}

// Prepares the criteria anew on each call; for many entries, keep one LocateMatcher instead.
bool EntryMatches(const QString& plainText, const LocateCriteria& criteria)
{
    return LocateMatcher(criteria).Matches(plainText);
}

QString ContextSnippet(const QString& plainText)
{
    QString text = LeftChars(plainText, kContextSourceChars);
    // Each replacement is one unit for one unit, so a CR LF becomes two spaces and the length is
    // unchanged.
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return LeftChars(text, kContextChars);
}

LocateCriteriaCheck CheckLocateCriteria(LocateCriteria& criteria, CUserPrompts& prompts, const QLocale& locale)
{
    // Without a range the date texts are not looked at, so a bad date left in them does not
    // matter.
    if (criteria.range != 1)
        return LocateCriteriaCheck::Ok;
    // The start is checked first: when both texts are bad, the user hears about the start alone.
    if (criteria.startText.isEmpty()) {
        criteria.startDate = JournalDate::FirstJournalDay();
    } else if (const auto day = ParseUserDate(criteria.startText, locale)) {
        criteria.startDate = *day;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid start date"));
        return LocateCriteriaCheck::BadStart;
    }
    if (criteria.endText.isEmpty()) {
        criteria.endDate = JournalDate::LastJournalDay();
    } else if (const auto day = ParseUserDate(criteria.endText, locale)) {
        criteria.endDate = *day;
    } else {
        prompts.ShowMessage(QStringLiteral("Invalid end date"));
        return LocateCriteriaCheck::BadEnd;
    }
    return LocateCriteriaCheck::Ok;
}
