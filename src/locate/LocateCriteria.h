#pragma once

#include "dates/JournalDate.h"

#include <QLocale>
#include <QString>
#include <QStringList>

class CUserPrompts;

// What the Locate dialog asks for. Made afresh, all empty, each time Locate is chosen.
struct LocateCriteria
{
    QString allWords;  // words that must all occur
    QString anyWords;  // at least one must occur, when not empty
    QString noneWords; // none may occur
    QString phrase;    // must occur exactly as typed, when not empty
    int range = 0;     // 0: the entire journal; 1: from startDate to endDate
    QString startText;
    QString endText;
    JournalDate startDate; // filled by CheckLocateCriteria when range is 1
    JournalDate endDate;
    bool matchCase = false;
};

// Working limits of a search: words per list, characters per word, characters of each criteria text.
inline constexpr int kMaxSearchWords = 14;
inline constexpr int kMaxSearchWordChars = 99;
inline constexpr int kMaxCriteriaChars = 299;

// The words of a criteria text: the runs between single spaces, up to (not including) the first empty run, at most
// kMaxSearchWords of them, each cut to kMaxSearchWordChars characters. Only the space separates words, so a text that
// starts with a space gives no words and two spaces in a row end the list.
QStringList SplitSearchWords(const QString& text);

// The criteria made ready for testing many entries: the words split, the texts cut to their working length and,
// without match case, folded to one case (an entry's text is folded as it is compared, never copied).
class LocateMatcher
{
public:
    explicit LocateMatcher(const LocateCriteria& criteria);

    // Whether an entry's plain text (paragraph breaks as CR LF) passes the four tests in order: every all-word
    // occurs; at least one any-word occurs, when there are any; no none-word occurs; the phrase occurs, when set.
    // A word occurs anywhere as a run of characters, inside a longer word as well. Empty criteria match everything.
    bool Matches(const QString& plainText) const;

private:
    bool Occurs(const QString& text, const QString& what) const;

    QStringList m_all, m_any, m_none;
    QString m_phrase;
    bool m_matchCase;
};

bool EntryMatches(const QString& plainText, const LocateCriteria& criteria);

// The snippet shown for a hit: the first 99 characters of the plain text (a paragraph break counts two), every
// control character made a space, then the first 80 of those.
inline constexpr int kContextSourceChars = 99;
inline constexpr int kContextChars = 80;
QString ContextSnippet(const QString& plainText);

// What OK in the Locate dialog finds wrong with the criteria.
enum class LocateCriteriaCheck
{
    Ok,
    BadStart, // "Invalid start date" was shown; the focus belongs in the start field
    BadEnd,   // "Invalid end date" was shown; the focus belongs in the end field
};

// OK in the Locate dialog: with range 1 the start and end texts become days (empty start 1 January 100, empty end
// 31 December 9999); a text that is no date is told to the user and the dialog stays open.
[[nodiscard]] LocateCriteriaCheck CheckLocateCriteria(LocateCriteria& criteria, CUserPrompts& prompts,
                                                      const QLocale& locale = QLocale());
