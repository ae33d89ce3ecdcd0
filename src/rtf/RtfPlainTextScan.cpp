#include "rtf/RtfPlainTextScan.h"

#include "rtf/CodePages.h"
#include "rtf/RtfParser.h"
#include "rtf/RtfReader.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Deeper groups than this are left to the reader, which knows the limits.
constexpr int kMaxDepth = 256;

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The characters of the words that stand for one.
char16_t NamedChar(std::string_view w)
{
    struct Named
    {
        std::string_view word;
        char16_t c;
    };
    static constexpr Named kNamed[] = {
        {"tab", u'\t'},        {"emdash", 0x2014}, {"endash", 0x2013}, {"emspace", 0x2003}, {"enspace", 0x2002},
        {"qmspace", 0x2005},   {"bullet", 0x2022}, {"lquote", 0x2018}, {"rquote", 0x2019},  {"ldblquote", 0x201C},
        {"rdblquote", 0x201D}, {"zwj", 0x200D},    {"zwnj", 0x200C},   {"ltrmark", 0x200E}, {"rtlmark", 0x200F},
        {"zwbo", 0x200B},      {"zwnbo", 0xFEFF},
    };
    for (const Named& n : kNamed) {
        if (n.word == w)
            return n.c;
    }
    return 0;
}

// Words the quick scan leaves to the reader: other code pages, breaks that depend on what came before, hidden
// text, binary runs and the destinations whose groups hold text of their own.
bool HandsOver(std::string_view w)
{
    static constexpr std::string_view kWords[] = {
        "urtf",       "mac",      "pc",  "pca",     "v",     "bin",     "sect",   "page",   "column",
        "cell",       "nestcell", "row", "nestrow", "field", "fldrslt", "result", "object", "shppict",
        "nonshppict", "upr",      "ud",  "cpg",     "trowd", "intbl",   "itap",
    };
    for (std::string_view k : kWords) {
        if (k == w)
            return true;
    }
    return false;
}

// Formatting words our writer puts between nearly every run: known at once, without asking the parser's tables.
bool IsCommonFormatting(std::string_view w)
{
    switch (w.size()) {
    case 1:
        return w[0] == 'b' || w[0] == 'i';
    case 2: {
        const int two = w[0] << 8 | w[1];
        switch (two) {
        case 'f' << 8 | 's':
        case 'c' << 8 | 'f':
        case 'c' << 8 | 'b':
        case 'u' << 8 | 'l':
        case 'q' << 8 | 'l':
        case 'q' << 8 | 'c':
        case 'q' << 8 | 'r':
        case 'q' << 8 | 'j':
        case 'l' << 8 | 'i':
        case 'r' << 8 | 'i':
        case 'f' << 8 | 'i':
        case 's' << 8 | 'a':
        case 's' << 8 | 'b':
        case 's' << 8 | 'l':
        case 'l' << 8 | 's':
        case 'u' << 8 | 'p':
        case 'd' << 8 | 'n':
            return true;
        default:
            return false;
        }
    }
    case 3:
        return w == "sub";
    case 4:
        return w == "pard" || w == "ilvl";
    case 5:
        return w == "super";
    case 6:
        return w == "ulnone" || w == "strike" || w == "slmult";
    case 9:
        return w == "highlight";
    case 10:
        return w == "nosupersub";
    default:
        return false;
    }
}

// ASCII bytes to UTF-16 units; the pointers never overlap, so the compiler may do many at once.
void Widen(const unsigned char* __restrict in, qsizetype n, char16_t* __restrict out)
{
    for (qsizetype i = 0; i < n; ++i)
        out[i] = in[i];
}

// The words of a font table entry that say nothing of its code page, known at once without the parser's tables.
bool IsFontDescription(std::string_view w)
{
    return w == "fnil" || w == "froman" || w == "fswiss" || w == "fmodern" || w == "fscript" || w == "fdecor" ||
           w == "ftech" || w == "fbidi" || w == "fprq";
}

// Words of our writer's document header that neither the reader nor the scan does anything with.
bool IsHeaderWord(std::string_view w)
{
    return w == "rtf" || w == "ansi" || w == "nouicompat" || w == "deflang" || w == "viewkind";
}

