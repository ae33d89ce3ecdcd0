/*
 * These tests check how a journal's text is counted and how its days are summed into figures. Text
 * goes through CountWords and CountText, stored entries go through ReadReviewDays into one
 * ReviewDay per date, and SummarizeDays turns such a list and a given "today" into totals, streaks
 * and busiest times. The first tests feed text or hand-made days straight in; the later ones write
 * a TestJournal, open its entries table, scan it, close it and check the result. Today is passed
 * in as an argument, so the expected figures don't depend on the clock.
 */
#include "review/JournalFigures.h"
#include "dates/DateText.h"
#include "locate/LocateTestJournal.h"
#include "spell/SpellWords.h"
#include "store/CJournalStore.h"
#include "support/SealedJournals.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

using locatetest::RtfOf;
using locatetest::TestJournal;

// Takes dates with dashes, such as "2024-01-30". The journal's own keys, such as "20240101", have
// none and go to the journal calls as they are.
JournalDate Day(const char* iso)
{
    return JournalDate::FromQDate(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate));
}

// Builds undamaged days in the order given, each with the same counts: with the default of 10
// words a day has 50 characters. The streak cases care about dates alone, so these counts are
// filler.
std::vector<ReviewDay> Days(std::initializer_list<const char*> isos, long long words = 10)
{
    std::vector<ReviewDay> days;
    for (const char* iso : isos)
        days.push_back({Day(iso), words, words * 5, false});
    return days;
}

// An entry of one small picture and no text.
QByteArray PictureOnlyRtf()
{
    // A new QImage holds uninitialised pixels, so it is filled before it is saved.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // The buffer writes into png, and save needs a device already open for writing.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // RTF holds picture data as hex digits unless told otherwise, hence toHex. The picture size in
    // the header matches the 4 by 4 image.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\pict\\pngblip\\picw4\\pich4 " + png.toHex() + "}\\par}";
}

// The character counts fix what is counted: spaces and punctuation are, line breaks are not.
// "Rain, then sun." gives 15 and "We walked." gives 10, so 25 in all. A character stored as two
// UTF-16 units counts once, so "ok ", at 3, and the emoji make 4, and the emoji is no word.
TEST(ReviewWordsTest, WordsAndCharactersOfPlainText)
{
    struct Case
    {
        // Printed when a check fails, to tell which row of the table it was.
        const char* what;
        QString text;
        long long words;
        long long characters;
    };
    const Case cases[] = {
        {"words and punctuation", "Rain, then sun.\r\nWe walked.", 5, 25},
        {"apostrophes inside a word", QString::fromUtf8("Don\xE2\x80\x99t stop, o'clock"), 3, 19},
        {"Han characters, one word each", QString::fromUtf8("今天天气很好"), 6, 6},
        {"Han beside Latin words", QString::fromUtf8("我们 went to 北京."), 6, 14},
        {"Greek and accents", QString::fromUtf8("Καλημέρα café naïve"), 3, 19},
        {"a character beyond the first plane", QString::fromUtf8("ok \xF0\x9F\x98\x80"), 1, 4},
        {"no text", QString(), 0, 0},
        {"only line breaks", "\r\n\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountWords(c.text), c.words) << c.what;
        EXPECT_EQ(CountText(c.text).characters, c.characters) << c.what;
    }
}

// The expected number is not written out but taken from SplitWords, so a change to how spelling
// splits words must be matched by CountWords. Some literals are broken in two because a hex escape
// swallows every hex digit after it: "\xBC" followed directly by "ber" would take in the "b" and
// the "e".
TEST(ReviewWordsTest, CountsAsSpellingSplitsWhereTheTextIsPlainEnglish)
{
    // Pieces the quick count takes and pieces it must hand to the boundaries, each beside plain words.
    const char* const texts[] = {
        "walked. (home) \"so\" yes, no; well-known -- fine! why? [x]",
        "e.g. U.S. wait...then end.",
        "don't 'quoted' o'clock",
        "3rd R2D2 2024 1,000.5 a_b a:b",
        "mail me@example.org or see http://example.org/x and www.example.org, www.) now",
        "\xC3\xBC"
        "ber na\xC3\xAF"
        "ve a\xCC\x81"
        "b caf\xC3\xA9.",
        "tab\tand\r\nlines\vvertical\ffeed",
        "\xC2\xA0non-breaking\xC2\xA0space",
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7! Z\xC3\xBCrich's "
        "\xC3\x9F\xC3\xA6",
        "it\xE2\x80\x99s \xE2\x80\x98so\xE2\x80\x99 a\xCA\xBC"
        "b \xC2\xB7x\xC2\xB7y x'y'z ''ab'' a..b",
    };
    for (const char* text : texts) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(CountWords(t), SplitWords(t).size()) << text;
    }
}

