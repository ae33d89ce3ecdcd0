/*
 * Turns the typed criteria into tests on an entry's plain text, makes the snippet for a hit and
 * checks the typed dates. A LocateMatcher cuts, splits and folds the criteria once, and Matches
 * then folds each text the same way, so plain exact searches do the rest. Cutting goes through
 * LeftChars, which keeps surrogate pairs whole.
 */
#include "locate/LocateCriteria.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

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

// Unicode's simple case folding of every character, as a case-insensitive comparison applies it; letters of
// A to Z without a table look-up, since they are most of a journal's text.
QString FoldCase(const QString& text)
{
    // Simple folding maps one character to one character, so the result has the length of the
    // input and can be filled by index.
    QString folded(text.size(), Qt::Uninitialized);
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            // The pair is folded as one code point and fills the same two units; the extra step of
            // i skips its low half.
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            out[i] = QChar::highSurrogate(f);
            out[i + 1] = QChar::lowSurrogate(f);
            ++i;
        } else {
            out[i] = char16_t(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return folded;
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
    // Case-sensitive is right in both modes, since without match case both sides arrive already
    // folded.
    return text.contains(what, Qt::CaseSensitive);
}

bool LocateMatcher::Matches(const QString& plainText) const
{
    // Tested before the folding, so empty criteria cost nothing per entry.
    if (m_all.isEmpty() && m_any.isEmpty() && m_none.isEmpty() && m_phrase.isEmpty())
        return true;
    // Folding the text once and comparing exactly is what a case-insensitive search of each word would find: both
    // use Unicode's simple case folding, character by character.
    const QString text = m_matchCase ? plainText : FoldCase(plainText);
    for (const QString& w : m_all) {
        if (!Occurs(text, w))
            return false;
    }
    // An empty list must skip this test, or found would stay false and reject every entry.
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
