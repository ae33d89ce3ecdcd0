/*
 * Pins down the figures behind the status windows without opening one: percentage, split point and
 * label as free functions, then the two state objects that decide when something must be shown.
 * Their setters return true when the caller has to paint, so the last two tests run one object
 * through a sequence in which each result depends on the calls before it.
 */
#include "status/CProgressState.h"
#include "status/CWaitState.h"

#include <gtest/gtest.h>

TEST(ProgressFigures, PercentageIsWholeAndCappedAtOneHundred)
{
    // Percentages are cut, not rounded: 19 of 2000 is 0.95 and gives 0, 1999 gives 99. A total of
    // zero or less gives 0, and the last case needs 64-bit arithmetic.
    const struct
    {
        long long position, total;
        int percentage;
    } cases[] = {
        {0, 2000, 0},      {10, 2000, 0},
        {19, 2000, 0},     {20, 2000, 1},
        {999, 2000, 49},   {1000, 2000, 50},
        {1999, 2000, 99},  {2000, 2000, 100},
        {2500, 2000, 100}, {7, 0, 0},
        {0, 0, 0},         {-5, 2000, 0},
        {5, -1, 0},        {1LL << 40, 1LL << 41, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercentage(c.position, c.total), c.percentage) << c.position << " of " << c.total;
}

TEST(ProgressFigures, SplitPointStaysWithinTheBar)
{
    // The arguments are left edge, width, position and total: 10 + 200 * 1000 / 2000 = 110, while
    // 1999 gives 199.9, cut to 199, hence 209.
    EXPECT_EQ(ProgressSplitPoint(10, 200, 0, 2000), 10);
    EXPECT_EQ(ProgressSplitPoint(10, 200, 1000, 2000), 110);
    EXPECT_EQ(ProgressSplitPoint(10, 200, 1999, 2000), 209);
    EXPECT_EQ(ProgressSplitPoint(10, 200, 2000, 2000), 210);
    EXPECT_EQ(ProgressSplitPoint(10, 200, 9000, 2000), 210);
    EXPECT_EQ(ProgressSplitPoint(10, 200, 5, 0), 10);
    // The bar ends where the position says, not where the rounded percentage would put it.
    EXPECT_EQ(ProgressSplitPoint(0, 1000, 333, 1000), 333);
}

TEST(ProgressFigures, LabelIsRightAlignedInThreePlaces)
{
    EXPECT_EQ(ProgressLabel(0), QStringLiteral("  0%"));
    EXPECT_EQ(ProgressLabel(42), QStringLiteral(" 42%"));
    EXPECT_EQ(ProgressLabel(100), QStringLiteral("100%"));
}

TEST(ProgressFigures, PaintsOnlyWhenTheWholePercentageChanges)
{
    CProgressState s;
    // Before the first range there is no percentage; -1 lies outside 0 to 100.
    EXPECT_EQ(s.Percentage(), -1);
    EXPECT_TRUE(s.SetProgressRange(2000));
    EXPECT_EQ(s.Percentage(), 0);
    EXPECT_FALSE(s.SetProgressPos(10));
    EXPECT_FALSE(s.SetProgressPos(19));
    // The bar is drawn from the position of the last paint, so it never runs ahead of its label.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_TRUE(s.SetProgressPos(20));
    EXPECT_EQ(s.Percentage(), 1);
    EXPECT_EQ(s.Position(), 20);
    EXPECT_TRUE(s.SetProgressPos(5000));
    EXPECT_EQ(s.Percentage(), 100);
    // 5000 was already capped at 100 percent, so 2000 changes nothing.
    EXPECT_FALSE(s.SetProgressPos(2000));
    // A new range always paints again, even at the same percentage.
    EXPECT_TRUE(s.SetProgressRange(10));
    EXPECT_TRUE(s.SetProgressRange(10));
    EXPECT_EQ(s.Position(), 0);
    EXPECT_TRUE(s.SetProgressRange(0));
    EXPECT_EQ(s.Percentage(), 0);
    EXPECT_FALSE(s.SetProgressPos(100));
}

TEST(WaitFigures, CancelIsReportedOnceAndTextShownOnlyWhenItChanges)
{
    CWaitState w;
    EXPECT_FALSE(w.TakeCancelReport());
    // The text starts out empty, so a null string is no change.
    EXPECT_FALSE(w.SetText(QString()));
    EXPECT_TRUE(w.SetText(QStringLiteral("Entries searched: 10")));
    EXPECT_FALSE(w.SetText(QStringLiteral("Entries searched: 10")));
    w.Cancel();
    EXPECT_TRUE(w.Cancelled());
    EXPECT_TRUE(w.TakeCancelReport());
    w.Cancel();
    EXPECT_FALSE(w.TakeCancelReport());
    EXPECT_TRUE(w.Cancelled());
}