// A current run may end today or yesterday, so a day not yet written doesn't break it. With the
// last entry on 1 February, it is still 3 on the 2nd and drops to 0 on the 3rd. Days after today
// count towards the longest run but not the current one: 1 to 3 May seen from 2 May gives 3 and 2.
TEST(ReviewFiguresTest, StreaksAcrossMonthEndsLeapDaysAndGaps)
{
    struct Case
    {
        const char* what;
        std::vector<ReviewDay> days;
        const char* today;
        long long longest;
        long long current;
    };
    const Case cases[] = {
        {"across a month end, ending today", Days({"2024-01-30", "2024-01-31", "2024-02-01"}), "2024-02-01", 3, 3},
        {"ending yesterday", Days({"2024-01-30", "2024-01-31", "2024-02-01"}), "2024-02-02", 3, 3},
        {"ended two days ago", Days({"2024-01-30", "2024-01-31", "2024-02-01"}), "2024-02-03", 3, 0},
        {"through a leap day", Days({"2024-02-28", "2024-02-29", "2024-03-01"}), "2024-03-01", 3, 3},
        {"28 February to 1 March without a leap day", Days({"2023-02-28", "2023-03-01"}), "2023-03-01", 2, 2},
        {"28 February to 1 March past a missing leap day", Days({"2024-02-28", "2024-03-01"}), "2024-03-01", 1, 1},
        {"across a year end", Days({"2023-12-30", "2023-12-31", "2024-01-01"}), "2024-01-01", 3, 3},
        {"a gap of one day", Days({"2024-05-01", "2024-05-02", "2024-05-04"}), "2024-05-04", 2, 1},
        {"the longer run is earlier", Days({"2024-05-01", "2024-05-02", "2024-05-03", "2024-05-09", "2024-05-10"}),
         "2024-05-10", 3, 2},
        {"entries after today", Days({"2024-05-01", "2024-05-02", "2024-05-03"}), "2024-05-02", 3, 2},
        {"one day, today", Days({"2024-05-01"}), "2024-05-01", 1, 1},
        {"no days", {}, "2024-05-01", 0, 0},
    };
    for (const Case& c : cases) {
        const JournalFigures f = SummarizeDays(c.days, Day(c.today));
        EXPECT_EQ(f.longestStreak, c.longest) << c.what;
        EXPECT_EQ(f.currentStreak, c.current) << c.what;
    }
}

