#include "doc/JournalFont.h"

#include "store/JournalHeader.h"

#include <QFont>

QTextCharFormat JournalFontFormat(const EntryFontSpec& font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{font.Face()});
    if (font.height > 0)
        format.setFontPointSize(font.height / 20.0);
    // Black is the text colour of a light desktop: text in it is given no colour of its own, so that a dark
    // desktop draws it in its own text colour and the entry is written back without one.
    if ((font.colour & 0xFFFFFF) != 0)
        format.setForeground(ColourOfBgr(font.colour));
    format.setFontWeight(font.IsBold() ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.IsItalic());
    format.setFontUnderline(font.IsUnderline());
    format.setFontStrikeOut(font.IsStrikeOut());
    return format;
}

QColor ColourOfBgr(std::uint32_t bgr)
{
    // Red is the lowest byte, so 0x000000FF is pure red; the top byte is ignored.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

std::uint32_t BgrOfColour(const QColor& colour)
{
    return std::uint32_t(colour.red()) | (std::uint32_t(colour.green()) << 8) | (std::uint32_t(colour.blue()) << 16);
}
