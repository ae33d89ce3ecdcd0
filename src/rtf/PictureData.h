#pragma once

// Picture bytes without decoding them: the size a PNG or JPEG file declares in its header, and the hex digits of
// an RTF picture turned into bytes a word at a time. Internal to src/rtf.

#include <QByteArray>
#include <QSize>

namespace rtfpict {

// Width and height in pixels from a PNG's IHDR chunk or a JPEG's frame header; an invalid size when the bytes
// are neither or the header is cut short. Reads the header only.
QSize PictureFileSize(const char* data, qsizetype size);
inline QSize PictureFileSize(const QByteArray& bytes)
{
    return PictureFileSize(bytes.constData(), bytes.size());
}

// Appends the bytes that the hex digits of text spell to out, skipping anything that is not a hex digit (line
// ends, blanks) as RTF readers do. nibble carries a half byte from one piece of text to the next (-1 for none).
void AppendHexBytes(QByteArray& out, const char* text, qsizetype size, int& nibble);

// Appends bytes as lower-case hex digits, 64 bytes (128 digits) and CR LF a line, the last line ended too.
void AppendHexLines(QByteArray& out, const QByteArray& bytes);

} // namespace rtfpict
