#pragma once

#include <QFontMetrics>
#include <QSize>
#include <QWidget>

// A dialog's size given in dialog units: a horizontal unit is a quarter of the font's average character width,
// a vertical unit an eighth of its height.
inline QSize DialogUnitsSize(const QWidget& widget, int width, int height)
{
    const QFontMetrics metrics(widget.font());
    return {(width * metrics.averageCharWidth() + 2) / 4, (height * metrics.height() + 4) / 8};
}
