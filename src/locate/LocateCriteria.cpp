#include "locate/LocateCriteria.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"

namespace {

// The first n characters of text, a surrogate pair counting as one character and never split.
QString LeftChars(const QString& text, qsizetype n)
{
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < n && units < text.size(); ++chars)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size() && text.at(units + 1).isLowSurrogate())
                     ? 2
                     : 1;
    return units >= text.size() ? text : text.left(units);
}

QStringList Folded(QStringList words, bool matchCase)
{
    if (!matchCase) {
        for (QString& w : words)
            w = w.toCaseFolded();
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
        if (end == start)
            break; // the first empty piece ends the list
        words.append(LeftChars(text.mid(start, end - start), kMaxSearchWordChars));
        if (space < 0)
            break;
        start = space + 1;
    }
    return words;
}

LocateMatcher::LocateMatcher(const LocateCriteria& criteria)
    : m_all(Folded(SplitSearchWords(LeftChars(criteria.allWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_any(Folded(SplitSearchWords(LeftChars(criteria.anyWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_none(Folded(SplitSearchWords(LeftChars(criteria.noneWords, kMaxCriteriaChars)), criteria.matchCase)),
      m_phrase(LeftChars(criteria.phrase, kMaxCriteriaChars)), m_matchCase(criteria.matchCase)
{
    if (!m_matchCase)
        m_phrase = m_phrase.toCaseFolded();
}

bool LocateMatcher::Occurs(const QString& text, const QString& what) const
{
    return text.contains(what, Qt::CaseSensitive);
}

bool LocateMatcher::Matches(const QString& plainText) const
{
    // Folding the text once and comparing exactly is what a case-insensitive search of each word would find: both
    // use Unicode's simple case folding, character by character.
    const QString text = m_matchCase ? plainText : plainText.toCaseFolded();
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

bool EntryMatches(const QString& plainText, const LocateCriteria& criteria)
{
    return LocateMatcher(criteria).Matches(plainText);
}

QString ContextSnippet(const QString& plainText)
{
    QString text = LeftChars(plainText, kContextSourceChars);
    for (QChar& c : text) {
        if (c.unicode() < 32)
            c = QLatin1Char(' ');
    }
    return LeftChars(text, kContextChars);
}

LocateCriteriaCheck CheckLocateCriteria(LocateCriteria& criteria, CUserPrompts& prompts, const QLocale& locale)
{
    if (criteria.range != 1)
        return LocateCriteriaCheck::Ok;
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