// The parameters the reader refuses (it stops there and reports failure), wherever it meets them: the scan hands
// any document holding one over, even where the reader would pass it by.
bool WithinReaderLimits(std::string_view w, bool hasParam, long long v)
{
    if (w.size() > 3)
        return true;
    if (w == "u")
        return !hasParam || (v >= -32768 && v <= 0x10FFFF);
    if (w == "uc")
        return !hasParam || (v >= 0 && v <= 255);
    if (w == "fs")
        return !hasParam || (v >= 0 && v <= 3276);
    if (w == "li" || w == "lin" || w == "ri" || w == "rin" || w == "fi" || w == "sb" || w == "sa" || w == "sl")
        return v >= -63360 && v <= 63360;
    return true;
}

class QuickScan
{
public:
    // No RTF gives more UTF-16 units of text than it has bytes, so the text is written into a buffer of that size.
    QuickScan(QByteArrayView rtf, QString& out) : m_p(rtf.data()), m_end(rtf.data() + rtf.size()), m_out(out)
    {
        m_out.resize(rtf.size() + 2);
        m_buf = reinterpret_cast<char16_t*>(m_out.data());
        m_cap = m_out.size();
    }

    bool Run();

private:
    struct Word
    {
        std::string_view name;
        bool hasParam = false;
        long long param = 0;
    };

    bool ReadWord(Word& word);
    bool SkipGroup();
    bool Room(qsizetype n) const { return m_n + n <= m_cap; }
    void Append(char16_t c)
    {
        if (Room(1))
            m_buf[m_n++] = c;
        else
            m_overflow = true;
        m_content = true;
    }
    // A character given by its number, as the reader takes it: control characters other than the tab and those a
    // document gives a meaning of its own are no text; a line separator is a line end.
    void AppendEscaped(char16_t u)
    {
        if ((u < 0x20 && u != u'\t') || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC)
            return;
        if (u == 0x2028)
            AppendLineEnd();
        else
            Append(u);
    }
    void AppendLineEnd()
    {
        Append(u'\r');
        Append(u'\n');
    }
    void EndParagraph()
    {
        AppendLineEnd();
        m_content = false;
        m_anyParagraph = true;
    }
    bool Text();
    // A control symbol or word after its backslash; false to hand the entry to the reader.
    bool Control();
    bool Symbol(char c); // c is read; for \' the two hex digits after it are read here
    bool UnicodeWord(const Word& w);
    bool Finish()
    {
        // A final paragraph mark ends the last paragraph; it does not start an empty one.
        if (m_anyParagraph && !m_content)
            m_n -= 2;
        m_out.resize(m_n);
        return !m_overflow && !m_pendingHigh;
    }

    const char* m_p;
    const char* m_end;
    QString& m_out;
    char16_t* m_buf = nullptr;
    qsizetype m_n = 0;
    qsizetype m_cap = 0;
    bool m_overflow = false;
    struct Group
    {
        int uc = 1;
        const char16_t* high = nullptr; // bytes 0x80-0xFF in the group's font; nullptr: each byte is its character
    };
    struct Font
    {
        int number;
        int codePage;
    };

    const char16_t* HighHalfOf(int font) const;
    bool ReadFontTable();

    std::vector<Group> m_groups;
    std::vector<Font> m_fonts;
    int m_deff = 0;
    int m_fallback = 0;         // characters still to skip after a \u
    char16_t m_pendingHigh = 0; // the first half of a \u pair, waiting for its second
    bool m_content = false;
    bool m_anyParagraph = false;
};

// A control word at m_p (just after the backslash): letters, an optional signed parameter and the space that ends
// it, as the reader takes them.
bool QuickScan::ReadWord(Word& word)
{
    const char* s = m_p;
    while (m_p < m_end && IsAlpha(*m_p))
        ++m_p;
    if (m_p - s > 32)
        return false;
    word.name = std::string_view(s, std::size_t(m_p - s));
    bool negative = false;
    if (m_p + 1 < m_end && *m_p == '-' && IsDigit(m_p[1])) {
        negative = true;
        ++m_p;
    }
    const char* ds = m_p;
    long long v = 0;
    while (m_p < m_end && IsDigit(*m_p)) {
        if (m_p - ds >= 10)
            return false;
        v = v * 10 + (*m_p - '0');
        ++m_p;
    }
    word.hasParam = m_p > ds;
    word.param = negative ? -v : v;
    if (word.param > 0x7FFFFFFFLL || word.param < -0x80000000LL)
        return false;
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    return WithinReaderLimits(word.name, word.hasParam, word.param);
}

