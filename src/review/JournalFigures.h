#pragma once

#include "dates/JournalDate.h"
#include "xbase/Status.h"

#include <QString>
#include <QStringView>

#include <array>
#include <vector>

class EntriesTable;

// What an entry's plain text holds. words: the words spelling finds (Unicode word boundaries), and each Han,
// Hiragana or Katakana character outside them, since the boundaries give no words for text in those scripts.
// characters: the characters but line breaks (CR, LF), one beyond the first plane counting once.
struct TextCounts
{
    long long words = 0;
    long long characters = 0;
};
TextCounts CountText(QStringView plainText);
inline long long CountWords(QStringView plainText)
{
    return CountText(plainText).words;
}

// One day with an entry, as the figures see it.
struct ReviewDay
{
    JournalDate day;
    long long words = 0;
    long long characters = 0;
    bool damaged = false; // the entry does not open: a day written, but no words
};

// Entries and their words, per month or weekday.
struct ReviewTally
{
    long long entries = 0;
    long long words = 0;
};

// The figures of a journal, or of a range of it. Damaged entries count as days written (streaks, days this year
// and this month, first and last entry) and apart (damaged), never as entries with words.
struct JournalFigures
{
    long long entries = 0; // entries that open
    long long words = 0;
    long long characters = 0;
    long long damaged = 0;
    long long daysThisYear = 0;  // days with an entry in today's year
    long long daysThisMonth = 0; // and in today's month
    long long longestStreak = 0; // consecutive days with an entry
    long long currentStreak = 0; // the run ending today, or yesterday when today has no entry yet
    long long averageWords = 0;  // words per entry, rounded to a whole number
    int busiestWeekday = 0;      // 1 Monday to 7 Sunday by entries, ties to the earliest; 0 without entries
    int busiestMonth = 0;        // 1 January to 12 December over all years, ties to the earliest; 0 without
    JournalDate firstEntry;      // empty without days
    JournalDate lastEntry;
    std::array<ReviewTally, 12> perMonth{};  // January first, over all years
    std::array<ReviewTally, 7> perWeekday{}; // Monday first
};

// The figures of days (in date order, one each), today as given.
JournalFigures SummarizeDays(const std::vector<ReviewDay>& days, const JournalDate& today);

// Entries and words per month of one year.
std::array<ReviewTally, 12> MonthsOfYear(const std::vector<ReviewDay>& days, int year);

// The days with an entry of the table between two keys (empty bounds: open), in date order, read in one pass by
// Locate's scan on its workers (an encrypted journal's entries opened with the table's key). Entries that do not
// open or cannot be read come back damaged. status: a failure of the walk (the days after it were not reached).
struct ReviewScan
{
    std::vector<ReviewDay> days;
    xbase::Status status;
};
ReviewScan ReadReviewDays(EntriesTable& table, const QString& fromKey = {}, const QString& toKey = {});
