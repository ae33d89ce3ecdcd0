/*
 * Checks how typed text becomes a journal date under different locales. One parameterised test
 * takes a locale, a text and the expected date, and the tables below feed it; an empty expected
 * date means that the text must be refused. The separate tests cover what a table cannot hold: the
 * current year for a text without one, the dropped time of day, the process-wide default locale,
 * and the hint whose example forms are fed back into the parser.
 */
#include "dates/DateText.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase
{
    const char* locale;
    const char* text;     // UTF-8
    JournalDate expected; // the empty date: the text must be refused
};

// Google Test finds this operator through the type's namespace and uses it to show the parameter
// of a failing row; without it the row would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << c.locale << " \"" << c.text << "\"";
}

// Default-constructed, so IsEmpty() is true and the test takes its refusing branch.
const JournalDate kRefused;
// 4 March and 3 April are written with the same two numbers. Reading day and month in the wrong
// order therefore gives the other constant, not a refusal, and the comparison shows the mix-up.
const JournalDate k19980304(1998, 3, 4);
const JournalDate k19980403(1998, 4, 3);

// Needs no state of its own; it ties the tables to the one test body.
class ParseUserDateTable : public ::testing::TestWithParam<ParseCase>
{
};

} // namespace

TEST_P(ParseUserDateTable, ReadsTheLocaleForms)
{
    const ParseCase& c = GetParam();
    const std::optional<JournalDate> parsed =
        ParseUserDate(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
    if (c.expected.IsEmpty()) {
        // The message is built only when the check fails, which is when parsed holds a value, so
        // the dereference is valid there.
        EXPECT_FALSE(parsed.has_value()) << FormatDateKey(*parsed).toStdString();
    } else {
        ASSERT_TRUE(parsed.has_value());
        // The keys have the form 19980304, so equal keys mean the same year, month and day.
        EXPECT_EQ(FormatDateKey(*parsed), FormatDateKey(c.expected));
    }
}

// Month first. A number out of range is refused and not tried in the other order: 13/4/1998 does
// not become 13 April. Years of two digits turn at 30, so 29 is 2029 and 30 is 1930, while 0099
// has four digits, counts as the year 99 and falls below the first journal year, 100.
INSTANTIATE_TEST_SUITE_P(
    UnitedStates, ParseUserDateTable,
    ::testing::Values(
        // Short form M/d/yy, with four-digit years too.
        ParseCase{"en_US", "3/4/1998", k19980304}, ParseCase{"en_US", "3/4/98", k19980304},
        ParseCase{"en_US", "03/04/1998", k19980304}, ParseCase{"en_US", "3-4-1998", k19980304},
        ParseCase{"en_US", " 3/4/1998 ", k19980304}, ParseCase{"en_US", "03/4/1998", k19980304},
        // Long form, month names and abbreviations, the program's own display forms.
        ParseCase{"en_US", "Wednesday, March 4, 1998", k19980304}, ParseCase{"en_US", "March 4, 1998", k19980304},
        ParseCase{"en_US", "Mar 4, 1998", k19980304}, ParseCase{"en_US", "mar 4 1998", k19980304},
        ParseCase{"en_US", "4 March 1998", k19980304}, ParseCase{"en_US", "4-Mar-1998", k19980304},
        ParseCase{"en_US", "Wed Mar 4, 1998", k19980304}, ParseCase{"en_US", "Mar 4, 1998 (Wed)", k19980304},
        ParseCase{"en_US", "Wednesday March 4, 1998", k19980304}, ParseCase{"en_US", "March 4, 98", k19980304},
        ParseCase{"en_US", "1998 March 4", k19980304},
        // ISO.
        ParseCase{"en_US", "1998-03-04", k19980304}, ParseCase{"en_US", "1998/3/4", k19980304},
        // Two-digit year pivot.
        ParseCase{"en_US", "3/4/29", JournalDate(2029, 3, 4)}, ParseCase{"en_US", "3/4/30", JournalDate(1930, 3, 4)},
        ParseCase{"en_US", "3/4/00", JournalDate(2000, 3, 4)}, ParseCase{"en_US", "3/4/99", JournalDate(1999, 3, 4)},
        // Leap days and the range of a journal.
        ParseCase{"en_US", "2/29/2000", JournalDate(2000, 2, 29)}, ParseCase{"en_US", "2/29/1998", kRefused},
        ParseCase{"en_US", "2/29/1900", kRefused}, ParseCase{"en_US", "1/1/100", JournalDate(100, 1, 1)},
        ParseCase{"en_US", "12/31/9999", JournalDate(9999, 12, 31)}, ParseCase{"en_US", "12/31/0099", kRefused},
        ParseCase{"en_US", "1/1/10000", kRefused},
        // Unreadable.
        ParseCase{"en_US", "", kRefused}, ParseCase{"en_US", "   ", kRefused}, ParseCase{"en_US", "hello", kRefused},
        ParseCase{"en_US", "13/4/1998", kRefused}, ParseCase{"en_US", "3/32/1998", kRefused},
        ParseCase{"en_US", "3/4/1998 garbage", kRefused}, ParseCase{"en_US", "March April 4 1998", kRefused},
        ParseCase{"en_US", "1/2/3/4", kRefused}, ParseCase{"en_US", "4", kRefused},
        ParseCase{"en_US", "March 1998 4 5", kRefused}, ParseCase{"en_US", "3/4/1998!", kRefused},
        ParseCase{"en_US", "1998-030-04", kRefused}));

// A time may stand before or after the date and is checked before it is dropped: hours end at 23,
// or at 12 with AM or PM, and minutes and seconds at 59. A time without a date, a second time, or
// a PM or T with no time beside it makes the whole text unreadable.
INSTANTIATE_TEST_SUITE_P(
    TimeOfDay, ParseUserDateTable,
    ::testing::Values(
        ParseCase{"en_US", "3/4/1998 10:30", k19980304}, ParseCase{"en_US", "3/4/1998 10:30:15 PM", k19980304},
        ParseCase{"en_US", "3/4/1998 11:59 pm", k19980304}, ParseCase{"en_US", "10:30 AM 3/4/1998", k19980304},
        ParseCase{"en_US", "3/4/1998 23:59:59", k19980304}, ParseCase{"en_US", "3/4/1998 0:00", k19980304},
        ParseCase{"en_US", "March 4, 1998 7:05 AM", k19980304}, ParseCase{"en_US", "1998-03-04T10:30:00", k19980304},
        ParseCase{"en_US", "1998-03-04 10:30", k19980304}, ParseCase{"en_GB", "04/03/1998 14:30", k19980304},
        ParseCase{"en_GB", "4/3/1998 2:30 pm", k19980304}, ParseCase{"de_DE", "04.03.1998 14:30", k19980304},
        ParseCase{"de_DE", "Mittwoch, 4. März 1998 08:15:00", k19980304},
        // Malformed or impossible times make the text unreadable.
        ParseCase{"en_US", "3/4/1998 24:00", kRefused}, ParseCase{"en_US", "3/4/1998 10:60", kRefused},
        ParseCase{"en_US", "3/4/1998 10:30:60", kRefused}, ParseCase{"en_US", "3/4/1998 13:00 PM", kRefused},
        ParseCase{"en_US", "3/4/1998 10:", kRefused}, ParseCase{"en_US", "3/4/1998 :30", kRefused},
        ParseCase{"en_US", "3/4/1998 10:30 11:00", kRefused}, ParseCase{"en_US", "3/4/1998 10:30:15:01", kRefused},
        ParseCase{"en_US", "3/4/1998 100:30", kRefused}, ParseCase{"en_US", "10:30", kRefused},
        ParseCase{"en_US", "3/4/1998 PM", kRefused}, ParseCase{"en_US", "3/4/1998T", kRefused}));

// Day first, so 3/4/1998 is 3 April here. A month name or a leading four-digit year settles the
// order by itself: March 4, 1998 and 1998-03-04 are still 4 March. 4/13/1998 is refused and not
// swapped, and 31/4/1998 fails because April has 30 days.
INSTANTIATE_TEST_SUITE_P(
    GreatBritain, ParseUserDateTable,
    ::testing::Values(ParseCase{"en_GB", "4/3/1998", k19980304}, ParseCase{"en_GB", "3/4/1998", k19980403},
                      ParseCase{"en_GB", "04/03/1998", k19980304}, ParseCase{"en_GB", "04/03/98", k19980304},
                      ParseCase{"en_GB", "Wednesday, 4 March 1998", k19980304},
                      ParseCase{"en_GB", "4 Mar 1998", k19980304}, ParseCase{"en_GB", "March 4, 1998", k19980304},
                      ParseCase{"en_GB", "4 Sept 1998", JournalDate(1998, 9, 4)},
                      ParseCase{"en_GB", "4 Sep 1998", JournalDate(1998, 9, 4)},
                      ParseCase{"en_GB", "1998-03-04", k19980304}, ParseCase{"en_GB", "4/13/1998", kRefused},
                      ParseCase{"en_GB", "31/4/1998", kRefused}));

// Day first with dots. Month names are matched without regard to case, and shortened ones may end
// in a dot. A weekday is accepted beside a date but is no date alone, and the year 30 turns to
// 1930 as in the other tables.
INSTANTIATE_TEST_SUITE_P(
    Germany, ParseUserDateTable,
    ::testing::Values(ParseCase{"de_DE", "04.03.98", k19980304}, ParseCase{"de_DE", "4.3.1998", k19980304},
                      ParseCase{"de_DE", "04.03.1998", k19980304}, ParseCase{"de_DE", "3.4.1998", k19980403},
                      ParseCase{"de_DE", "Mittwoch, 4. März 1998", k19980304},
                      ParseCase{"de_DE", "4. März 1998", k19980304}, ParseCase{"de_DE", "4. Mär. 1998", k19980304},
                      ParseCase{"de_DE", "4. september 1998", JournalDate(1998, 9, 4)},
                      ParseCase{"de_DE", "4. Sept. 1998", JournalDate(1998, 9, 4)},
                      ParseCase{"de_DE", "4 March 1998", k19980304}, // the program's own English forms
                      ParseCase{"de_DE", "1998-03-04", k19980304},
                      ParseCase{"de_DE", "04.03.30", JournalDate(1930, 3, 4)},
                      ParseCase{"de_DE", "32.03.1998", kRefused}, ParseCase{"de_DE", "Mittwoch", kRefused}));

// Covers short forms that put the year first, so the Korean 98. 3. 4. is 4 March 1998, and long
// forms with extra words or signs around the numbers, such as the Spanish de and the Lithuanian m.
// and d.
INSTANTIATE_TEST_SUITE_P(
    OtherLocales, ParseUserDateTable,
    ::testing::Values(ParseCase{"ja_JP", "1998/03/04", k19980304}, ParseCase{"ja_JP", "1998年3月4日水曜日", k19980304},
                      ParseCase{"es_ES", "miércoles, 4 de marzo de 1998", k19980304},
                      ParseCase{"es_ES", "4/3/98", k19980304}, ParseCase{"fr_FR", "4 mars 1998", k19980304},
                      ParseCase{"fr_FR", "04/03/1998", k19980304},
                      // Year first in the long form: two short numbers beside a month name are year and day.
                      ParseCase{"hu_HU", "1998. március 4., szerda", k19980304},
                      ParseCase{"hu_HU", "98. március 4.", k19980304}, ParseCase{"hu_HU", "1998. 03. 04.", k19980304},
                      ParseCase{"ko_KR", "98. 3. 4.", k19980304},
                      ParseCase{"ko_KR", "1998년 3월 4일 수요일", k19980304},
                      ParseCase{"lt_LT", "1998 m. kovo 4 d., trečiadienis", k19980304}));

// The C locale's short form names the month; its numbers are read month first, as `date +%x` prints them there.
INSTANTIATE_TEST_SUITE_P(
    CLocale, ParseUserDateTable,
    ::testing::Values(ParseCase{"C", "1/3/2027", JournalDate(2027, 1, 3)}, ParseCase{"C", "03/04/98", k19980304},
                      ParseCase{"C", "4 Mar 1998", k19980304}, ParseCase{"C", "Wednesday, 4 March 1998", k19980304},
                      ParseCase{"C", "1998-03-04", k19980304}, ParseCase{"C", "13/4/1998", kRefused}));

TEST(ParseUserDate, DayAndMonthAloneMeanTheCurrentYear)
{
    // Read the clock around the calls so that a turn of the year between them cannot fail the test.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int year = JournalDate::Today().Year();
        const auto us = ParseUserDate(QStringLiteral("3/4"), QLocale(QStringLiteral("en_US")));
        const auto gb = ParseUserDate(QStringLiteral("3/4"), QLocale(QStringLiteral("en_GB")));
        // With a month name the British day-first order has no effect, so this is 4 March as well.
        const auto named = ParseUserDate(QStringLiteral("March 4"), QLocale(QStringLiteral("en_GB")));
        // The year turned while the texts were being read, so the three results may not agree with
        // it. The second attempt then runs wholly in the new year.
        if (JournalDate::Today().Year() != year)
            continue;
        ASSERT_TRUE(us && gb && named);
        EXPECT_EQ(*us, JournalDate(year, 3, 4));
        EXPECT_EQ(*gb, JournalDate(year, 4, 3));
        EXPECT_EQ(*named, JournalDate(year, 3, 4));
        // One attempt within a single year is enough.
        break;
    }
}

