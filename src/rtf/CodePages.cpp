/*
 * Converts bytes of Windows code pages to UTF-16 and, for code page 1252, characters back to
 * bytes. CodePageForCharset picks the page for a font; a single-byte page is then read from its
 * table through HighHalf, while for a double-byte page IsLeadByte tells whether a second byte
 * belongs to the character and DecodePair joins the two. Decoders and the reverse table are built
 * on first use and kept.
 */
#include "rtf/CodePages.h"

#include <QStringDecoder>

#include <array>
#include <map>
#include <memory>

namespace rtfcp {
namespace {

struct CodePageTable
{
    // The entry for a byte is high[byte - 0x80], so 0x80 is at index 0 and 0xFF at 127.
    int codePage;
    const char16_t* high;
};

#include "rtf/CodePageTables.inc"

} // namespace

const char16_t* HighHalf(int codePage)
{
    for (const CodePageTable& t : kTables) {
        if (t.codePage == codePage)
            return t.high;
    }
    return nullptr;
}

bool IsDoubleByte(int codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsLeadByte(int codePage, unsigned char byte)
{
    // The gap between the two ranges holds the single-byte half-width katakana (0xA1-0xDF), which
    // must not swallow the byte after them.
    if (codePage == 932)
        return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    return IsDoubleByte(codePage) && byte >= 0x81 && byte <= 0xFE;
}

char16_t DecodePair(int codePage, unsigned char lead, unsigned char trail)
{
    const char* name = nullptr;
    switch (codePage) {
    case 932:
        name = "windows-31j";
        break;
    case 936:
        name = "windows-936";
        break;
    case 949:
        name = "windows-949";
        break;
    case 950:
        name = "windows-950";
        break;
    default:
        return u'\xFFFD';
    }
    // One decoder per code page and thread, made on first use (opening an ICU converter is not cheap).
    thread_local std::map<int, QStringDecoder> decoders;
    auto it = decoders.find(codePage);
    if (it == decoders.end())
        it = decoders.emplace(codePage, QStringDecoder(name)).first;
    QStringDecoder& decoder = it->second;
    if (!decoder.isValid())
        return u'\xFFFD';
    // The decoder is shared by all calls for this page, so a lead byte left waiting by an earlier
    // bad pair would otherwise join this one.
    decoder.resetState();
    const char pair[2] = {char(lead), char(trail)};
    const QString s = decoder.decode(QByteArrayView(pair, 2));
    // A pair that decodes to nothing or to more than one UTF-16 unit, such as a replacement
    // character followed by the trail byte, counts as no character.
    return s.size() == 1 ? s.at(0).unicode() : u'\xFFFD';
}

int CodePageForCharset(int charset)
{
    switch (charset) {
    case 0: // ANSI_CHARSET is Western, whatever \ansicpg says
        return 1252;
    case 2:
        return kLatin1;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

int Cp1252Byte(char16_t c)
{
    // One byte for each UTF-16 unit, filled once and never freed. Zero can mean "no such byte"
    // because the stored values run from 0x80 to 0xFF: the euro sign, byte 0x80 in Windows-1252,
    // gives 128, and a character outside the table gives -1. The tables must include 1252, as high
    // is used untested.
    static const std::array<unsigned char, 0x10000>* reverse = [] {
        auto* r = new std::array<unsigned char, 0x10000>{};
        const char16_t* high = HighHalf(1252);
        for (int b = 0; b < 128; ++b)
            (*r)[high[b]] = static_cast<unsigned char>(0x80 + b);
        return r;
    }();
    const int b = (*reverse)[c];
    return b ? b : -1;
}

} // namespace rtfcp
