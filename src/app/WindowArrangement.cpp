/*
 * Maps the stored tiling setting to an arrangement and cuts an area into side-by-side or stacked
 * rectangles.
 */
#include "app/WindowArrangement.h"

Arrangement ArrangementFor(int fileOpenTiling)
{
    switch (fileOpenTiling) {
    case 0:
        return Arrangement::TileVertically;
    case 1:
        return Arrangement::TileHorizontally;
    case 2:
        return Arrangement::Cascade;
    default:
        return Arrangement::None;
    }
}

std::vector<QRect> TileRects(const QRect& area, int count, Arrangement how)
{
    std::vector<QRect> rects;
    // Also keeps a count of 0 away from the division below. Cascade and None yield no rectangles.
    if (count <= 0 || area.isEmpty() || (how != Arrangement::TileVertically && how != Arrangement::TileHorizontally))
        return rects;
    const bool columns = how == Arrangement::TileVertically;
    const int total = columns ? area.width() : area.height();
    const int base = total / count;
    const int extra = total % count;
    int pos = columns ? area.left() : area.top();
    for (int i = 0; i < count; ++i) {
        // A width of 100 for 3 windows gives base 33 and extra 1, so the pieces are 34, 33 and 33
        // wide, starting 0, 34 and 67 from the left.
        const int len = base + (i < extra ? 1 : 0);
        if (columns)
            rects.emplace_back(pos, area.top(), len, area.height());
        else
            rects.emplace_back(area.left(), pos, area.width(), len);
        pos += len;
    }
    return rects;
}