TEST(ParseUserDate, DropsTheTimeOfDay)
{
    const auto parsed = ParseUserDate(QStringLiteral("12/31/1998 11:59:59 PM"), QLocale(QStringLiteral("en_US")));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->GetStatus(), JournalDate::Status::Valid);
    EXPECT_EQ(FormatDateKey(*parsed), QStringLiteral("19981231"));
    // Adding one day must give exactly 1 January, although the text named the last second of the
    // year; nothing of the time is carried along or rounded up.
    EXPECT_EQ(*parsed + 1, JournalDate(1999, 1, 1));
}

TEST(ParseUserDate, WithoutALocaleUsesTheDefaultOne)
{
    // A default-constructed QLocale is a copy of the current default. setDefault acts on the whole
    // process, so the saved one is put back before the first assertion, which could leave the test
    // early and let the setting reach later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    const auto gb = ParseUserDate(QStringLiteral("3/4/1998"));
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));
    const auto us = ParseUserDate(QStringLiteral("3/4/1998"));
    QLocale::setDefault(saved);
    ASSERT_TRUE(gb && us);
    EXPECT_EQ(*gb, k19980403);
    EXPECT_EQ(*us, k19980304);
    // A null string is refused like an empty one.
    EXPECT_FALSE(ParseUserDate(QString()).has_value());
}

