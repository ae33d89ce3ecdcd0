#pragma once

#include <QDate>

#include <compare>

// One calendar day of the proleptic Gregorian calendar with a status: valid, invalid or empty.
//
// A JournalDate holds a day and nothing else: where a value with a time of day comes in (the clock, a typed
// text) only its day is kept. Building never fails loudly; the status carries the result. A small value type:
// copy it freely.
//
// Valid days run from 1 January 1 to 31 December 9999; the days a journal can hold and show are the ones
// IsInJournalRange() accepts, 1 January 100 to 31 December 9999.
class JournalDate
{
public:
    enum class Status
    {
        Valid,
        Invalid,
        Empty
    };

    // The empty date (no day at all): shown as empty text, its key is empty text.
    constexpr JournalDate() = default;
    // Valid when month is 1 to 12, day is 1 to the month's length (29 February only in leap years) and year is
    // 1 to 9999; invalid otherwise.
    JournalDate(int year, int month, int day);

    static JournalDate Invalid();
    // The day of a QDate; an invalid or null QDate, or one outside years 1 to 9999, gives an invalid date.
    static JournalDate FromQDate(const QDate& date);
    // Today's date on the local clock.
    static JournalDate Today();
    // 1 January 100 and 31 December 9999: the first and last day a journal can hold.
    static JournalDate FirstJournalDay();
    static JournalDate LastJournalDay();

    Status GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == Status::Valid; }
    bool IsEmpty() const { return m_status == Status::Empty; }
    // Valid and between 1 January 100 and 31 December 9999.
    bool IsInJournalRange() const;

    // The parts of a valid date; 0 for an invalid or empty one.
    int Year() const;
    int Month() const;
    int Day() const;
    // Sunday = 1 to Saturday = 7; 0 for an invalid or empty date.
    int DayOfWeek() const;

    // The same day as a QDate; a null QDate for an invalid or empty date.
    QDate ToQDate() const;

    // Whole-day arithmetic across month and year boundaries. An invalid or empty date stays as it is; a result
    // outside years 1 to 9999 is invalid.
    JournalDate AddDays(long long days) const;
    JournalDate& operator+=(long long days) { return *this = AddDays(days); }
    JournalDate& operator-=(long long days) { return *this = AddDays(-days); }
    friend JournalDate operator+(JournalDate date, long long days) { return date.AddDays(days); }
    friend JournalDate operator-(JournalDate date, long long days) { return date.AddDays(-days); }
    // Days from `from` to `to` (positive when `to` is later); 0 unless both are valid.
    static long long DaysBetween(const JournalDate& from, const JournalDate& to);

    // Valid dates compare by their day. Dates of different status are ordered valid < invalid < empty, and two
    // invalid (or two empty) dates are equal, so that any JournalDate can be a sorted key.
    friend bool operator==(const JournalDate&, const JournalDate&) = default;
    friend std::strong_ordering operator<=>(const JournalDate&, const JournalDate&) = default;

private:
    constexpr JournalDate(Status status, long long dayNumber) : m_status(status), m_dayNumber(dayNumber) {}

    // Member order matters for the defaulted comparison: status first, then the day.
    Status m_status = Status::Empty;
    // Days since 1 January 1 (day 1); 0 unless valid.
    long long m_dayNumber = 0;
};

// Number of days of a month (1 to 12) in a year: February has 29 in a leap year (divisible by 4 and either not
// by 100 or by 400). Returns 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
bool IsLeapYear(int year);
