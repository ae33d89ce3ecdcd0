#pragma once

#include <QRect>

#include <vector>

// What happens to the journal windows after a journal is opened or created.
enum class Arrangement
{
    TileVertically,   // side by side in columns
    TileHorizontally, // stacked in rows
    Cascade,
    None
};

// The arrangement for a "FileOpenTiling" value: 0, 1, 2; anything else (3, -1, ...) arranges nothing.
Arrangement ArrangementFor(int fileOpenTiling);

// Rectangles for count windows tiled over area: columns for TileVertically, rows for TileHorizontally. The
// pieces fill area exactly; pixels left over by the division go one each to the first pieces.
std::vector<QRect> TileRects(const QRect& area, int count, Arrangement how);
