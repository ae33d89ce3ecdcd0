/*
 * Checks how a stored preference number becomes an arrangement, and that tiling divides an area
 * into touching columns or rows. The tiling test needs no windows, as TileRects works on plain
 * rectangles.
 */
#include "app/WindowArrangement.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowArrangement, PreferenceValues)
{
    EXPECT_EQ(ArrangementFor(0), Arrangement::TileVertically);
    EXPECT_EQ(ArrangementFor(1), Arrangement::TileHorizontally);
    EXPECT_EQ(ArrangementFor(2), Arrangement::Cascade);
    // Numbers outside 0 to 2 are not clamped to a neighbour.
    for (int v : {3, -1, 4, 100})
        EXPECT_EQ(ArrangementFor(v), Arrangement::None) << v;
}

TEST(WindowArrangement, TilesFillTheAreaWithoutOverlap)
{
    // The sides leave remainders: 7 columns of 114 pixels fill only 798 of 803, so the other 5
    // have to go somewhere. The offset origin shows up tiles laid out from (0, 0).
    const QRect area(10, 20, 803, 601);
    for (auto how : {Arrangement::TileVertically, Arrangement::TileHorizontally}) {
        for (int count : {1, 2, 3, 7}) {
            SCOPED_TRACE(count);
            const auto rects = TileRects(area, count, how);
            ASSERT_EQ(rects.size(), static_cast<size_t>(count));
            QRect united;
            int covered = 0;
            for (size_t i = 0; i < rects.size(); ++i) {
                united = united.united(rects[i]);
                covered += rects[i].width() * rects[i].height();
                if (i > 0) {
                    EXPECT_FALSE(rects[i].intersects(rects[i - 1]));
                    // Columns run left to right, rows top to bottom.
                    if (how == Arrangement::TileVertically) {
                        // QRect::right() is the last column inside the rectangle: a tile at 10
                        // with width 401 ends at 410, and the next starts at 411.
                        EXPECT_EQ(rects[i].left(), rects[i - 1].right() + 1);
                        EXPECT_EQ(rects[i].height(), area.height());
                    } else {
                        EXPECT_EQ(rects[i].top(), rects[i - 1].bottom() + 1);
                        EXPECT_EQ(rects[i].width(), area.width());
                    }
                }
            }
            // The union is only a bounding rectangle and would hide gaps, so the summed areas have
            // to match too.
            EXPECT_EQ(united, area);
            EXPECT_EQ(covered, area.width() * area.height());
        }
    }
    EXPECT_TRUE(TileRects(area, 0, Arrangement::TileVertically).empty());
    EXPECT_TRUE(TileRects(area, 3, Arrangement::Cascade).empty());
}

} // namespace
