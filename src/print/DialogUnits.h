#pragma once

// The status windows are laid out in dialog units: a horizontal unit is a quarter of the font's average character
// width, a vertical unit an eighth of its height. Rounded to the nearest pixel.
constexpr int DialogUnitsToPixelsX(int units, int averageCharWidth)
{
    return (units * averageCharWidth + 2) / 4;
}

constexpr int DialogUnitsToPixelsY(int units, int fontHeight)
{
    return (units * fontHeight + 4) / 8;
}
