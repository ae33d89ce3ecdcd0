#pragma once

#include <QFontMetrics>
#include <QSize>
#include <QWidget>

// Dialogs are laid out in dialog units, so they grow with the user's font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height. Rounded to the nearest pixel.
constexpr int DialogUnitsToPixelsX(int units, int averageCharWidth)
{
    return (units * averageCharWidth + 2) / 4;
}

constexpr int DialogUnitsToPixelsY(int units, int fontHeight)
{
    return (units * fontHeight + 4) / 8;
}

// A size given in dialog units, in the widget's font.
inline QSize DialogUnitsSize(const QWidget& widget, int width, int height)
{
    const QFontMetrics metrics(widget.font());
    return {DialogUnitsToPixelsX(width, metrics.averageCharWidth()), DialogUnitsToPixelsY(height, metrics.height())};
}