TEST(ReviewFiguresTest, TalliesAveragesAndBusiestTimes)
{
    // 2024-01-01 was a Monday.
    std::vector<ReviewDay> days = {
        {Day("2023-03-07"), 7, 30, false},  // Tuesday, March
        {Day("2024-01-01"), 10, 50, false}, // Monday
        {Day("2024-01-02"), 0, 0, true},    // Tuesday, damaged
        {Day("2024-01-08"), 3, 12, false},  // Monday
        {Day("2024-03-05"), 2, 9, false},   // Tuesday
    };
    // The damaged day adds to damaged, streaks and days written, but not to entries, words or
    // averages. That leaves 7 + 10 + 3 + 2 = 22 words over 4 entries. Today is one day after the
    // last entry, so the current streak is 1.
    const JournalFigures f = SummarizeDays(days, Day("2024-03-06"));
    EXPECT_EQ(f.entries, 4);
    EXPECT_EQ(f.damaged, 1);
    EXPECT_EQ(f.words, 22);
    EXPECT_EQ(f.characters, 101);
    EXPECT_EQ(f.averageWords, 6); // 5.5 rounds up
    EXPECT_EQ(f.daysThisYear, 4); // the damaged day is a day written
    EXPECT_EQ(f.daysThisMonth, 1);
    EXPECT_EQ(f.longestStreak, 2); // through the damaged day
    EXPECT_EQ(f.currentStreak, 1);
    EXPECT_EQ(f.firstEntry, Day("2023-03-07"));
    EXPECT_EQ(f.lastEntry, Day("2024-03-05"));
    // Two entries each on Monday and Tuesday, January and March: the earliest wins.
    EXPECT_EQ(f.busiestWeekday, 1);
    // The busiest weekday and month are numbered from 1, with Monday and January first, while
    // perWeekday and perMonth are indexed from 0.
    EXPECT_EQ(f.busiestMonth, 1);
    EXPECT_EQ(f.perWeekday[0].entries, 2);
    EXPECT_EQ(f.perWeekday[0].words, 13);
    EXPECT_EQ(f.perWeekday[1].entries, 2);
    // perMonth adds the same month of different years, here 7 words from March 2023 and 2 from
    // March 2024. MonthsOfYear keeps to one year, so its March has a single entry.
    EXPECT_EQ(f.perMonth[2].words, 9);
    EXPECT_EQ(MonthsOfYear(days, 2024)[2].entries, 1);
    EXPECT_EQ(MonthsOfYear(days, 2024)[0].entries, 2);

    days.push_back({Day("2024-03-10"), 1, 1, false}); // a Sunday: March now leads
    EXPECT_EQ(SummarizeDays(days, Day("2024-03-10")).busiestMonth, 3);
    EXPECT_EQ(SummarizeDays(days, Day("2024-03-10")).averageWords, 5); // 23 / 5 = 4.6
    // With no days there is no busiest month, and 0 stands for that.
    EXPECT_EQ(SummarizeDays({}, Day("2024-03-10")).busiestMonth, 0);
}

TEST(ReviewReadTest, WordsOfRichEntriesAsTheJournalHoldsThem)
{
    TestJournal j;
    // The \v group is hidden text and must not be counted, leaving "seen here ".
    const QByteArray hidden = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 seen here {\\v not these three}\\par}";
    const QByteArray bullets =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Symbol;}}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}"
        "\\fi-360\\li720{\\pntext\\f1\\'b7\\tab}apples\\par{\\pntext\\f1\\'b7\\tab}pears and plums\\par}";
    const QByteArray table = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx2000\\cellx4000 one two\\cell "
                             "three\\cell\\row\\pard after\\par}";
    ASSERT_TRUE(j.WriteRaw("20240101", hidden));
    ASSERT_TRUE(j.WriteRaw("20240102", bullets));
    ASSERT_TRUE(j.WriteRaw("20240103", table));
    ASSERT_TRUE(j.WriteRaw("20240104", RtfOf(QString::fromUtf8("今天天气很好"))));
    ASSERT_TRUE(j.WriteRaw("20240105", PictureOnlyRtf()));

    CJournalStore& store = j.Doc().Store();
    // The scan reads from the open table, so it runs between this call and CloseEntriesTable.
    ASSERT_TRUE(store.OpenEntriesTable());
    const ReviewScan scan = ReadReviewDays(*store.Entries());
    ASSERT_TRUE(store.CloseEntriesTable());
    ASSERT_TRUE(scan.status.ok());
    // An assertion that stops the test, since the loop below indexes five days.
    ASSERT_EQ(scan.days.size(), 5u);
    // In date order: hidden text left out; "apples" and "pears and plums" without their bullets;
    // "one two", "three" and "after" from the table and the line below it; six Han characters; a
    // picture with no words.
    const long long expected[] = {2, 4, 4, 6, 0};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(scan.days[i].day, JournalDate(2024, 1, int(i) + 1));
        EXPECT_EQ(scan.days[i].words, expected[i]) << i;
        EXPECT_FALSE(scan.days[i].damaged);
    }
    EXPECT_EQ(scan.days[0].characters, 10); // "seen here "
    // The picture-only entry is a day written.
    EXPECT_EQ(SummarizeDays(scan.days, JournalDate(2024, 1, 5)).currentStreak, 5);
}

