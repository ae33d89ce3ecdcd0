/*
 * Fixes the behaviour of JournalDate as a calendar value with three states: empty, invalid and
 * valid. Construction from year, month and day settles the state, and arithmetic, comparison and
 * QDate conversion are then checked for how they treat it. Parameterised fixtures run one body
 * over a table for building and another for stepping, while plain tests hold the boundary cases.
 * The month lengths from DaysInMonth are tested last.
 */
#include "dates/JournalDate.h"

#include <gtest/gtest.h>

// Empty is a state of its own, not a kind of invalid. Asking it for a year or weekday is allowed
// and gives 0.
TEST(JournalDate, DefaultIsEmptyAndPartsAreZero)
{
    const JournalDate date;
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(date.GetStatus(), JournalDate::Status::Empty);
    EXPECT_EQ(date.Year(), 0);
    EXPECT_EQ(date.DayOfWeek(), 0);
    EXPECT_TRUE(date.ToQDate().isNull());
}

struct BuildCase
{
    int year, month, day;
    bool valid;
};

class JournalDateBuild : public ::testing::TestWithParam<BuildCase>
{
};

TEST_P(JournalDateBuild, StatusFollowsTheCalendar)
{
    const BuildCase& c = GetParam();
    const JournalDate date(c.year, c.month, c.day);
    EXPECT_EQ(date.IsValid(), c.valid);
    EXPECT_EQ(date.GetStatus(), c.valid ? JournalDate::Status::Valid : JournalDate::Status::Invalid);
    if (c.valid) {
        EXPECT_EQ(date.Year(), c.year);
        EXPECT_EQ(date.Month(), c.month);
        EXPECT_EQ(date.Day(), c.day);
    }
}

// Century years separate the leap rules: 1900 and 2100 divide by 100 but not by 400 and have no 29
// February, while 2000 divides by 400 and has one. Validity spans years 1 to 9999, so 0 and 10000
// fail.
INSTANTIATE_TEST_SUITE_P(
    Days, JournalDateBuild,
    ::testing::Values(BuildCase{1998, 3, 4, true}, BuildCase{1998, 2, 29, false}, BuildCase{2000, 2, 29, true},
                      BuildCase{1900, 2, 29, false}, BuildCase{1996, 2, 29, true}, BuildCase{2100, 2, 29, false},
                      BuildCase{1998, 4, 31, false}, BuildCase{1998, 12, 31, true}, BuildCase{1998, 0, 1, false},
                      BuildCase{1998, 13, 1, false}, BuildCase{1998, 1, 0, false}, BuildCase{1998, 1, 32, false},
                      BuildCase{100, 1, 1, true}, BuildCase{9999, 12, 31, true}, BuildCase{10000, 1, 1, false},
                      BuildCase{1, 1, 1, true}, BuildCase{0, 1, 1, false}, BuildCase{-5, 1, 1, false}));

// The journal range is narrower than validity: 31 December 99 is a valid day, but lies one day
// before the first journal day.
TEST(JournalDate, JournalRangeIsYear100To9999)
{
    EXPECT_TRUE(JournalDate(100, 1, 1).IsInJournalRange());
    EXPECT_TRUE(JournalDate(9999, 12, 31).IsInJournalRange());
    EXPECT_FALSE(JournalDate(99, 12, 31).IsInJournalRange());
    EXPECT_TRUE(JournalDate(99, 12, 31).IsValid());
    EXPECT_FALSE(JournalDate().IsInJournalRange());
    EXPECT_EQ(JournalDate::FirstJournalDay(), JournalDate(100, 1, 1));
    EXPECT_EQ(JournalDate::LastJournalDay(), JournalDate(9999, 12, 31));
}

struct StepCase
{
    JournalDate from;
    long long days;
    JournalDate to;
};

class JournalDateArithmetic : public ::testing::TestWithParam<StepCase>
{
};

// Each row is used for adding, subtracting back, measuring the distance and stepping in place, so
// both ends must be valid days. A negative count means that the target lies before the start.
TEST_P(JournalDateArithmetic, StepsAcrossMonthsAndYears)
{
    const StepCase& c = GetParam();
    EXPECT_EQ(c.from + c.days, c.to);
    EXPECT_EQ(c.to - c.days, c.from);
    EXPECT_EQ(JournalDate::DaysBetween(c.from, c.to), c.days);
    JournalDate moving = c.from;
    moving += c.days;
    EXPECT_EQ(moving, c.to);
    moving -= c.days;
    EXPECT_EQ(moving, c.from);
}

// For -64 from 4 March 1998, 4 days reach 28 February, 28 more 31 January, 31 more 31 December,
// and the last one 30 December 1997. The final row spans the whole journal range: counting 1
// January of year 1 as day 1, 3652059 - 36160 = 3615899.
INSTANTIATE_TEST_SUITE_P(Steps, JournalDateArithmetic,
                         ::testing::Values(StepCase{JournalDate(1998, 3, 4), 1, JournalDate(1998, 3, 5)},
                                           StepCase{JournalDate(1998, 2, 28), 1, JournalDate(1998, 3, 1)},
                                           StepCase{JournalDate(2000, 2, 28), 1, JournalDate(2000, 2, 29)},
                                           StepCase{JournalDate(1998, 12, 31), 1, JournalDate(1999, 1, 1)},
                                           StepCase{JournalDate(1998, 3, 4), 7, JournalDate(1998, 3, 11)},
                                           StepCase{JournalDate(1998, 3, 4), 31, JournalDate(1998, 4, 4)},
                                           StepCase{JournalDate(1998, 3, 4), 365, JournalDate(1999, 3, 4)},
                                           StepCase{JournalDate(1999, 3, 4), 366, JournalDate(2000, 3, 4)},
                                           StepCase{JournalDate(1998, 3, 4), -64, JournalDate(1997, 12, 30)},
                                           StepCase{JournalDate(100, 1, 1), 3615899, JournalDate(9999, 12, 31)}));