// The first { } or \ from p on, or end. A picture's hex has none for thousands of bytes: those go by in wide loads.
const char* NextGroupByte(const char* p, const char* end)
{
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), backslash = _mm_set1_epi8('\\');
    auto stops = [&](const char* at) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)),
                                              _mm_cmpeq_epi8(v, backslash)));
    };
    while (end - p >= 32) {
        const int low = stops(p), high = stops(p + 16);
        if ((low | high) != 0)
            return p + (low != 0 ? __builtin_ctz(unsigned(low)) : 16 + __builtin_ctz(unsigned(high)));
        p += 32;
    }
#endif
    while (p < end && *p != '{' && *p != '}' && *p != '\\')
        ++p;
    return p;
}

// Skips the rest of the innermost group, its closing brace included.
bool QuickScan::SkipGroup()
{
    int depth = 1;
    while (m_p < m_end) {
        m_p = NextGroupByte(m_p, m_end);
        if (m_p >= m_end)
            break;
        const char c = *m_p++;
        if (c == '{') {
            if (++depth + int(m_groups.size()) > kMaxDepth)
                return false;
        } else if (c == '}') {
            if (--depth == 0) {
                m_groups.pop_back();
                m_fallback = 0;
                return true;
            }
        } else if (c == '\\') {
            if (m_p >= m_end)
                return false;
            if (!IsAlpha(*m_p)) {
                ++m_p; // \{ \} \\ \' and the like
                continue;
            }
            Word w;
            if (!ReadWord(w) || w.name == "bin")
                return false;
        }
    }
    return false;
}

const char16_t* QuickScan::HighHalfOf(int font) const
{
    const int number = font < 0 ? m_deff : font;
    for (const Font& f : m_fonts) {
        if (f.number == number)
            return rtfcp::HighHalf(f.codePage);
    }
    return rtfcp::HighHalf(1252);
}

// The font table: each font's code page, which must be the document's or the symbol fonts' Latin-1. Skips the rest
// of the group as SkipGroup does.
bool QuickScan::ReadFontTable()
{
    int depth = 1;
    int starredDepth = 0; // inside a \* group of a font (its panose, alternative name): words there do not count
    int entry = -1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            if (++depth + int(m_groups.size()) > kMaxDepth)
                return false;
            if (!starredDepth && m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == '*')
                starredDepth = depth;
        } else if (c == '}') {
            if (depth == starredDepth)
                starredDepth = 0;
            if (--depth == 0) {
                m_groups.pop_back();
                m_fallback = 0;
                return true;
            }
        } else if (c == '\\') {
            if (m_p >= m_end)
                return false;
            if (!IsAlpha(*m_p)) {
                ++m_p;
                continue;
            }
            Word w;
            if (!ReadWord(w) || w.name == "bin" || w.name == "cpg")
                return false;
            if (starredDepth || IsFontDescription(w.name))
                continue;
            if (w.name != "f" && w.name != "fcharset" && rtfparse::IsDestinationWord(w.name))
                return false; // a table or picture inside the font table: the reader's business
            if (w.name == "f") {
                const int number = int(w.param);
                entry = -1;
                for (std::size_t i = 0; i < m_fonts.size(); ++i) {
                    if (m_fonts[i].number == number)
                        entry = int(i);
                }
                if (entry < 0) {
                    entry = int(m_fonts.size());
                    m_fonts.push_back({number, 1252});
                }
                m_fonts[std::size_t(entry)].codePage = 1252;
            } else if (w.name == "fcharset" && entry >= 0) {
                const int cp = rtfcp::CodePageForCharset(int(w.param));
                if (cp != 0 && cp != 1252 && cp != rtfcp::kLatin1)
                    return false; // the document's code page is 1252; fonts of other pages are the reader's
                m_fonts[std::size_t(entry)].codePage = cp ? cp : 1252;
            }
        }
    }
    return false;
}

