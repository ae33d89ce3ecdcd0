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

// The days that count as month/day in a year: that day, and in a year without 29 February, on 28 February the
// 29th of the years that have one. Which year's calendar decides is calendarYear's.
bool IsOnThisDay(const JournalDate& day, int month, int dayOfMonth, int calendarYear);

// The entries of month/day (29 February shown on 28 February as IsOnThisDay says, for calendarYear) in the years
// before beforeYear (every year when it is 0), newest first. Each is read by seeking its day.
struct OnThisDayList
{
    std::vector<OnThisDayEntry> entries;
    xbase::Status status;
};
OnThisDayList FindOnThisDay(EntriesTable& table, int month, int dayOfMonth, int calendarYear, int beforeYear = 0);

// The entries the day in view has in earlier years.
OnThisDayList FindOnThisDay(EntriesTable& table, const JournalDate& inView);
