/*
 * Pins down the conversions between a JournalDate, its eight-character key and the 21 display
 * layouts. Tables of literal cases go through the key functions first, then through the
 * FormatDisplayDate overloads, which take a key or a date. The display functions write into the
 * caller's QString and also return the text, so several tests preload that string to tell a
 * replaced result from an untouched one. Today's text is compared with FormatDisplayDate, since it
 * depends on the clock.
 */
#include "dates/DateText.h"

#include <gtest/gtest.h>

// Empty and impossible dates both give an empty key, so the key alone cannot tell them apart. Year
// 100 becomes 0100, which keeps the width at eight.
TEST(FormatDateKey, ZeroPadsYearMonthAndDay)
{
    struct Case
    {
        JournalDate date;
        const char* key;
    };
    const Case cases[] = {
        {JournalDate(1998, 3, 4), "19980304"},
        {JournalDate(2001, 1, 5), "20010105"},
        {JournalDate(100, 1, 1), "01000101"},
        {JournalDate(9999, 12, 31), "99991231"},
        {JournalDate(2000, 2, 29), "20000229"},
        {JournalDate(1998, 2, 29), ""},
        {JournalDate(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateKey(c.date), QString::fromLatin1(c.key)) << c.key;
}

// Fixed width and zero padding make plain string order equal date order. The walk from 26 December
// 1999 to 4 March 2000 crosses a year end and a leap day.
TEST(FormatDateKey, KeysSortInDateOrder)
{
    JournalDate previous(1999, 12, 25);
    for (JournalDate d = previous + 1; d < JournalDate(2000, 3, 5); d += 1) {
        EXPECT_LT(FormatDateKey(previous), FormatDateKey(d));
        previous = d;
    }
}

struct KeyCase
{
    const char* key;
    JournalDate::Status status;
    int year, month, day;
};

class DateFromKeyTable : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(DateFromKeyTable, ReadsTheThreePieces)
{
    const KeyCase& c = GetParam();
    // Both overloads read the same text, so they cannot drift apart.
    for (const JournalDate& date : {DateFromKey(std::string_view(c.key)), DateFromKey(QString::fromLatin1(c.key))}) {
        EXPECT_EQ(date.GetStatus(), c.status);
        if (c.status == JournalDate::Status::Valid) {
            EXPECT_EQ(date, JournalDate(c.year, c.month, c.day));
        }
    }
}

constexpr auto kValid = JournalDate::Status::Valid;
constexpr auto kInvalid = JournalDate::Status::Invalid;

// A key is cut into four, two and two characters, and the rest is ignored: 199803041200 is still 4
// March 1998. The last piece may be short, so 1998031 has day 1, while 199803 has no day and
// fails. In 19980x04 the month piece 0x reads as 0, and -0010304 gives year -1; both are Invalid.
INSTANTIATE_TEST_SUITE_P(
    Keys, DateFromKeyTable,
    ::testing::Values(KeyCase{"19980304", kValid, 1998, 3, 4}, KeyCase{"19980229", kInvalid, 0, 0, 0},
                      KeyCase{"20000229", kValid, 2000, 2, 29}, KeyCase{"19000229", kInvalid, 0, 0, 0},
                      KeyCase{"19960229", kValid, 1996, 2, 29}, KeyCase{"19981301", kInvalid, 0, 0, 0},
                      KeyCase{"19980231", kInvalid, 0, 0, 0}, KeyCase{"", kInvalid, 0, 0, 0},
                      KeyCase{"1998", kInvalid, 0, 0, 0}, KeyCase{"199803", kInvalid, 0, 0, 0},
                      KeyCase{"1998031", kValid, 1998, 3, 1}, KeyCase{"abcdefgh", kInvalid, 0, 0, 0},
                      // Pieces read like atoi: leading blanks, a sign, digits up to a non-digit.
                      KeyCase{" 998 3 4", kValid, 998, 3, 4}, KeyCase{"19980x04", kInvalid, 0, 0, 0},
                      KeyCase{"1998+3+4", kValid, 1998, 3, 4}, KeyCase{"-0010304", kInvalid, 0, 0, 0},
                      KeyCase{"01000101", kValid, 100, 1, 1}, KeyCase{"99991231", kValid, 9999, 12, 31},
                      KeyCase{"00991231", kValid, 99, 12, 31}, KeyCase{"199803041200", kValid, 1998, 3, 4}));

// Stricter than DateFromKey on length and year, looser on the calendar. A key needs exactly eight
// characters, year 100 or later, month 1 to 12 and day 1 to 31 whatever the month, so 19980231
// passes though no such day exists. 1998-3-4 fails because its month piece reads as -3.
TEST(IsValidDateKey, TestsLengthAndPieceRanges)
{
    struct Case
    {
        const char* key;
        bool plausible;
    };
    const Case cases[] = {
        {"19980304", true},   {"19980231", true},  {"19980200", false}, {"19980232", false}, {"1998031", false},
        {"199803041", false}, {"00991231", false}, {"01000101", true},  {"99991231", true},  {"19981301", false},
        {"19980001", false},  {"", false},         {"1998 3 4", true},  {"abcdefgh", false}, {"1998-3-4", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidDateKey(std::string_view(c.key)), c.plausible) << c.key;
        EXPECT_EQ(IsValidDateKey(QString::fromLatin1(c.key)), c.plausible) << c.key;
    }
}

// The position in this array is the format index, so the order must match the pattern table.
// Indexes 0 to 6 put the weekday in front, 7 to 13 omit it and 14 to 20 add it in parentheses.
TEST(FormatDisplayDate, EveryFormatOnOneDay)
{
    const char* const expected[kDisplayFormatCount] = {
        "Wednesday March 4, 1998",
        "Wednesday 4 March, 1998",
        "Wed Mar 4, 1998",
        "Wed 4 Mar 1998",
        "Wed 4-Mar-1998",
        "Wed 03/4/1998",
        "Wed 4/03/1998",
        "March 4, 1998",
        "4 March, 1998",
        "Mar 4, 1998",
        "4 Mar 1998",
        "4-Mar-1998",
        "03/4/1998",
        "4/03/1998",
        "March 4, 1998 (Wednesday)",
        "4 March, 1998 (Wednesday)",
        "Mar 4, 1998 (Wed)",
        "4 Mar 1998 (Wed)",
        "4-Mar-1998 (Wed)",
        "03/4/1998 (Wed)",
        "4/03/1998 (Wed)",
    };
    for (int index = 0; index < kDisplayFormatCount; ++index) {
        QString out = QStringLiteral("old");
        EXPECT_EQ(FormatDisplayDate(out, u"19980304", index), QString::fromLatin1(expected[index])) << index;
        EXPECT_EQ(out, QString::fromLatin1(expected[index]));
    }
}

// Years are not padded here: key 01000101 shows as year 100. Numeric layouts pad the month but not
// the day, as in 4/07/1998.
TEST(FormatDisplayDate, NamesAndDaysAcrossTheYear)
{
    struct Case
    {
        const char* key;
        int index;
        const char* text;
    };
    const Case cases[] = {
        {"20010105", 0, "Friday January 5, 2001"},
        {"20011231", 14, "December 31, 2001 (Monday)"},
        {"19980628", 1, "Sunday 28 June, 1998"},
        {"19980915", 16, "Sep 15, 1998 (Tue)"},
        {"19981110", 3, "Tue 10 Nov 1998"},
        {"19980808", 18, "8-Aug-1998 (Sat)"},
        {"19980212", 5, "Thu 02/12/1998"},
        {"01000101", 0, "Friday January 1, 100"},
        {"99991231", 0, "Friday December 31, 9999"},
        {"19980704", 20, "4/07/1998 (Sat)"},
        {"19980430", 9, "Apr 30, 1998"},
        {"19980501", 2, "Fri May 1, 1998"},
        {"19981023", 17, "23 Oct 1998 (Fri)"},
    };
    for (const Case& c : cases) {
        QString out;
        EXPECT_EQ(FormatDisplayDate(out, QString::fromLatin1(c.key), c.index), QString::fromUtf8(c.text)) << c.key;
    }
}

// An unusable key gives a fixed message in place of a date. 00991231 names a real day but falls
// before year 100, and garbage! has the right length but its pieces read as zero.
TEST(FormatDisplayDate, InvalidAndOutOfRangeDays)
{
    struct Case
    {
        const char* key;
        const char* text;
    };
    const Case cases[] = {
        {"19981301", "Invalid DateTime."}, {"19980229", "Invalid DateTime."}, {"00991231", "Invalid DateTime."},
        {"", "Invalid DateTime."},         {"garbage!", "Invalid DateTime."}, {"00000101", "Invalid DateTime."},
    };
    for (const Case& c : cases) {
        for (int index : {0, 12, 20}) {
            QString out = QStringLiteral("old");
            EXPECT_EQ(FormatDisplayDate(out, QString::fromLatin1(c.key), index), QString::fromLatin1(c.text)) << c.key;
        }
    }
}

// A bad index wins over the state of the date: an empty date clears the output when the index is
// good, yet here the output stays. 21 is one past the last entry.
TEST(FormatDisplayDate, IndexOutsideTheTableLeavesTheOutput)
{
    for (int index : {21, -1, 100}) {
        QString out = QStringLiteral("unchanged");
        EXPECT_EQ(FormatDisplayDate(out, u"19980304", index), QStringLiteral("unchanged"));
        EXPECT_EQ(FormatDisplayDate(out, JournalDate(), index), QStringLiteral("unchanged"));
        EXPECT_EQ(FormatTodayForDisplay(out, index), QStringLiteral("unchanged"));
    }
}

// An empty JournalDate clears the output, unlike an empty key, which gives the error message. A
// valid day before year 100 is treated like an impossible one.
TEST(FormatDisplayDate, FromADay)
{
    QString out = QStringLiteral("old");
    EXPECT_EQ(FormatDisplayDate(out, JournalDate(1998, 3, 4), 12), QStringLiteral("03/4/1998"));
    EXPECT_EQ(FormatDisplayDate(out, JournalDate(), 0), QString());
    EXPECT_EQ(FormatDisplayDate(out, JournalDate(1998, 2, 30), 0), QStringLiteral("Invalid DateTime."));
    EXPECT_EQ(FormatDisplayDate(out, JournalDate(99, 12, 31), 0), QStringLiteral("Invalid DateTime."));
}

// In these patterns %#d is the day without a leading zero and %m the month with one.
TEST(FormatDisplayDate, PatternsAreThoseOfTheTable)
{
    EXPECT_EQ(DisplayFormatPattern(0), "%A %B %#d, %Y");
    EXPECT_EQ(DisplayFormatPattern(16), "%b %#d, %Y (%a)");
    EXPECT_EQ(DisplayFormatPattern(20), "%#d/%m/%Y (%a)");
    EXPECT_TRUE(DisplayFormatPattern(21).empty());
    EXPECT_TRUE(DisplayFormatPattern(-1).empty());
}

TEST(FormatTodayForDisplay, ShowsTheLocalDateInEveryFormat)
{
    for (int index = 0; index < kDisplayFormatCount; ++index) {
        QString today;
        QString expected;
        // The clock may pass midnight between the two calls: read it again once if so.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const JournalDate before = JournalDate::Today();
            FormatTodayForDisplay(today, index);
            FormatDisplayDate(expected, before, index);
            if (JournalDate::Today() == before)
                break;
        }
        EXPECT_EQ(today, expected) << index;
        // Equality alone would also hold if both calls failed alike, so empty text and the error
        // message are ruled out.
        EXPECT_FALSE(today.isEmpty());
        EXPECT_NE(today, QStringLiteral("Invalid DateTime."));
    }
}
