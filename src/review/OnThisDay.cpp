/*
 * Looks up, year by year from the newest, the entries that share one month and day, and turns each
 * into a row with its date, word count and first line. The table's summary gives the years to try,
 * so the number of lookups follows the journal's span, not its number of entries. A damaged entry
 * becomes a row of its own and the walk goes on, while another failure ends it with the rows found
 * so far and the status set.
 */
#include "review/OnThisDay.h"

#include "dates/DateText.h"
#include "review/JournalFigures.h"
#include "rtf/RtfPlainTextScan.h"
#include "store/EntriesTable.h"

#include <QStringList>

#include <algorithm>

namespace {

// Blank lines are passed over: "  \n Rain \nSun" gives "Rain". Text with nothing but blanks gives
// an empty string.
QString FirstLine(const QString& text)
{
    for (QStringView line : QStringView(text).split(u'\n')) {
        const QString trimmed = line.trimmed().toString();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

OnThisDayList FindOnThisDay(EntriesTable& table, int month, int dayOfMonth, int calendarYear, int beforeYear)
{
    OnThisDayList list;
    const xbase::Result<EntriesTable::Summary> summary = table.Summarize();
    if (!summary.ok()) {
        list.status = summary.status();
        return list;
    }
    const JournalDate first = DateFromKey(summary->firstKey);
    const JournalDate last = DateFromKey(summary->lastKey);
    if (!first.IsValid() || !last.IsValid())
        return list;
    int newest = last.Year();
    // The bound is exclusive: with beforeYear 2024 the walk starts at 2023 at the latest, or
    // earlier when the last entry is older.
    if (beforeYear > 0)
        newest = std::min(newest, beforeYear - 1);
    // Newest first: the 29th before the 28th of the same year.
    const bool withLeapDay = month == 2 && dayOfMonth == 28 && !IsLeapYear(calendarYear);
    const std::vector<int> daysOfMonth = withLeapDay ? std::vector<int>{29, 28} : std::vector<int>{dayOfMonth};
    for (int year = newest; year >= first.Year(); --year) {
        for (int d : daysOfMonth) {
            const JournalDate day(year, month, d);
            // 29 February is no date in most years, so 2021 is skipped here and 2020 is read.
            if (!day.IsValid())
                continue;
            const xbase::Result<std::optional<QByteArray>> memo = table.ReadEntry(FormatDateKey(day));
            if (!memo.ok()) {
                if (memo.status().code() != xbase::StatusCode::Damaged) {
                    list.status = memo.status();
                    return list;
                }
                list.entries.push_back({day, 0, {}, true});
                continue;
            }
            // The read went well but the day has no entry, so it leaves no row.
            if (!*memo)
                continue;
            const QString text = ScanRtfPlainText(**memo);
            list.entries.push_back({day, CountWords(text), FirstLine(text), false});
        }
    }
    return list;
}

OnThisDayList FindOnThisDay(EntriesTable& table, const JournalDate& inView)
{
    // The year in view serves both as the calendar year for the leap day rule and as the exclusive
    // bound, which keeps the entry in view out of its own list.
    if (!inView.IsValid())
        return {};
    return FindOnThisDay(table, inView.Month(), inView.Day(), inView.Year(), inView.Year());
}