bool QuickScan::Text()
{
    if (m_fallback > 0) {
        // The characters that stand in for a \u are skipped, one byte each.
        while (m_fallback > 0 && m_p < m_end && *m_p != '{' && *m_p != '}' && *m_p != '\\' && *m_p != '\r' &&
               *m_p != '\n') {
            ++m_p;
            --m_fallback;
        }
        return true;
    }
    if (m_pendingHigh)
        return false;
    // Bytes that end a plain run of text: group marks, backslashes, line ends, other control bytes and high bytes.
    static constexpr auto kStops = [] {
        std::array<bool, 256> stops{};
        for (int b = 0; b < 256; ++b)
            stops[std::size_t(b)] = b >= 0x80 || (b < 0x20 && b != '\t') || b == '{' || b == '}' || b == '\\';
        return stops;
    }();
    const char16_t* high = m_groups.back().high;
    char16_t* out = m_buf + m_n;
    char16_t* const limit = m_buf + m_cap;
    while (m_p < m_end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while none of them is a stop (a tab, which is none, takes the byte-wise way).
        const __m128i zero = _mm_setzero_si128();
        while (m_end - m_p >= 16 && limit - out >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m_p));
            const __m128i stop =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))),
                             _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                          _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)))); // high bytes are negative
            if (_mm_movemask_epi8(stop) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(v, zero));
            m_p += 16;
            out += 16;
        }
#endif
        const char* run = m_p;
        while (m_p < m_end && !kStops[static_cast<unsigned char>(*m_p)])
            ++m_p;
        const qsizetype n = m_p - run;
        if (n > limit - out)
            return false;
        Widen(reinterpret_cast<const unsigned char*>(run), n, out);
        out += n;
        if (m_p == m_end)
            break;
        const auto b = static_cast<unsigned char>(*m_p);
        if (b < 0x80) {
            if (b == '{' || b == '}' || b == '\\' || b == '\r' || b == '\n')
                break;
            return false; // a control byte the reader drops: rare enough to leave to it
        }
        if (out == limit)
            return false;
        *out++ = high ? high[b - 0x80] : char16_t(b);
        ++m_p;
    }
    m_content = true;
    m_n = out - m_buf;
    return true;
}

bool QuickScan::Control()
{
    ++m_p; // the backslash
    if (m_p >= m_end)
        return false;
    const char c = *m_p;
    if (!IsAlpha(c)) {
        ++m_p;
        return Symbol(c);
    }

    Word w;
    if (!ReadWord(w))
        return false;
    if (m_fallback > 0) {
        // A word in place of the characters after a \u is skipped as one of them; \bin counts its bytes too.
        --m_fallback;
        return w.name != "bin";
    }
    if (w.name == "u")
        return UnicodeWord(w);
    if (!m_pendingHigh) {
        // The words between nearly every run first, without asking the parser's tables.
        if (w.name == "par") {
            EndParagraph();
            return true;
        }
        if (w.name == "f") {
            m_groups.back().high = HighHalfOf(int(w.param));
            return true;
        }
        if (IsCommonFormatting(w.name) || IsHeaderWord(w.name))
            return true;
    }
    if (HandsOver(w.name))
        return false;
    if (m_pendingHigh)
        return false;
    if (rtfparse::IsDestinationWord(w.name)) {
        if (w.name == "pict")
            m_content = true; // a picture is a character of its own, with no text
        if (w.name == "fonttbl")
            return ReadFontTable();
        return SkipGroup();
    }
    if (w.name == "line") {
        AppendLineEnd();
    } else if (w.name == "uc") {
        const long long uc = w.hasParam ? w.param : 1;
        if (uc < 0 || uc > 255)
            return false;
        m_groups.back().uc = int(uc);
    } else if (w.name == "plain") {
        m_groups.back().high = HighHalfOf(-1);
    } else if (w.name == "deff") {
        m_deff = int(w.param);
    } else if (w.name == "ansicpg") {
        return w.param == 1252;
    } else if (const char16_t named = NamedChar(w.name)) {
        Append(named);
    }
    return true; // formatting, and words the reader does not know either
}