TEST(ReviewReadTest, ManyEntriesComeBackInDateOrderWithARange)
{
    TestJournal j;
    std::vector<std::pair<QString, QString>> entries;
    const JournalDate first(2020, 1, 1);
    // Entries fall on every second day, so a range can end on a date that has none. The word count
    // cycles from 1 to 7, which would show up counts attached to the wrong day.
    for (int i = 0; i < 1500; ++i)
        entries.push_back({FormatDateKey(first + i * 2), QString(QStringLiteral("word ")).repeated(i % 7 + 1)});
    ASSERT_TRUE(j.Write(entries));

    CJournalStore& store = j.Doc().Store();
    ASSERT_TRUE(store.OpenEntriesTable());
    const ReviewScan all = ReadReviewDays(*store.Entries());
    // The first key is included, and the last, day 29, falls in a gap. Days 20, 22, 24, 26 and 28
    // are left, which makes five.
    const ReviewScan some = ReadReviewDays(*store.Entries(), FormatDateKey(first + 20), FormatDateKey(first + 29));
    ASSERT_TRUE(store.CloseEntriesTable());
    ASSERT_EQ(all.days.size(), 1500u);
    for (int i = 0; i < 1500; ++i) {
        ASSERT_EQ(all.days[std::size_t(i)].day, first + i * 2) << i;
        ASSERT_EQ(all.days[std::size_t(i)].words, i % 7 + 1) << i;
    }
    ASSERT_EQ(some.days.size(), 5u);
    EXPECT_EQ(some.days.front().day, first + 20);
    EXPECT_EQ(some.days.back().day, first + 28);
}

TEST(ReviewReadTest, EncryptedEntriesOpenAndDamagedOnesStillCountAsDays)
{
    sealed::CheapKeys cheap;
    TestJournal j;
    ASSERT_TRUE(j.Write({{"20100101", "one two"}, {"20100102", "three four five"}, {"20100103", "six"}}));
    ASSERT_TRUE(j.Encrypt(QStringLiteral("secret")));
    // Comes after encryption, so that it is the encrypted entry that is altered.
    ASSERT_TRUE(sealed::AlterMemo(j.Base(), "20100102"));

    CJournalStore& store = j.Doc().Store();
    ASSERT_TRUE(store.OpenEntriesTable());
    const ReviewScan scan = ReadReviewDays(*store.Entries());
    ASSERT_TRUE(store.CloseEntriesTable());
    // One damaged entry doesn't fail the scan; it is marked on its own day and the others are
    // still read.
    ASSERT_TRUE(scan.status.ok());
    ASSERT_EQ(scan.days.size(), 3u);
    EXPECT_TRUE(scan.days[1].damaged);
    // The middle day's three words are lost from the total, leaving 2 + 1 = 3, yet the day still
    // joins its neighbours into a streak of 3.
    const JournalFigures f = SummarizeDays(scan.days, JournalDate(2010, 1, 3));
    EXPECT_EQ(f.entries, 2);
    EXPECT_EQ(f.words, 3);
    EXPECT_EQ(f.damaged, 1);
    EXPECT_EQ(f.longestStreak, 3);
    EXPECT_EQ(f.currentStreak, 3);
}

} // namespace