TEST(ParseUserDate, TheHintShowsOnlyFormsThatAreRead)
{
    // Day 15 cannot be a month, so a form read in the wrong order does not pass as another valid
    // date.
    const QDate day(2026, 12, 15);
    for (const char* name : {"en_US", "de_DE", "en_GB", "fr_FR", "ja_JP", "C"}) {
        const QLocale locale{QString::fromLatin1(name)};
        QString hint = UserDateFormsHint(day, locale);
        ASSERT_TRUE(hint.startsWith(QLatin1String("For example: "))) << name;
        // The length of the opening words, with their final space, is 13.
        hint.remove(0, 13);
        const qsizetype orAt = hint.lastIndexOf(QLatin1String(" or "));
        const qsizetype commaAt = hint.indexOf(QLatin1String(", "));
        // Also fails when neither separator is found, as both positions are then -1.
        ASSERT_GT(orAt, commaAt);
        // The middle form may contain commas itself, so the first comma and the last " or " are
        // the cuts. For "A, B, C or D" they are at 1 and 7, which gives "A", "B, C" and "D".
        const QStringList forms = {hint.left(commaAt), hint.mid(commaAt + 2, orAt - commaAt - 2), hint.mid(orAt + 4)};
        for (const QString& form : forms)
            EXPECT_EQ(ParseUserDate(form, locale), JournalDate(2026, 12, 15)) << name << " " << form.toStdString();
    }
    // The C locale's own short form names the month, so its numeric example is checked by itself.
    EXPECT_TRUE(UserDateFormsHint(day, QLocale::c()).startsWith(QLatin1String("For example: 12/15/2026, ")))
        << "a numeric form, month first";
}
