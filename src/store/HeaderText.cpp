/*
 * Converts header texts between QString and bytes, preferring one byte per character and falling
 * back to UTF-8 for the whole text when a single character does not fit. No mark of the encoding
 * is stored, so reading has to infer it from the bytes.
 */
#include "store/HeaderText.h"

#include <QStringDecoder>

#include <array>

namespace {

// Code points of the bytes 0x80 to 0x9F; the five bytes Windows-1252 leaves unassigned map to the C1 controls of
// the same value so that every byte reads back as itself.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool ByteOf(char16_t c, char* out)
{
    // Outside 0x80 to 0x9F the byte equals the code point.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        *out = static_cast<char>(c);
        return true;
    }
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c) {
            *out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        // Where char is signed, a high byte would be negative and miss the range test.
        const auto b = static_cast<unsigned char>(ch);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(static_cast<char16_t>(b)));
    }
    return text;
}

bool EncodeWindows1252(const QString& text, QByteArray* out)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        char b = 0;
        // A character beyond U+FFFF arrives as two surrogates, which have no byte, so it fails
        // here.
        if (!ByteOf(c.unicode(), &b))
            return false;
        bytes.append(b);
    }
    *out = bytes;
    return true;
}

QByteArray EncodeHeaderText(const QString& text)
{
    QByteArray bytes;
    if (EncodeWindows1252(text, &bytes))
        return bytes;
    return text.toUtf8();
}

QString DecodeHeaderText(const QByteArray& bytes)
{
    bool high = false;
    // Pure ASCII reads the same either way and skips the UTF-8 attempt.
    for (char ch : bytes)
        high = high || static_cast<unsigned char>(ch) >= 0x80;
    if (high) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8(bytes);
        // A lone 0xE9 is invalid UTF-8, so it falls through and reads as é.
        if (!utf8.hasError())
            return text;
    }
    return DecodeWindows1252(bytes);
}
