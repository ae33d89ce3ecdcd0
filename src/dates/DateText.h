#pragma once

#include "dates/JournalDate.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

// The textual forms of a day: the 8-character date key, the 21 display formats and typed text.

// Number of display formats; valid indexes are 0 to kDisplayFormatCount - 1.
inline constexpr int kDisplayFormatCount = 21;
// Display format of window titles, the journal information dialog, the printing progress and "today" codes.
inline constexpr int kTitleDisplayFormat = 0;
// Display format of the bookmark list.
inline constexpr int kBookmarkDisplayFormat = 9;
// Display format of the search result list's date column.
inline constexpr int kSearchResultDisplayFormat = 16;
// The text shown for a day that is invalid or lies outside 1 January 100 to 31 December 9999.
inline constexpr char kInvalidDateText[] = "Invalid DateTime.";

// The key "%Y%m%d": four-digit year, two-digit month, two-digit day, all zero-padded (19980304). Keys sort in date
// order as plain text. An invalid or empty date gives empty text, which no stored key matches.
QString FormatDateKey(const JournalDate& date);

// Reads characters 1-4 as the year, 5-6 as the month, 7-8 as the day, each as a decimal integer (leading blanks
// skipped, an optional sign, digits up to the first non-digit, no digits giving 0; a shorter text gives shorter
// or empty pieces) and builds the day from them. The result is invalid when the parts name no real day, as an
// empty or malformed key does (month 0); it is never empty.
JournalDate DateFromKey(QStringView key);
JournalDate DateFromKey(std::string_view key);

// Cheap plausibility test before a text is treated as a key: exactly 8 characters and, read as DateFromKey reads
// them, year 100 to 9999, month 1 to 12 and day 1 to 31. The day is not checked against the month's length and
// other characters than digits are not rejected in themselves (use DateFromKey for the real day).
bool IsValidDateKey(QStringView key);
bool IsValidDateKey(std::string_view key);

// The pattern of a display format index ("%A %B %#d, %Y" for 0, ...), or an empty view outside 0 to 20.
std::string_view DisplayFormatPattern(int index);

// The day written in a pattern of the display formats' language (%A %a %B %b %m %d %#d %Y; English names).
QString FormatDatePattern(const JournalDate& date, std::string_view pattern);

// Fills output with the key's day in display format index (English names, no locale) and returns output.
// An index outside 0 to 20 leaves output as it was. An invalid key, or a day outside 1 January 100 to
// 31 December 9999, gives "Invalid DateTime.".
QString& FormatDisplayDate(QString& output, QStringView key, int index);
// The same for a day: an empty date gives empty text.
QString& FormatDisplayDate(QString& output, const JournalDate& date, int index);
// The same for today's date on the local clock.
QString& FormatTodayForDisplay(QString& output, int index);

// What an export or print of a range of days that holds no entry says, its days in the title's display format.
QString NoEntriesBetweenText(QStringView fromKey, QStringView toKey);

// Reads a date the user typed, in the given locale: its short and long date forms (four-digit years accepted
// where the short form has two), month names and their abbreviations (the locale's and English), ISO
// yyyy-mm-dd, a weekday name (ignored), and an optional time of day (h:mm, h:mm:ss, with AM/PM or 24-hour),
// before or after the date. Day and month alone mean the current year. Two-digit years 00-29 are 2000-2029,
// 30-99 are 1930-1999. Returns the day (its time of day dropped), or nothing when the text is empty, cannot be
// read, names no real day or a day outside 1 January 100 to 31 December 9999.
std::optional<JournalDate> ParseUserDate(const QString& text, const QLocale& locale);
// The same in the user's locale (QLocale()).
std::optional<JournalDate> ParseUserDate(const QString& text);
// A line that shows the forms ParseUserDate reads: the day written in the locale's short and long forms and in
// ISO form.
QString UserDateFormsHint(const QDate& day, const QLocale& locale);
