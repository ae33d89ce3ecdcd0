/*
 * Keeps a day as one running number, so adding days and taking differences are plain integer
 * arithmetic. The constructor checks the parts and converts them to that number; Year, Month and
 * Day convert it back on each call. The status says whether the number counts, so methods test it
 * before using the number. QDate values cross over by a fixed shift of the Julian day.
 */
#include "dates/JournalDate.h"

namespace {

constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

// Day number (1 January 1 is day 1) of a civil date; the algorithm of Howard Hinnant's "chrono-compatible
// low-level date algorithms", shifted from the 1970 epoch.
constexpr long long DayNumberFromCivil(long long y, int m, int d)
{
    // Years are counted from March, so a leap day comes last and January and February belong to
    // the year before.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Days since 1 March: the fraction reproduces the month lengths, with April starting at (153 *
    // 1 + 2) / 5 = 31 and May at 308 / 5 = 61.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 719163;
}

struct Civil
{
    long long year;
    int month;
    int day;
};

constexpr Civil CivilFromDayNumber(long long dayNumber)
{
    const long long z = dayNumber - 719163 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Leap days are taken out before dividing by 365. On the last day of a 400-year cycle, 146096,
    // this gives (146096 - 100 + 4 - 1) / 365 = 399; plain division would give 400.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

static_assert(DayNumberFromCivil(1, 1, 1) == 1);
static_assert(CivilFromDayNumber(DayNumberFromCivil(9999, 12, 31)).year == 9999);

constexpr long long kFirstDayNumber = DayNumberFromCivil(kMinYear, 1, 1);
constexpr long long kLastDayNumber = DayNumberFromCivil(kMaxYear, 12, 31);
constexpr long long kFirstJournalDayNumber = DayNumberFromCivil(100, 1, 1);

// Julian day of 1 January 1 (proleptic Gregorian) minus one: QDate's day numbering against ours.
constexpr long long kJulianDayOffset = 1721425;

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year)
{
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

JournalDate::JournalDate(int year, int month, int day)
{
    // On failure m_dayNumber keeps its default 0, which makes all invalid dates compare equal.
    if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) {
        m_status = Status::Invalid;
        return;
    }
    m_status = Status::Valid;
    m_dayNumber = DayNumberFromCivil(year, month, day);
}

JournalDate JournalDate::Invalid()
{
    return JournalDate(Status::Invalid, 0);
}

JournalDate JournalDate::FromQDate(const QDate& date)
{
    if (!date.isValid())
        return Invalid();
    const long long dayNumber = date.toJulianDay() - kJulianDayOffset;
    // QDate reaches far beyond these years and the private constructor checks nothing, so the
    // range must be tested here.
    if (dayNumber < kFirstDayNumber || dayNumber > kLastDayNumber)
        return Invalid();
    return JournalDate(Status::Valid, dayNumber);
}

JournalDate JournalDate::Today()
{
    return FromQDate(QDate::currentDate());
}

JournalDate JournalDate::FirstJournalDay()
{
    return JournalDate(Status::Valid, kFirstJournalDayNumber);
}

JournalDate JournalDate::LastJournalDay()
{
    return JournalDate(Status::Valid, kLastDayNumber);
}

bool JournalDate::IsInJournalRange() const
{
    return IsValid() && m_dayNumber >= kFirstJournalDayNumber && m_dayNumber <= kLastDayNumber;
}

int JournalDate::Year() const
{
    return IsValid() ? static_cast<int>(CivilFromDayNumber(m_dayNumber).year) : 0;
}

int JournalDate::Month() const
{
    return IsValid() ? CivilFromDayNumber(m_dayNumber).month : 0;
}

int JournalDate::Day() const
{
    return IsValid() ? CivilFromDayNumber(m_dayNumber).day : 0;
}

// A valid day number is at least 1, so the result is 1 to 7: day 7 gives 0 + 1, a Sunday.
int JournalDate::DayOfWeek() const
{
    // Day 1, 1 January 1, was a Monday (2).
    return IsValid() ? static_cast<int>(m_dayNumber % 7) + 1 : 0;
}

QDate JournalDate::ToQDate() const
{
    return IsValid() ? QDate::fromJulianDay(m_dayNumber + kJulianDayOffset) : QDate();
}

// On 31 December 9999 the room above is 0, so adding 1 gives an invalid date, and taking 1 off
// again does not bring the day back.
JournalDate JournalDate::AddDays(long long days) const
{
    if (!IsValid())
        return *this;
    // Compared with the room left on either side, so that no sum can overflow.
    if (days > kLastDayNumber - m_dayNumber || days < kFirstDayNumber - m_dayNumber)
        return Invalid();
    return JournalDate(Status::Valid, m_dayNumber + days);
}

long long JournalDate::DaysBetween(const JournalDate& from, const JournalDate& to)
{
    return from.IsValid() && to.IsValid() ? to.m_dayNumber - from.m_dayNumber : 0;
}
