/*
 * Turns position and total into a percentage, a split point and a label, and asks for a repaint
 * when the percentage changes.
 */
#include "status/CProgressState.h"

#include <algorithm>

int ProgressPercentage(long long position, long long total)
{
    if (total <= 0 || position <= 0)
        return 0;
    if (position >= total)
        return 100;
    return static_cast<int>(position * 100 / total);
}

int ProgressSplitPoint(int left, int width, long long position, long long total)
{
    if (total <= 0 || width <= 0 || position <= 0)
        return left;
    if (position >= total)
        return left + width;
    return left + static_cast<int>(static_cast<long long>(width) * position / total);
}

QString ProgressLabel(int percentage)
{
    return QString::asprintf("%3d%%", percentage);
}

bool CProgressState::SetProgressRange(long long total)
{
    m_total = total;
    m_position = 0;
    // No percentage is -1, so the call below returns true even if the bar already stood at 0.
    m_percentage = -1;
    return SetProgressPos(0);
}

bool CProgressState::SetProgressPos(long long position)
{
    const int percentage = ProgressPercentage(position, m_total);
    if (percentage == m_percentage)
        return false;
    m_percentage = percentage;
    // With total 1000, 425 is stored at 42 per cent; 429 then returns early, leaving 425.
    m_position = position;
    return true;
}