// Leaving years 1 to 9999 gives Invalid rather than a clamped day, and the extreme counts must do
// so too instead of wrapping round to a plausible date. DaysBetween gives 0 when one date is
// empty, so 0 does not prove that two dates are equal.
TEST(JournalDate, ArithmeticKeepsInvalidAndEmptyAndStopsAtTheBounds)
{
    EXPECT_TRUE((JournalDate() + 1).IsEmpty());
    EXPECT_EQ((JournalDate(1998, 2, 30) + 1).GetStatus(), JournalDate::Status::Invalid);
    EXPECT_EQ((JournalDate(9999, 12, 31) + 1).GetStatus(), JournalDate::Status::Invalid);
    EXPECT_EQ((JournalDate(1, 1, 1) - 1).GetStatus(), JournalDate::Status::Invalid);
    EXPECT_EQ((JournalDate(1998, 3, 4) + std::numeric_limits<long long>::max()).GetStatus(),
              JournalDate::Status::Invalid);
    EXPECT_EQ((JournalDate(1998, 3, 4) + std::numeric_limits<long long>::min()).GetStatus(),
              JournalDate::Status::Invalid);
    EXPECT_EQ(JournalDate::DaysBetween(JournalDate(), JournalDate(1998, 3, 4)), 0);
}

// Sunday is 1 and Saturday 7, which leaves 0 for an empty date. Qt's number is mapped by % 7 + 1:
// Sunday 7 becomes 1 and Monday 1 becomes 2. The stretch compared passes the end of February 1900,
// which has no leap day.
TEST(JournalDate, WeekdayCountsFromSunday)
{
    EXPECT_EQ(JournalDate(1998, 3, 1).DayOfWeek(), 1);   // Sunday
    EXPECT_EQ(JournalDate(1998, 3, 4).DayOfWeek(), 4);   // Wednesday
    EXPECT_EQ(JournalDate(1998, 3, 7).DayOfWeek(), 7);   // Saturday
    EXPECT_EQ(JournalDate(2000, 1, 1).DayOfWeek(), 7);   // Saturday
    EXPECT_EQ(JournalDate(1, 1, 1).DayOfWeek(), 2);      // Monday
    EXPECT_EQ(JournalDate(9999, 12, 31).DayOfWeek(), 6); // Friday
    // Against Qt's own calendar (Monday = 1 ... Sunday = 7) over a stretch of days.
    for (JournalDate d(1899, 12, 1); d < JournalDate(1900, 4, 1); d += 1)
        EXPECT_EQ(d.DayOfWeek(), d.ToQDate().dayOfWeek() % 7 + 1);
}

TEST(JournalDate, ConvertsToAndFromQDate)
{
    EXPECT_EQ(JournalDate(1998, 3, 4).ToQDate(), QDate(1998, 3, 4));
    EXPECT_EQ(JournalDate::FromQDate(QDate(1998, 3, 4)), JournalDate(1998, 3, 4));
    EXPECT_EQ(JournalDate::FromQDate(QDate(100, 1, 1)), JournalDate(100, 1, 1));
    EXPECT_EQ(JournalDate::FromQDate(QDate(9999, 12, 31)), JournalDate(9999, 12, 31));
    // A null QDate becomes Invalid, not Empty, so an empty date does not survive a round trip
    // through QDate.
    EXPECT_EQ(JournalDate::FromQDate(QDate()).GetStatus(), JournalDate::Status::Invalid);
    EXPECT_EQ(JournalDate::FromQDate(QDate(10000, 1, 1)).GetStatus(), JournalDate::Status::Invalid);
    // Qt has no year 0, so this is the day just before 1 January of year 1.
    EXPECT_EQ(JournalDate::FromQDate(QDate(-1, 12, 31)).GetStatus(), JournalDate::Status::Invalid);
    for (JournalDate d(1600, 2, 20); d < JournalDate(1600, 3, 10); d += 1)
        EXPECT_EQ(JournalDate::FromQDate(d.ToQDate()), d);
    EXPECT_EQ(JournalDate::Today(), JournalDate::FromQDate(QDate::currentDate()));
}

TEST(JournalDate, ComparesByDay)
{
    EXPECT_LT(JournalDate(1998, 3, 4), JournalDate(1998, 3, 5));
    EXPECT_LT(JournalDate(1997, 12, 31), JournalDate(1998, 1, 1));
    EXPECT_GT(JournalDate(2000, 1, 1), JournalDate(1999, 12, 31));
    EXPECT_EQ(JournalDate(1998, 3, 4), JournalDate(1998, 3, 3) + 1);
    EXPECT_NE(JournalDate(1998, 3, 4), JournalDate());
    EXPECT_EQ(JournalDate(1998, 2, 30), JournalDate(1998, 13, 1)); // both invalid
    EXPECT_EQ(JournalDate(), JournalDate());
}

// The month comes before the year here, the reverse of the JournalDate constructor. Months outside
// 1 to 12 have 0 days.
TEST(DaysInMonth, FollowsTheLeapYearRule)
{
    struct Case
    {
        int month, year, days;
    };
    const Case cases[] = {{2, 2000, 29},  {2, 1900, 28}, {2, 1996, 29}, {2, 1998, 28}, {2, 2400, 29},
                          {1, 1998, 31},  {4, 1998, 30}, {6, 1998, 30}, {9, 1998, 30}, {11, 1998, 30},
                          {12, 1998, 31}, {0, 1998, 0},  {13, 1998, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}
