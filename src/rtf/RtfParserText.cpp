// The parser's text: control symbols, text bytes in their code pages, Unicode, runs, paragraph and cell ends.

#include "rtf/RtfParser.h"

#include "rtf/CodePages.h"
#include "rtf/PictureData.h"
#include "rtf/RtfKeywords.h"

#include <QTextCharFormat>

#include <algorithm>

namespace rtfparse {

void Parser::ControlSymbol(char c)
{
    Group& g = m_stack.back();
    if (g.dest == Dest::Skip)
        return;
    // Handled before the fallback count and without clearing g.fresh, so the word after \* still
    // counts as the group's first.
    if (c == '*') {
        g.starred = true;
        return;
    }
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    const bool fresh = g.fresh;
    g.fresh = false;
    if (g.dest == Dest::UprChild) {
        g.dest = Dest::Skip;
        return;
    }
    // A \* followed by a symbol instead of a word names no destination, so the group is skipped.
    if (fresh && g.starred) {
        g.dest = Dest::Skip;
        return;
    }
    switch (c) {
    case '\\':
    case '{':
    case '}':
        AppendChar(char32_t(c));
        return;
    case '~':
        AppendChar(0x00A0);
        return;
    case '-':
        AppendChar(0x00AD);
        return;
    case '_':
        AppendChar(0x2011);
        return;
    case '\r':
    case '\n':
        if (g.dest == Dest::Normal)
            EndParagraph();
        return;
    default:
        return;
    }
}

void Parser::EndParagraph()
{
    Group& g = m_stack.back();
    // A lone high surrogate becomes a replacement character in this paragraph, so it must be
    // settled before the flush; a lone lead byte is dropped.
    EndHighSurrogate();
    m_dbcsLead = -1;
    FlushRun();
    m_sink.ParagraphEnd(g.para, g.ch);
    m_paraHasContent = false;
    m_anyParagraph = true;
}

void Parser::TableBreak(int kw)
{
    Group& g = m_stack.back();
    EndHighSurrogate();
    m_dbcsLead = -1;
    FlushRun();
    switch (kw) {
    case K_cell:
        m_sink.CellEnd(g.para, g.ch);
        m_paraHasContent = false;
        m_anyParagraph = true;
        return;
    // m_paraHasContent stays set here, so that \nestrow knows there is a line to end.
    case K_nestcell:
        m_sink.NestedCellEnd();
        return;
    case K_nestrow:
        // The flattened row of an inner table ends its line of the outer cell.
        if (m_paraHasContent)
            EndParagraph();
        return;
    default:
        if (m_paraHasContent) // text after the last \cell is a cell of its own
            m_sink.CellEnd(g.para, g.ch);
        // The row's definition is passed on before EndRow moves the table state past it.
        m_sink.RowEnd(m_table.Row());
        m_table.EndRow();
        m_paraHasContent = false;
        return;
    }
}

void Parser::TextBytes(const char* p, qsizetype n)
{
    if (!m_sawRtf) {
        Fail(QStringLiteral("not RTF: no {\\rtf group"));
        return;
    }
    Group& g = m_stack.back();
    if (g.dest == Dest::Skip)
        return;
    g.fresh = false;
    if (m_skipFallback > 0) {
        const qsizetype k = std::min<qsizetype>(n, m_skipFallback);
        m_skipFallback -= int(k);
        p += k;
        n -= k;
        if (n == 0)
            return;
    }
    switch (g.dest) {
    case Dest::Normal: {
        const int cp = g.codePage;
        const char16_t* high = rtfcp::HighHalf(cp);
        // Double-byte pages go byte by byte, and so does text after a pending half, which the
        // quick path below would overtake.
        if (rtfcp::IsDoubleByte(cp) || m_dbcsLead >= 0 || m_highSurrogate) {
            for (qsizetype i = 0; i < n; ++i)
                HexByte(static_cast<unsigned char>(p[i]));
            return;
        }
        // Must come before the size is taken, as it may flush and empty m_run.
        PrepareRun(g.ch);
        const qsizetype before = m_run.size();
        // A byte gives one unit at most, so n is enough room; dropped control bytes are trimmed
        // off at the end.
        m_run.resize(before + n);
        char16_t* out = reinterpret_cast<char16_t*>(m_run.data()) + before;
        qsizetype k = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const unsigned char b = static_cast<unsigned char>(p[i]);
            if (b < 0x80) {
                if (b >= 0x20 || b == '\t')
                    out[k++] = b;
            } else {
                out[k++] = high ? high[b - 0x80] : char16_t(b);
            }
        }
        m_run.resize(before + k);
        return;
    }
    case Dest::FontTable:
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == ';') {
                if (m_fontEntry >= 0)
                    EndFontName();
            } else {
                HexByte(static_cast<unsigned char>(p[i]));
            }
        }
        return;
    case Dest::ColorTable:
        for (qsizetype i = 0; i < n; ++i) {
            if (p[i] == ';') {
                // An entry without color words still takes its place, as an invalid QColor, so
                // later indexes stay right: in ";\red255\green0\blue0;" red is number 1.
                m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
        }
        return;
    case Dest::Pict:
        rtfpict::AppendHexBytes(m_pict.data, p, n, m_hexNibble);
        return;
    case Dest::LevelText:
    case Dest::PnBefore:
    case Dest::PnAfter:
        for (qsizetype i = 0; i < n; ++i)
            HexByte(static_cast<unsigned char>(p[i]));
        return;
    case Dest::UprChild:
        g.dest = Dest::Skip;
        return;
    default:
        return;
    }
}

