#pragma once

#include <QString>

// Figures of the percentage window, kept apart from the widget so that they can be checked without painting.

// Whole per cent of position within total, from 0 to 100 (integer division, positions beyond the total give 100).
// A total of 0 or less has no percentage: it gives 0.
int ProgressPercentage(long long position, long long total);

// Where the blue part of a bar that starts at left and is width wide ends: left + width * position / total, kept
// within the bar. A total of 0 or less gives left (nothing filled).
int ProgressSplitPoint(int left, int width, long long position, long long total);

// The bar's label: the percentage right-aligned in three characters and a per-cent sign ("  0%", " 42%", "100%").
QString ProgressLabel(int percentage);

// What the percentage window shows and when it has to paint again. The bar is painted from percentage and
// position together; both change only when the whole percentage does, so label and bar always agree.
class CProgressState
{
public:
    // Starts over at position 0 and always asks for a paint at 0 per cent.
    [[nodiscard]] bool SetProgressRange(long long total);
    // Returns true when the whole percentage changed and the bar must be painted again.
    [[nodiscard]] bool SetProgressPos(long long position);

    long long Total() const { return m_total; }
    // The position the bar was last painted for.
    long long Position() const { return m_position; }
    // The percentage last painted; -1 until the first SetProgressRange.
    int Percentage() const { return m_percentage; }

private:
    long long m_total = 100;
    long long m_position = 0;
    int m_percentage = -1;
};
