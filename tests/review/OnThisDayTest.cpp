/*
 * Checks the search for entries of one calendar day in other years, against a small journal that
 * SetUp writes anew for each test. Find opens the entries table, runs the search, closes the table
 * and turns each hit into a line of text, so the expected lists pin the order as well as the
 * content. The second test searches by a whole date instead, in an encrypted journal with one
 * entry altered.
 */
#include "review/OnThisDay.h"
#include "locate/LocateTestJournal.h"
#include "store/CJournalStore.h"
#include "support/SealedJournals.h"

#include <gtest/gtest.h>

namespace {

using locatetest::TestJournal;

class OnThisDayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The entry of 28 February 2020 starts with an empty line and padding: its first line must
        // come out as "Leap year eve", while its count of 6 takes in the words of the line below.
        ASSERT_TRUE(j.Write({{"20190228", "Snow.\nA quiet day"},
                             {"20190301", "Spring at last"},
                             {"20200228", "\n  Leap year eve  \nmore words here"},
                             {"20200229", "The extra day"},
                             {"20210228", "Cold and clear"},
                             {"20240229", "Leap day again"},
                             {"20250228", "Later"}}));
    }

    // "YYYYMMDD words first line" of each entry found.
    QStringList Find(int month, int day, int calendarYear, int beforeYear)
    {
        CJournalStore& store = j.Doc().Store();
        EXPECT_TRUE(store.OpenEntriesTable());
        // The search needs the open table, but its result is read after the table is closed, so
        // the entries found must stand on their own.
        const OnThisDayList list = FindOnThisDay(*store.Entries(), month, day, calendarYear, beforeYear);
        EXPECT_TRUE(store.CloseEntriesTable());
        EXPECT_TRUE(list.status.ok());
        QStringList out;
        for (const OnThisDayEntry& e : list.entries)
            out << QStringLiteral("%1 %2 %3")
                       .arg(e.day.ToQDate().toString(Qt::ISODate))
                       .arg(e.words)
                       .arg(e.damaged ? QStringLiteral("<damaged>") : e.firstLine);
        return out;
    }

    TestJournal j;
};

TEST_F(OnThisDayTest, EarlierYearsNewestFirstWithTheLeapDayOn28FebruaryOfAYearWithoutOne)
{
    // 28 February 2023 has no 29th: the leap days of earlier years show with it.
    EXPECT_EQ(Find(2, 28, 2023, 2023), (QStringList{"2021-02-28 3 Cold and clear", "2020-02-29 3 The extra day",
                                                    "2020-02-28 6 Leap year eve", "2019-02-28 4 Snow."}));
    // 2024 has its own 29th: 28 February is only itself, and 29 February finds the leap days before it.
    EXPECT_EQ(Find(2, 28, 2024, 2024),
              (QStringList{"2021-02-28 3 Cold and clear", "2020-02-28 6 Leap year eve", "2019-02-28 4 Snow."}));
    EXPECT_EQ(Find(2, 29, 2024, 2024), QStringList{"2020-02-29 3 The extra day"});
    EXPECT_EQ(Find(3, 1, 2024, 2024), QStringList{"2019-03-01 3 Spring at last"});
    EXPECT_EQ(Find(3, 2, 2024, 2024), QStringList{});
    // Every year, later ones too, when no year bounds it.
    EXPECT_EQ(Find(2, 28, 2026, 0).first(), "2025-02-28 1 Later");
    // 2026 has no 29 February, so both leap days count: of the seven entries just 1 March is left
    // out.
    EXPECT_EQ(Find(2, 28, 2026, 0).size(), 6);
}

TEST_F(OnThisDayTest, TheDayInViewAndADamagedEntry)
{
    sealed::CheapKeys cheap;
    ASSERT_TRUE(j.Encrypt(QStringLiteral("secret")));
    ASSERT_TRUE(sealed::AlterMemo(j.Base(), "20200229"));
    CJournalStore& store = j.Doc().Store();
    ASSERT_TRUE(store.OpenEntriesTable());
    // The hits are 2021, the leap day of 2020, 28 February 2020 and 2019, in that order, so the
    // altered entry is at index 1. It is reported as damaged and doesn't end the search.
    const OnThisDayList list = FindOnThisDay(*store.Entries(), JournalDate(2023, 2, 28));
    ASSERT_TRUE(store.CloseEntriesTable());
    ASSERT_EQ(list.entries.size(), 4u);
    EXPECT_TRUE(list.entries[1].damaged);
    EXPECT_EQ(list.entries[0].firstLine, "Cold and clear"); // opened with the journal key
}

} // namespace