void Parser::HexByte(int byte)
{
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    Group& g = m_stack.back();
    g.fresh = false;
    switch (g.dest) {
    case Dest::Normal:
    case Dest::LevelText:
    case Dest::PnBefore:
    case Dest::PnAfter:
    case Dest::FontTable:
        break;
    case Dest::UprChild:
        g.dest = Dest::Skip;
        return;
    default:
        return;
    }
    const int cp = g.codePage;
    const unsigned char b = static_cast<unsigned char>(byte);
    // Checked before the byte's own value, because a second byte may be below 0x80: in Shift-JIS
    // 0x83 0x5C is one character, although 0x5C alone is a backslash.
    if (m_dbcsLead >= 0) {
        const unsigned char lead = static_cast<unsigned char>(m_dbcsLead);
        m_dbcsLead = -1;
        AppendChar(rtfcp::DecodePair(cp, lead, b));
        return;
    }
    if (b >= 0x80 && rtfcp::IsLeadByte(cp, b)) {
        m_dbcsLead = b;
        return;
    }
    if (b < 0x80) {
        AppendChar(b);
        return;
    }
    const char16_t* high = rtfcp::HighHalf(cp);
    AppendChar(high ? high[b - 0x80] : char16_t(b));
}

// Where text outside the body is collected; nullptr means it is dropped, as for a font table
// before its first \f.
QString* Parser::TextTarget()
{
    Group& g = m_stack.back();
    switch (g.dest) {
    case Dest::LevelText:
        return &m_levelText;
    case Dest::FontTable:
        return m_fontEntry >= 0 ? &m_fontName : nullptr;
    case Dest::PnBefore:
    case Dest::PnAfter:
        if (g.pnOwner < 0)
            return nullptr;
        return g.dest == Dest::PnBefore ? &m_stack[size_t(g.pnOwner)].para.pnBefore
                                        : &m_stack[size_t(g.pnOwner)].para.pnAfter;
    default:
        return nullptr;
    }
}

void Parser::AppendChar(char32_t c)
{
    // U+1F600, for example, goes on as 0xD83D and 0xDE00, which AppendUnit joins again.
    if (c > 0xFFFF) {
        AppendUnit(QChar::highSurrogate(c));
        AppendUnit(QChar::lowSurrogate(c));
    } else {
        AppendUnit(char16_t(c));
    }
}

void Parser::AppendUnit(char16_t u)
{
    Group& g = m_stack.back();
    if (g.dest != Dest::Normal) {
        // These strings stop at 256 units, and the rest is dropped without an error.
        if (QString* target = TextTarget(); target && target->size() < 256)
            target->append(QChar(u));
        return;
    }
    PrepareRun(g.ch);
    // A high half is held back until its low half arrives and then both are appended, so no flush
    // can split a pair. A half without its partner becomes U+FFFD.
    if (QChar::isLowSurrogate(u)) {
        if (m_highSurrogate) {
            m_run.append(QChar(m_highSurrogate));
            m_run.append(QChar(u));
            m_highSurrogate = 0;
        } else {
            m_run.append(QChar(0xFFFD));
        }
        return;
    }
    if (m_highSurrogate) {
        m_run.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
    if (QChar::isHighSurrogate(u)) {
        m_highSurrogate = u;
        return;
    }
    // Characters a QTextDocument gives a meaning of its own (block and frame separators, the object
    // character) and control characters other than the tab are not text.
    if ((u < 0x20 && u != '\t') || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC)
        return;
    m_run.append(QChar(u));
}

// A high surrogate that no low one follows before the group, the paragraph or the input ends.
void Parser::EndHighSurrogate()
{
    if (!m_highSurrogate)
        return;
    // Cleared even where nothing is appended, so that the half cannot join text of a later group.
    m_highSurrogate = 0;
    if (m_stack.empty())
        return;
    const Group& g = m_stack.back();
    if (g.dest == Dest::Normal) {
        PrepareRun(g.ch);
        m_run.append(QChar(0xFFFD));
    }
}

// Call before adding to m_run: text in another format is flushed first, under its old state.
void Parser::PrepareRun(const CharState& ch)
{
    if (!m_run.isEmpty() && !(ch == m_runState))
        FlushRun();
    m_runState = ch;
}

void Parser::FlushRun()
{
    // An empty run must not set m_paraHasContent, or an empty paragraph would count as filled.
    if (m_run.isEmpty())
        return;
    m_sink.Text(m_run, m_runState);
    m_paraHasContent = true;
    m_run.resize(0);
}

} // namespace rtfparse
