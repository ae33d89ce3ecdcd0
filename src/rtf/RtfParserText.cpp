// The parser's words of the document's text (code pages, character and paragraph format, breaks) and its text
// bytes, code pages and Unicode.

#include "rtf/RtfParser.h"

#include "rtf/CodePages.h"
#include "rtf/PictureData.h"
#include "rtf/RtfKeywords.h"

#include <QTextCharFormat>

#include <algorithm>

namespace rtfparse {
namespace {

// Indents and spacing beyond 44 inches are no real document's.
constexpr qint64 kMaxTwips = 63360;
constexpr qint64 kMaxHalfPoints = 3276; // 1638 points, the largest size word processors offer

} // namespace

void Parser::TextWord(const Word& w)
{
    if (!CharacterWord(w) && !ParagraphWord(w) && !BreakWord(w) && !HeaderWord(w))
        m_table.Word(w.text, w.hasParam, w.v, m_stack.back().para.itap);
}

bool Parser::HeaderWord(const Word& w)
{
    const int p = w.p;
    switch (Kw(w.kw)) {
    case K_ansi:
        m_docCodePage = 1252;
        SetDocCodePage();
        return true;
    case K_mac:
        m_docCodePage = 10000;
        SetDocCodePage();
        return true;
    case K_pc:
        m_docCodePage = 437;
        SetDocCodePage();
        return true;
    case K_pca:
        m_docCodePage = 850;
        SetDocCodePage();
        return true;
    case K_ansicpg:
        if (w.hasParam && (rtfcp::HighHalf(p) || rtfcp::IsDoubleByte(p)))
            m_docCodePage = p;
        SetDocCodePage();
        return true;
    case K_deff:
        m_deff = p;
        return true;
    default:
        return false;
    }
}

bool Parser::CharacterWord(const Word& w)
{
    const int p = w.p;
    Group& g = m_stack.back();
    const bool hasParam = w.hasParam;
    const qint64 v = w.v;
    CharState& ch = g.ch;
    const bool on = !hasParam || p != 0;
    switch (Kw(w.kw)) {
    case K_plain:
        ch = CharState{};
        g.codePage = CodePageFor(ch.font);
        return true;
    case K_f:
        ch.font = p;
        g.codePage = CodePageFor(p);
        return true;
    case K_fs:
        if (Range(hasParam ? v : 24, 0, kMaxHalfPoints, "fs"))
            ch.halfPoints = hasParam && p > 0 ? p : 24;
        return true;
    case K_b:
        ch.bold = on;
        return true;
    case K_i:
        ch.italic = on;
        return true;
    case K_strike:
    case K_striked:
        ch.strike = on;
        return true;
    case K_v:
        ch.hidden = on;
        return true;
    case K_caps:
        ch.caps = on ? 1 : (ch.caps == 1 ? 0 : ch.caps);
        return true;
    case K_scaps:
        ch.caps = on ? 2 : (ch.caps == 2 ? 0 : ch.caps);
        return true;
    case K_effect:
        ch.effects = on ? quint8(ch.effects | w.value) : quint8(ch.effects & ~w.value);
        return true;
    case K_expnd:
        // Quarter points; \expndtw, written after it by most writers, says the same in twips.
        if (Range(v, -kMaxTwips, kMaxTwips, "expnd"))
            ch.expandTwips = p * 5;
        return true;
    case K_expndtw:
        if (Range(v, -kMaxTwips, kMaxTwips, "expndtw"))
            ch.expandTwips = p;
        return true;
    case K_underline:
        ch.underline = on ? quint8(w.value) : quint8(QTextCharFormat::NoUnderline);
        return true;
    case K_ulnone:
        ch.underline = QTextCharFormat::NoUnderline;
        return true;
    case K_cf:
        ch.fg = std::max(0, p);
        return true;
    case K_cb:
    case K_highlight:
    case K_chcbpat:
        ch.bg = std::max(0, p);
        return true;
    case K_super:
        ch.vertical = 1;
        return true;
    case K_sub:
        ch.vertical = 2;
        return true;
    case K_nosupersub:
        ch.vertical = 0;
        return true;
    case K_up:
        ch.vertical = hasParam && p == 0 ? 0 : 1;
        return true;
    case K_dn:
        ch.vertical = hasParam && p == 0 ? 0 : 2;
        return true;
    default:
        return false;
    }
}

bool Parser::ParagraphWord(const Word& w)
{
    const int p = w.p;
    const qint64 v = w.v;
    ParaState& para = m_stack.back().para;
    const bool on = !w.hasParam || p != 0;
    switch (Kw(w.kw)) {
    case K_pard:
        para = ParaState{};
        m_table.EndBorder();
        return true;
    case K_ql:
        para.align = 0;
        return true;
    case K_qr:
        para.align = 1;
        return true;
    case K_qc:
        para.align = 2;
        return true;
    case K_qj:
    case K_qd:
        para.align = 3;
        return true;
    case K_li:
    case K_lin:
        if (Range(v, -kMaxTwips, kMaxTwips, "li"))
            para.li = p;
        return true;
    case K_ri:
    case K_rin:
        if (Range(v, -kMaxTwips, kMaxTwips, "ri"))
            para.ri = p;
        return true;
    case K_fi:
        if (Range(v, -kMaxTwips, kMaxTwips, "fi"))
            para.fi = p;
        return true;
    case K_sb:
        if (Range(v, -kMaxTwips, kMaxTwips, "sb"))
            para.sb = std::max(0, p);
        return true;
    case K_sa:
        if (Range(v, -kMaxTwips, kMaxTwips, "sa"))
            para.sa = std::max(0, p);
        return true;
    case K_sl:
        if (Range(v, -kMaxTwips, kMaxTwips, "sl"))
            para.sl = p;
        return true;
    case K_slmult:
        para.slMult = on;
        return true;
    case K_ls:
        para.ls = p;
        return true;
    case K_ilvl:
        para.ilvl = std::clamp(p, 0, 8);
        return true;
    case K_tabkind:
        para.nextTab.kind = quint8(w.value);
        return true;
    case K_tableader:
        para.nextTab.leader = quint8(w.value);
        return true;
    case K_tx:
        if (Range(v, 0, kMaxTwips, "tx") && para.tabs.size() < 64) {
            para.nextTab.twips = p;
            para.tabs.push_back(para.nextTab);
        }
        para.nextTab = TabStop{};
        return true;
    default:
        return false;
    }
}

bool Parser::BreakWord(const Word& w)
{
    switch (Kw(w.kw)) {
    case K_par:
        EndParagraph();
        return true;
    case K_cell:
    case K_nestcell:
    case K_row:
    case K_nestrow:
        TableBreak(w.kw);
        return true;
    case K_sect:
    case K_page:
    case K_column:
        if (m_paraHasContent || !m_run.isEmpty())
            EndParagraph();
        return true;
    case K_line:
        AppendChar(0x2028);
        return true;
    default:
        return false;
    }
}

void Parser::EndParagraph()
{
    Group& g = m_stack.back();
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
        if (rtfcp::IsDoubleByte(cp) || m_dbcsLead >= 0 || m_highSurrogate) {
            for (qsizetype i = 0; i < n; ++i)
                HexByte(static_cast<unsigned char>(p[i]));
            return;
        }
        PrepareRun(g.ch);
        const qsizetype before = m_run.size();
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
        if (QString* target = TextTarget(); target && target->size() < 256)
            target->append(QChar(u));
        return;
    }
    PrepareRun(g.ch);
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
    m_highSurrogate = 0;
    if (m_stack.empty())
        return;
    const Group& g = m_stack.back();
    if (g.dest == Dest::Normal) {
        PrepareRun(g.ch);
        m_run.append(QChar(0xFFFD));
    }
}

void Parser::PrepareRun(const CharState& ch)
{
    if (!m_run.isEmpty() && !(ch == m_runState))
        FlushRun();
    m_runState = ch;
}

void Parser::FlushRun()
{
    if (m_run.isEmpty())
        return;
    m_sink.Text(m_run, m_runState);
    m_paraHasContent = true;
    m_run.resize(0);
}

} // namespace rtfparse
