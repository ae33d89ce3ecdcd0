#pragma once

#include <QColor>
#include <QTextCharFormat>

#include <cstdint>

struct EntryFontSpec;

// The one conversion of a stored font to what the editor and the RTF writer use.

// The character format typing starts with in the font: face, size (none when the stored height is 0, so the
// document's default size holds), colour (none for black: see JournalFont.cpp) and styles.
QTextCharFormat JournalFontFormat(const EntryFontSpec& font);

// A stored colour 0x00BBGGRR as a colour, and back.
QColor ColourOfBgr(std::uint32_t bgr);
std::uint32_t BgrOfColour(const QColor& colour);
