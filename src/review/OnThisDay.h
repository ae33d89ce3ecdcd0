#pragma once

#include "dates/JournalDate.h"
#include "xbase/Status.h"

#include <QString>

#include <vector>

class EntriesTable;

// An entry of the same month and day in another year.
struct OnThisDayEntry
{
    JournalDate day;
    long long words = 0;
    QString firstLine; // the first line of the entry's text that is not blank, trimmed
    bool damaged = false;
};

// The entries of month/day in the years before beforeYear (every year when it is 0), newest first. When
// calendarYear has no 29 February, 28 February brings the 29th of the years that have one. Each entry is read by
// seeking its day.
struct OnThisDayList
{
    std::vector<OnThisDayEntry> entries;
    xbase::Status status;
};
OnThisDayList FindOnThisDay(EntriesTable& table, int month, int dayOfMonth, int calendarYear, int beforeYear = 0);

// The entries the day in view has in earlier years.
OnThisDayList FindOnThisDay(EntriesTable& table, const JournalDate& inView);
