/*
 * Checks the stats and on-this-day commands against a small journal whose figures can be worked
 * out by hand. The fixture writes six entries through the write command into a temporary folder,
 * and the tests then compare exit codes and printed output. Where a result turns on the current
 * date, --today pins it. The last test makes a second journal with a password, because the shared
 * one has none.
 */
#include "CliRunner.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using clitest::Outcome;

class ReviewCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(Cli({"create", Journal(), "--name", "Review"}).code, 0);
        // 2024: 28 February to 2 March without a break, then 4 March after a gap of one day.
        Write("2023-02-28", "Cold morning.\nThen rain");
        // Six Chinese characters with no spaces; the expected figures count each of them as a
        // word.
        Write("2024-02-28", QString::fromUtf8("今天天气很好"));
        Write("2024-02-29", "The extra day of the year");
        Write("2024-03-01", "Spring");
        Write("2024-03-02", "Rain, rain and more rain");
        Write("2024-03-04", "Back again");
    }
    static Outcome Cli(const QStringList& args, const QByteArray& input = {})
    {
        return clitest::RunInProcess(args, input);
    }
    void Write(const char* day, const QString& text)
    {
        ASSERT_EQ(Cli({"write", Journal(), day}, text.toUtf8()).code, 0);
    }
    QString Journal() const { return m_dir.filePath("diary.qlb"); }

    QTemporaryDir m_dir;
};

TEST_F(ReviewCommandTest, StatsAsJsonReadByPython)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // Skipping leaves the test here, so without python3 the streak and range checks further down
    // do not run either.
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    const Outcome o = Cli({"stats", Journal(), "--json", "--today", "2024-03-05"});
    ASSERT_EQ(o.code, 0) << o.err.toStdString();
    // Python reads the object and prints the figures the test knows, one a line.
    const QString script = QStringLiteral(
        "import json, sys\n"
        "s = json.load(sys.stdin)\n"
        "print(s['entries'], s['words'], s['characters'], s['longest_streak'], s['current_streak'], s['damaged'])\n"
        "print(s['first_entry'], s['last_entry'])\n"
        "print([m['entries'] for m in s['per_month']])\n"
        "print([d['words'] for d in s['per_weekday']])\n");
    QByteArray out;
    // The JSON goes to the script as standard input. The 93 characters are 22 + 6 + 25 + 6 + 24 +
    // 10: spaces count, the line break in the first entry does not. Months add up both years, so
    // February has 3 entries; weekdays start on Monday, where 4 March 2024 brings 2 words.
    ASSERT_EQ(testfiles::Run(python, {QStringLiteral("-c"), script}, &out, o.out), 0) << o.out.toStdString();
    // 4 + 6 + 6 + 1 + 5 + 2 words; 2024-02-28 was a Wednesday.
    EXPECT_EQ(QString::fromUtf8(out), "6 24 93 4 1 0\n"
                                      "2023-02-28 2024-03-04\n"
                                      "[0, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0]\n"
                                      "[2, 4, 6, 6, 1, 5, 0]\n");

    // Today and yesterday end the current streak; a range bounds every figure.
    for (auto [today, streak] : {std::pair{"2024-03-03", "4"}, {"2024-03-04", "1"}, {"2024-03-06", "0"}}) {
        // On 3 March the run of four ended yesterday, so it still counts, and the later entry of 4
        // March is ignored. On 6 March neither today nor yesterday has an entry, which gives 0.
        // The comma keeps 1 from matching a longer number.
        const Outcome s = Cli({"stats", Journal(), "--json", "--today", today});
        EXPECT_TRUE(s.out.contains(QByteArray("\"current_streak\": ") + streak + ',')) << today;
    }
    // The range cuts off 28 February, so the run of four shrinks to three.
    const Outcome range =
        Cli({"stats", Journal(), "--from", "2024-02-29", "--to", "20240302", "--today", "2024-03-02"});
    EXPECT_TRUE(range.out.contains("Entries:                  3\n")) << range.out.toStdString();
    EXPECT_TRUE(range.out.contains("Longest streak:           3 days\n"));
    EXPECT_TRUE(range.out.contains("Current streak:           3 days\n"));
}

TEST_F(ReviewCommandTest, OnThisDayListsEveryYearNewestFirst)
{
    // 2025 has no 29 February, so that day's entry is shown together with those of 28 February.
    // Each line pairs the word count of the whole entry with its first line alone, hence 4 beside
    // "Cold morning."
    const Outcome leap = Cli({"on-this-day", Journal(), "--day", "02-28", "--today", "2025-06-01"});
    EXPECT_EQ(leap.code, 0);
    EXPECT_EQ(QString::fromUtf8(leap.out), QString::fromUtf8("2024-02-29\t6\tThe extra day of the year\n"
                                                             "2024-02-28\t6\t今天天气很好\n"
                                                             "2023-02-28\t4\tCold morning.\n"));
    // In a leap year 28 February is itself alone; the day defaults to today's.
    const Outcome own = Cli({"on-this-day", Journal(), "--today", "2028-02-28"});
    EXPECT_EQ(QString::fromUtf8(own.out),
              QString::fromUtf8("2024-02-28\t6\t今天天气很好\n2023-02-28\t4\tCold morning.\n"));
    // Without --today the result must not depend on the year in which the test runs.
    EXPECT_EQ(Cli({"on-this-day", Journal(), "--day", "02-29"}).out, "2024-02-29\t6\tThe extra day of the year\n");
    EXPECT_EQ(Cli({"on-this-day", Journal(), "--day", "07-14"}).out, "");

    for (const char* bad : {"2-28", "02-30", "13-01", "0228"})
        EXPECT_EQ(Cli({"on-this-day", Journal(), "--day", bad}).code, kExitUsage) << bad;
    EXPECT_EQ(Cli({"stats", Journal(), "--today", "2024-02-30"}).code, kExitUsage);
}

TEST_F(ReviewCommandTest, APasswordIsAskedAsOtherReadingCommandsAskIt)
{
    sealed::CheapKeys cheap;
    const QString sealedJournal = m_dir.filePath("sealed.qlb");
    ASSERT_EQ(Cli({"create", sealedJournal, "--name", "Sealed", "--password-stdin"}, "secret\n").code, 0);
    // The first line of input is the password and the rest is the entry.
    ASSERT_EQ(Cli({"write", sealedJournal, "20240301", "--password-stdin"}, "secret\nOne two three").code, 0);
    const Outcome o = Cli({"stats", sealedJournal, "--password-stdin", "--json", "--today", "2024-03-01"}, "secret\n");
    EXPECT_EQ(o.code, 0);
    EXPECT_TRUE(o.out.endsWith("\n    \"words\": 3\n}\n")) << o.out.toStdString();
    EXPECT_NE(Cli({"stats", sealedJournal, "--password-stdin"}, "wrong\n").code, 0);
    EXPECT_EQ(Cli({"on-this-day", sealedJournal, "--password-stdin", "--day", "03-01"}, "secret\n").out,
              "2024-03-01\t3\tOne two three\n");
}

} // namespace
