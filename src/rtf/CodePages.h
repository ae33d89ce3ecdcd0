#pragma once

// Windows code pages for RTF text: \ansicpg, \fcharset and \cpg. Internal to src/rtf.

#include <QString>

namespace rtfcp {

constexpr int kLatin1 = 28591; // SYMBOL_CHARSET fonts: each byte is the character of the same number

// The 128 characters of bytes 0x80-0xFF of a single-byte code page, or nullptr when it is not one we know.
const char16_t* HighHalf(int codePage);
// Double-byte code pages (932, 936, 949, 950).
bool IsDoubleByte(int codePage);
bool IsLeadByte(int codePage, unsigned char byte);
// One double-byte character, U+FFFD when the pair is none.
char16_t DecodePair(int codePage, unsigned char lead, unsigned char trail);
// The code page of a \fcharset value; 0 for "the document's own".
int CodePageForCharset(int charset);
// The Windows-1252 byte of a character 0x80 or above, or -1.
int Cp1252Byte(char16_t c);

} // namespace rtfcp