bool QuickScan::Symbol(char c)
{
    if (c == '*')
        return false; // a \* that does not open its group
    if (c == '\'') {
        if (m_end - m_p < 2 || HexValue(m_p[0]) < 0 || HexValue(m_p[1]) < 0)
            return false;
        const int b = HexValue(m_p[0]) * 16 + HexValue(m_p[1]);
        m_p += 2;
        if (m_fallback > 0) {
            --m_fallback;
            return true;
        }
        if (m_pendingHigh)
            return false;
        const char16_t* high = m_groups.back().high;
        if (b >= 0x80)
            Append(high ? high[b - 0x80] : char16_t(b));
        else if (b >= 0x20 || b == '\t')
            Append(char16_t(b));
        else
            return false;
        return true;
    }
    if (m_fallback > 0) {
        --m_fallback;
        return true;
    }
    if (m_pendingHigh)
        return false;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        Append(char16_t(c));
        break;
    case '~':
        Append(0x00A0);
        break;
    case '-':
        Append(0x00AD);
        break;
    case '_':
        Append(0x2011);
        break;
    case '\r':
    case '\n':
        EndParagraph();
        break;
    default:
        break; // symbols without a meaning are passed over
    }
    return true;
}

bool QuickScan::UnicodeWord(const Word& w)
{
    if (!w.hasParam)
        return true;
    if (w.param < -32768 || w.param > 0x10FFFF)
        return false;
    const char32_t u = char32_t(w.param < 0 ? w.param + 65536 : w.param);
    m_fallback = m_groups.back().uc;
    if (QChar::isHighSurrogate(u)) {
        if (m_pendingHigh)
            return false;
        m_pendingHigh = char16_t(u);
    } else if (QChar::isLowSurrogate(u)) {
        if (!m_pendingHigh)
            return false;
        Append(std::exchange(m_pendingHigh, char16_t(0)));
        Append(char16_t(u));
    } else if (m_pendingHigh) {
        return false;
    } else if (u > 0xFFFF) {
        Append(QChar::highSurrogate(u));
        Append(QChar::lowSurrogate(u));
    } else {
        AppendEscaped(char16_t(u));
    }
    // The usual stand-in, plain characters such as "?", is passed over here at once.
    while (m_fallback > 0 && m_p < m_end && static_cast<unsigned char>(*m_p) >= 0x20 && *m_p != '{' && *m_p != '}' &&
           *m_p != '\\') {
        ++m_p;
        --m_fallback;
    }
    return true;
}

bool QuickScan::Run()
{
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n' || *m_p == '\0'))
        ++m_p;
    if (m_end - m_p < 6 || std::string_view(m_p, 5) != "{\\rtf" || IsAlpha(m_p[5]))
        return false;
    while (m_p < m_end) {
        switch (*m_p) {
        case '{': {
            ++m_p;
            if (int(m_groups.size()) >= kMaxDepth || m_pendingHigh)
                return false;
            m_groups.push_back(m_groups.empty() ? Group{1, HighHalfOf(-1)} : m_groups.back());
            m_fallback = 0;
            // A group that starts with \* holds nothing of the text unless its word says otherwise.
            if (m_end - m_p >= 2 && m_p[0] == '\\' && m_p[1] == '*') {
                m_p += 2;
                while (m_p < m_end && (*m_p == '\r' || *m_p == '\n'))
                    ++m_p;
                if (m_end - m_p < 2 || m_p[0] != '\\' || !IsAlpha(m_p[1]))
                    return false;
                ++m_p;
                Word w;
                if (!ReadWord(w) || HandsOver(w.name))
                    return false;
                if (w.name == "pict")
                    m_content = true;
                if (!SkipGroup())
                    return false;
                if (m_groups.empty())
                    return Finish();
            }
            break;
        }
        case '}':
            ++m_p;
            if (m_pendingHigh)
                return false; // the reader ends a lone half with a replacement character
            m_groups.pop_back();
            m_fallback = 0;
            if (m_groups.empty())
                return Finish(); // what follows the document is not read
            break;
        case '\\':
            if (!Control())
                return false;
            if (m_groups.empty())
                return Finish(); // a destination took the rest of the document
            break;
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            if (!Text())
                return false;
            break;
        }
    }
    return false; // the document's group never closed
}

} // namespace

bool QuickScanRtfPlainText(QByteArrayView rtf, QString& text)
{
    if (rtf.size() > 64 * 1024 * 1024)
        return false; // pictures past the reader's limits: its business
    return QuickScan(rtf, text).Run();
}

QString ScanRtfPlainText(QByteArrayView rtf, bool* ok)
{
    QString text;
    if (QuickScanRtfPlainText(rtf, text)) {
        if (ok)
            *ok = true;
        return text;
    }
    return RtfToPlainText(rtf, ok);
}
