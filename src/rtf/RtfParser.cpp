#include "rtf/RtfParser.h"

#include "rtf/CodePages.h"
#include "rtf/PictureData.h"

#include <QTextCharFormat>

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <unordered_map>

namespace rtfparse {
namespace {

// Indents and spacing beyond 44 inches are no real document's.
constexpr qint64 kMaxTwips = 63360;
constexpr qint64 kMaxHalfPoints = 3276; // 1638 points, the largest size word processors offer
constexpr qreal kMaxShownPixels = 16384;

// clang-format off
enum Kw : int
{
    K_unknown = 0,
    // header
    K_rtf, K_urtf, K_ansi, K_mac, K_pc, K_pca, K_ansicpg, K_deff,
    // destinations
    K_fonttbl, K_colortbl, K_skipdest, K_listtable, K_listoverridetable, K_pn, K_pntxta, K_pntxtb, K_pntext,
    K_listtext, K_pict, K_object, K_result, K_shppict, K_nonshppict, K_upr, K_ud, K_fldinst, K_fldrslt, K_field,
    K_leveltext, K_levelnumbers, K_listname, K_listlevel,
    // font table
    K_f, K_ffamily, K_fcharset, K_cpg,
    // colour table
    K_red, K_green, K_blue,
    // character
    K_plain, K_b, K_i, K_underline, K_ulnone, K_strike,
    K_striked, K_fs, K_cf, K_cb, K_highlight, K_chcbpat, K_super, K_sub, K_nosupersub, K_up, K_dn, K_v,
    K_caps, K_scaps, K_effect, K_expnd, K_expndtw,
    // paragraph
    K_pard, K_ql, K_qr, K_qc, K_qj, K_qd, K_li, K_lin, K_ri, K_rin, K_fi, K_sb, K_sa, K_sl, K_slmult, K_par,
    K_line, K_sect, K_page, K_column, K_cell, K_nestcell, K_row, K_nestrow, K_ls, K_ilvl,
    K_tx, K_tabkind, K_tableader,
    // numbering
    K_pnlvlblt, K_pnlvlbody, K_pnlvlcont, K_pnlvl, K_pnstyle, K_pnf,
    // list table
    K_list, K_listid, K_levelnfc, K_levelnfcn, K_listoverride,
    // characters
    K_u, K_uc, K_bin, K_char,
    // pictures and objects
    K_pngblip, K_jpegblip, K_otherblip, K_picw, K_pich, K_picwgoal, K_pichgoal, K_picscalex, K_picscaley,
    K_objw, K_objh,
};

struct KwName
{
    std::string_view name;
    Kw kw;
    // K_underline: a QTextCharFormat::UnderlineStyle; K_char: the character; K_ffamily: a QFont::StyleHint or
    // -1; K_pnstyle: a QTextListFormat::Style
    int value = 0;
};

struct KwValue
{
    Kw kw = K_unknown;
    int value = 0;
};

// Groups that hold nothing of the text: header tables we do not use, notes, fields' instructions, bookmarks,
// drawing and document properties.
constexpr std::string_view kSkipped[] = {
    "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
    "footnote", "annotation", "atnid", "atnauthor", "atndate", "atnref", "atntime", "atnicn", "atrfstart",
    "atrfend", "xe", "tc", "txe", "rxe", "bkmkstart", "bkmkend", "pnseclvl", "themedata", "colorschememapping",
    "datastore", "latentstyles", "pgdsctbl", "rsidtbl", "mmathPr", "revtbl", "filetbl", "template", "docvar",
    "xmlnstbl", "objclass", "objname", "objdata", "objalias", "objsect", "objtime", "picprop", "blipuid",
    "shpinst", "listpicture", "comment", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn",
    "background", "fchars", "lchars", "userprops", "wgrffmtfilter", "generator", "passwordhash", "falt",
    "panose", "fname", "keycode", "nesttableprops", "listpicture", "protusertbl", "docdata", "password",
    "revtim", "creatim", "printim", "buptim", "title", "subject", "author", "operator", "keywords", "doccomm",
    "company", "category", "manager", "hlinkbase", "oldcprops", "oldpprops", "oldsprops", "oldtprops",
    "mhtmltag", "htmltag", "fontemb", "fontfile", "do", "macpicture", "defchp", "defpap", "ebcstart", "ebcend",
    "factoidname", "formfield", "gridtbl", "tcn", "shpgrp", "shptxt"};

constexpr KwName kKeywords[] = {
    {"rtf", K_rtf}, {"urtf", K_urtf}, {"ansi", K_ansi}, {"mac", K_mac}, {"pc", K_pc}, {"pca", K_pca},
    {"ansicpg", K_ansicpg}, {"deff", K_deff}, {"fonttbl", K_fonttbl}, {"colortbl", K_colortbl},
    {"listtable", K_listtable}, {"listoverridetable", K_listoverridetable}, {"pn", K_pn}, {"pntxta", K_pntxta},
    {"pntxtb", K_pntxtb}, {"pntext", K_pntext}, {"listtext", K_listtext}, {"pict", K_pict}, {"object", K_object},
    {"result", K_result}, {"shppict", K_shppict}, {"nonshppict", K_nonshppict}, {"upr", K_upr}, {"ud", K_ud},
    {"fldinst", K_fldinst}, {"fldrslt", K_fldrslt}, {"field", K_field}, {"leveltext", K_leveltext},
    {"levelnumbers", K_levelnumbers}, {"listname", K_listname}, {"listlevel", K_listlevel}, {"f", K_f},
    {"fnil", K_ffamily, -1}, {"froman", K_ffamily, QFont::Serif},
    {"fswiss", K_ffamily, QFont::SansSerif}, {"fmodern", K_ffamily, QFont::TypeWriter},
    {"fscript", K_ffamily, QFont::Cursive}, {"fdecor", K_ffamily, QFont::Decorative}, {"ftech", K_ffamily, -1},
    {"fbidi", K_ffamily, -1}, {"fcharset", K_fcharset}, {"cpg", K_cpg}, {"red", K_red}, {"green", K_green}, {"blue", K_blue},
    {"plain", K_plain}, {"b", K_b}, {"i", K_i}, {"ulnone", K_ulnone},
    {"ul", K_underline, QTextCharFormat::SingleUnderline}, {"uldb", K_underline, QTextCharFormat::SingleUnderline},
    {"ulth", K_underline, QTextCharFormat::SingleUnderline}, {"ulw", K_underline, QTextCharFormat::SingleUnderline},
    {"uld", K_underline, QTextCharFormat::DotLine}, {"ulthd", K_underline, QTextCharFormat::DotLine},
    {"uldash", K_underline, QTextCharFormat::DashUnderline}, {"ulthdash", K_underline, QTextCharFormat::DashUnderline},
    {"ulldash", K_underline, QTextCharFormat::DashUnderline}, {"ulthldash", K_underline, QTextCharFormat::DashUnderline},
    {"uldashd", K_underline, QTextCharFormat::DashDotLine}, {"ulthdashd", K_underline, QTextCharFormat::DashDotLine},
    {"uldashdd", K_underline, QTextCharFormat::DashDotDotLine},
    {"ulthdashdd", K_underline, QTextCharFormat::DashDotDotLine},
    {"ulwave", K_underline, QTextCharFormat::WaveUnderline}, {"ulhwave", K_underline, QTextCharFormat::WaveUnderline},
    {"ululdbwave", K_underline, QTextCharFormat::WaveUnderline},
    {"strike", K_strike}, {"striked", K_striked},
    {"fs", K_fs}, {"cf", K_cf}, {"cb", K_cb}, {"highlight", K_highlight}, {"chcbpat", K_chcbpat},
    {"super", K_super}, {"sub", K_sub}, {"nosupersub", K_nosupersub}, {"up", K_up}, {"dn", K_dn}, {"v", K_v},
    {"caps", K_caps}, {"scaps", K_scaps}, {"outl", K_effect, 1}, {"shad", K_effect, 2}, {"embo", K_effect, 4},
    {"impr", K_effect, 8}, {"expnd", K_expnd}, {"expndtw", K_expndtw},
    {"tx", K_tx}, {"tqr", K_tabkind, 1}, {"tqc", K_tabkind, 2}, {"tqdec", K_tabkind, 3}, {"tldot", K_tableader, 1},
    {"tlhyph", K_tableader, 2}, {"tlul", K_tableader, 3}, {"tlth", K_tableader, 4}, {"tleq", K_tableader, 5},
    {"pard", K_pard}, {"ql", K_ql}, {"qr", K_qr}, {"qc", K_qc}, {"qj", K_qj}, {"qd", K_qd}, {"li", K_li},
    {"lin", K_lin}, {"ri", K_ri}, {"rin", K_rin}, {"fi", K_fi}, {"sb", K_sb}, {"sa", K_sa}, {"sl", K_sl},
    {"slmult", K_slmult}, {"par", K_par}, {"line", K_line}, {"sect", K_sect},
    {"page", K_page}, {"column", K_column}, {"cell", K_cell}, {"nestcell", K_nestcell}, {"row", K_row},
    {"nestrow", K_nestrow}, {"ls", K_ls}, {"ilvl", K_ilvl}, {"pnlvlblt", K_pnlvlblt},
    {"pnlvlbody", K_pnlvlbody}, {"pnlvlcont", K_pnlvlcont}, {"pnlvl", K_pnlvl}, {"pndec", K_pnstyle, QTextListFormat::ListDecimal},
    {"pnucltr", K_pnstyle, QTextListFormat::ListUpperAlpha}, {"pnlcltr", K_pnstyle, QTextListFormat::ListLowerAlpha},
    {"pnucrm", K_pnstyle, QTextListFormat::ListUpperRoman}, {"pnlcrm", K_pnstyle, QTextListFormat::ListLowerRoman},
    {"pnf", K_pnf}, {"list", K_list}, {"listid", K_listid}, {"levelnfc", K_levelnfc},
    {"levelnfcn", K_levelnfcn}, {"listoverride", K_listoverride}, {"u", K_u}, {"uc", K_uc}, {"bin", K_bin},
    {"tab", K_char, '\t'}, {"emdash", K_char, 0x2014}, {"endash", K_char, 0x2013}, {"emspace", K_char, 0x2003},
    {"enspace", K_char, 0x2002}, {"qmspace", K_char, 0x2005}, {"bullet", K_char, 0x2022},
    {"lquote", K_char, 0x2018}, {"rquote", K_char, 0x2019}, {"ldblquote", K_char, 0x201C},
    {"rdblquote", K_char, 0x201D}, {"zwj", K_char, 0x200D}, {"zwnj", K_char, 0x200C}, {"ltrmark", K_char, 0x200E},
    {"rtlmark", K_char, 0x200F}, {"zwbo", K_char, 0x200B}, {"zwnbo", K_char, 0xFEFF},
    {"pngblip", K_pngblip}, {"jpegblip", K_jpegblip}, {"emfblip", K_otherblip}, {"wmetafile", K_otherblip},
    {"dibitmap", K_otherblip}, {"wbitmap", K_otherblip}, {"macpict", K_otherblip},
    {"pmmetafile", K_otherblip}, {"picw", K_picw}, {"pich", K_pich}, {"picwgoal", K_picwgoal},
    {"pichgoal", K_pichgoal}, {"picscalex", K_picscalex}, {"picscaley", K_picscaley}, {"objw", K_objw},
    {"objh", K_objh},
};

// clang-format on

KwValue Lookup(std::string_view word)
{
    static const std::unordered_map<std::string_view, KwValue> map = [] {
        std::unordered_map<std::string_view, KwValue> m;
        for (const KwName& k : kKeywords)
            m.emplace(k.name, KwValue{k.kw, k.value});
        for (std::string_view s : kSkipped)
            m.emplace(s, KwValue{K_skipdest, 0});
        return m;
    }();
    const auto it = map.find(word);
    return it == map.end() ? KwValue{} : it->second;
}

bool IsDestination(Kw kw)
{
    switch (kw) {
    case K_fonttbl:
    case K_colortbl:
    case K_skipdest:
    case K_listtable:
    case K_listoverridetable:
    case K_pn:
    case K_pntxta:
    case K_pntxtb:
    case K_pntext:
    case K_listtext:
    case K_pict:
    case K_object:
    case K_result:
    case K_shppict:
    case K_nonshppict:
    case K_upr:
    case K_ud:
    case K_fldinst:
    case K_fldrslt:
    case K_field:
    case K_leveltext:
    case K_levelnumbers:
    case K_listname:
    case K_listlevel:
        return true;
    default:
        return false;
    }
}

inline bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QTextListFormat::Style StyleOfNfc(int nfc)
{
    switch (nfc) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 23:
        return QTextListFormat::ListDisc;
    default:
        return QTextListFormat::ListDecimal;
    }
}

// The bullet shape a bullet character (in whatever font) stands for.
QTextListFormat::Style StyleOfBullet(QChar c)
{
    switch (c.unicode()) {
    case u'o':
    case 0x25CB:
    case 0x25E6:
    case 0x26AA:
    case 0xF06F:
    case 0xF0A1:
        return QTextListFormat::ListCircle;
    case 0x00A7:
    case 0xF0A7:
    case 0x25A0:
    case 0x25A1:
    case 0x25AA:
    case 0x25AB:
    case 0x25FB:
    case 0x25FC:
    case 0x25FD:
    case 0x25FE:
    case 0xF06E:
    case 0xF0FC:
        return QTextListFormat::ListSquare;
    default:
        return QTextListFormat::ListDisc;
    }
}

// Where a run of text from pos ends: at the next { } \\ or (with lineEnds) line end, or size. A picture's hex is one
// long run: sixteen bytes a step.
qsizetype RunEnd(const char* data, qsizetype pos, qsizetype size, bool lineEnds)
{
    const char lineEnd = lineEnds ? '\n' : '{';
    const char carriageReturn = lineEnds ? '\r' : '{';
#if defined(__SSE2__)
    while (size - pos >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('{')), _mm_cmpeq_epi8(v, _mm_set1_epi8('}'))),
                         _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(carriageReturn)),
                                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(lineEnd)))));
        if (const int mask = _mm_movemask_epi8(stop))
            return pos + __builtin_ctz(unsigned(mask));
        pos += 16;
    }
#endif
    while (pos < size) {
        const char d = data[pos];
        if (d == '{' || d == '}' || d == '\\' || d == carriageReturn || d == lineEnd)
            break;
        ++pos;
    }
    return pos;
}

} // namespace

size_t qHash(const CharState& c, size_t seed)
{
    return qHashMulti(seed, c.font, c.halfPoints, c.fg, c.bg, c.underline, c.vertical, c.expandTwips,
                      (c.bold ? 1 : 0) | (c.italic ? 2 : 0) | (c.strike ? 4 : 0) | (c.hidden ? 8 : 0) | (c.caps << 4) |
                          (c.effects << 6));
}

Parser::Parser(Sink& sink, const RtfLimits& limits)
    : m_sink(sink), m_limits(limits), m_wantsPictures(sink.WantsPictures()),
      m_keptLimit(2 * limits.maxPictureBytes + 65536)
{
    m_stack.reserve(64);
}

bool Parser::Feed(QByteArrayView piece)
{
    if (Failed() || m_ended)
        return !Failed();
    Compact();
    m_buf.append(piece.data(), piece.size());
    Parse(false);
    if (!Failed() && m_captureStart >= 0 && m_base + m_pos - m_captureStart > m_keptLimit)
        Fail(QStringLiteral("a picture or object is larger than the limit"));
    return !Failed();
}

bool Parser::Finish()
{
    if (!Failed() && !m_ended)
        Parse(true);
    if (!Failed()) {
        if (m_binLeft > 0)
            Fail(QStringLiteral("\\bin data runs past the end"));
        else if (!m_started)
            Fail(QStringLiteral("not RTF: no {\\rtf group"));
        else if (!m_ended)
            Fail(QStringLiteral("unbalanced braces: the document ends inside a group"));
    }
    EndHighSurrogate();
    FlushRun();
    const ParaState para = m_stack.empty() ? ParaState{} : m_stack.back().para;
    const CharState ch = m_stack.empty() ? m_runState : m_stack.back().ch;
    m_sink.End(m_stack.empty() ? m_lastPara : para, m_stack.empty() ? m_lastChar : ch,
               m_anyParagraph && !m_paraHasContent);
    m_buf.clear();
    return !Failed();
}

void Parser::Compact()
{
    qint64 keep = m_base + m_pos;
    if (m_wantsPictures && m_captureStart >= 0)
        keep = std::min(keep, m_captureStart);
    if (!m_stack.empty() && m_stack.back().fresh)
        keep = std::min(keep, m_stack.back().openOffset);
    const qsizetype drop = qsizetype(keep - m_base);
    if (drop > 0 && (drop >= 65536 || drop * 2 >= m_buf.size())) {
        m_buf.remove(0, drop);
        m_pos -= drop;
        m_base += drop;
    }
}

void Parser::Fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why + QStringLiteral(" (at byte %1)").arg(m_base + m_pos);
}

bool Parser::Range(qint64 v, qint64 lo, qint64 hi, const char* what)
{
    if (v >= lo && v <= hi)
        return true;
    Fail(QStringLiteral("\\%1%2 is out of range").arg(QLatin1String(what)).arg(v));
    return false;
}

void Parser::Parse(bool final)
{
    const char* data = m_buf.constData();
    const qsizetype size = m_buf.size();
    while (m_pos < size && !Failed() && !m_ended) {
        if (m_binLeft > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(m_binLeft, size - m_pos));
            if (!m_stack.empty() && m_stack.back().dest == Dest::Pict)
                m_pict.data.append(data + m_pos, n);
            m_pos += n;
            m_binLeft -= n;
            continue;
        }
        const char c = data[m_pos];
        if (!m_started) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
                ++m_pos;
                continue;
            }
            if (c != '{') {
                Fail(QStringLiteral("not RTF: no {\\rtf group"));
                return;
            }
        }
        switch (c) {
        case '{':
            ++m_pos;
            OpenGroup();
            break;
        case '}':
            ++m_pos;
            CloseGroup();
            break;
        case '\\':
            if (!ParseControl(final))
                return;
            break;
        case '\r':
        case '\n':
            ++m_pos;
            break;
        default: {
            // A picture's hex goes to its decoder in one piece, line ends and all, up to its next brace or word.
            const bool pictureData = !m_stack.empty() && m_stack.back().dest == Dest::Pict;
            const qsizetype e = RunEnd(data, m_pos + 1, size, !pictureData);
            const qsizetype start = m_pos;
            m_pos = e;
            TextBytes(data + start, e - start);
            break;
        }
        }
    }
}

bool Parser::ParseControl(bool final)
{
    const char* data = m_buf.constData();
    const qsizetype size = m_buf.size();
    qsizetype p = m_pos + 1;
    if (p >= size) {
        if (final)
            m_pos = size;
        return final;
    }
    m_tokenStart = m_base + m_pos;
    const char c = data[p];
    if (IsAlpha(c)) {
        const qsizetype s = p;
        while (p < size && IsAlpha(data[p])) {
            ++p;
            if (p - s > 32) {
                Fail(QStringLiteral("a control word is longer than 32 letters"));
                return true;
            }
        }
        if (p >= size && !final)
            return false;
        const std::string_view word(data + s, size_t(p - s));
        bool negative = false;
        if (p < size && data[p] == '-') {
            if (p + 1 >= size && !final)
                return false;
            if (p + 1 < size && IsDigit(data[p + 1])) {
                negative = true;
                ++p;
            }
        }
        const qsizetype ds = p;
        qint64 v = 0;
        while (p < size && IsDigit(data[p])) {
            if (p - ds >= 10) {
                Fail(QStringLiteral("a numeric parameter has more than 10 digits"));
                return true;
            }
            v = v * 10 + (data[p] - '0');
            ++p;
        }
        if (p >= size && !final)
            return false;
        const bool hasParam = p > ds;
        if (negative)
            v = -v;
        if (v > std::numeric_limits<qint32>::max() || v < std::numeric_limits<qint32>::min()) {
            Fail(QStringLiteral("a numeric parameter is out of range"));
            return true;
        }
        if (p < size && data[p] == ' ')
            ++p;
        m_pos = p;
        if (!m_sawRtf) {
            const Kw kw = Lookup(word).kw;
            if (m_stack.size() != 1 || (kw != K_rtf && kw != K_urtf)) {
                Fail(QStringLiteral("not RTF: no {\\rtf group"));
                return true;
            }
            m_sawRtf = true;
            m_stack.back().fresh = false;
            return true;
        }
        ControlWord(word, hasParam, v);
        return true;
    }
    if (c == '\'') {
        if (p + 2 >= size) {
            if (!final)
                return false;
            m_pos = size; // a truncated escape at the very end
            return true;
        }
        const int h1 = HexValue(data[p + 1]);
        const int h2 = HexValue(data[p + 2]);
        if (h1 < 0 || h2 < 0) {
            m_pos = p + 1; // not an escape: the letters after it are read as text
            return true;
        }
        m_pos = p + 3;
        if (!m_sawRtf) {
            Fail(QStringLiteral("not RTF: no {\\rtf group"));
            return true;
        }
        HexByte(h1 * 16 + h2);
        return true;
    }
    m_pos = p + 1;
    if (!m_sawRtf) {
        Fail(QStringLiteral("not RTF: no {\\rtf group"));
        return true;
    }
    ControlSymbol(c);
    return true;
}

void Parser::OpenGroup()
{
    if (!m_started) {
        m_started = true;
        Group root;
        root.openOffset = m_base + m_pos - 1;
        root.codePage = m_docCodePage;
        m_stack.push_back(root);
        return;
    }
    if (!m_sawRtf) {
        Fail(QStringLiteral("not RTF: no {\\rtf group"));
        return;
    }
    if (int(m_stack.size()) >= m_limits.maxGroupDepth) {
        Fail(QStringLiteral("groups are nested more than %1 deep").arg(m_limits.maxGroupDepth));
        return;
    }
    m_skipFallback = 0;
    Group& parent = m_stack.back();
    parent.fresh = false;
    Group g = parent;
    g.fresh = true;
    g.starred = false;
    g.openOffset = m_base + m_pos - 1;
    if (parent.dest == Dest::Upr)
        g.dest = Dest::UprChild;
    m_stack.push_back(std::move(g));
}

void Parser::CloseGroup()
{
    if (m_stack.empty())
        return;
    m_skipFallback = 0;
    m_dbcsLead = -1;
    const int depth = int(m_stack.size()) - 1;
    Group& g = m_stack.back();
    if (g.dest == Dest::FontTable && m_fontEntry >= 0 && !m_fontName.isEmpty())
        EndFontName();
    if (g.dest == Dest::LevelText && depth > 0 && m_stack[size_t(depth - 1)].dest == Dest::ListLevel &&
        !m_lists.empty() && !m_lists.back().levels.empty())
        m_lists.back().levels.back().text = m_levelText;
    if (depth == m_pictDepth)
        ComputePictureSize();

    if (depth == m_captureDepth) {
        const qint64 end = m_base + m_pos;
        if (end - m_captureStart + (m_capturePrefix ? 1 : 0) > m_keptLimit) {
            Fail(QStringLiteral("a picture or object is larger than the limit"));
            return;
        }
        if (!m_wantsPictures) {
            FlushRun();
            m_sink.ObjectChar();
            m_paraHasContent = true;
        } else {
            // The group's bytes as they lie in the buffer: a picture that is kept as its file bytes needs no copy.
            QByteArrayView group(m_buf.constData() + (m_captureStart - m_base), qsizetype(end - m_captureStart));
            QByteArray prefixed;
            if (m_capturePrefix) {
                prefixed = '{' + group.toByteArray();
                group = prefixed;
            }
            if (depth == m_pictDepth)
                FinishPicture(group);
            else if (depth == m_objectDepth)
                FinishObject(group.toByteArray());
        }
        m_captureStart = -1;
        m_captureDepth = -1;
        m_capturePrefix = false;
    }
    if (depth == m_pictDepth) {
        // A \result picture of an object: kept for the object's display.
        if (m_objectDepth >= 0 && !m_objectHasResult) {
            m_objectResult = m_pict;
            m_objectHasResult = true;
        }
        m_pictDepth = -1;
    }
    if (depth == m_objectDepth)
        m_objectDepth = -1;

    EndHighSurrogate();
    if (depth == 0) {
        m_lastPara = g.para;
        m_lastChar = g.ch;
        m_stack.pop_back();
        m_ended = true;
        return;
    }
    m_stack.pop_back();
}

void Parser::StartCapture(Group& g, bool fresh)
{
    if (m_captureDepth >= 0)
        return;
    m_captureDepth = int(m_stack.size()) - 1;
    if (fresh) {
        m_captureStart = g.openOffset;
        m_capturePrefix = false;
    } else {
        m_captureStart = m_tokenStart;
        m_capturePrefix = true;
    }
}

bool Parser::EnterDestination(int kwValue, bool fresh)
{
    const Kw kw = Kw(kwValue);
    Group& g = m_stack.back();
    const int depth = int(m_stack.size()) - 1;
    // The document's tables are read only where the document's text is; inside pictures, objects and other
    // destinations they are skipped, as the plain-text scan skips those whole.
    if ((kw == K_fonttbl || kw == K_colortbl || kw == K_listtable || kw == K_listoverridetable) &&
        g.dest != Dest::Normal) {
        g.dest = Dest::Skip;
        return true;
    }
    switch (kw) {
    case K_fonttbl:
        g.dest = Dest::FontTable;
        m_fontEntry = -1;
        return true;
    case K_colortbl:
        g.dest = Dest::ColorTable;
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
        return true;
    case K_listtable:
        g.dest = Dest::ListTable;
        return true;
    case K_listoverridetable:
        g.dest = Dest::ListOverrideTable;
        return true;
    case K_listlevel:
        if (g.dest == Dest::ListTable && !m_lists.empty()) {
            g.dest = Dest::ListLevel;
            m_lists.back().levels.emplace_back();
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    case K_leveltext:
        if (g.dest == Dest::ListLevel) {
            g.dest = Dest::LevelText;
            m_levelText.clear();
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    case K_pn:
        if (g.dest == Dest::Normal && depth > 0) {
            g.dest = Dest::Pn;
            g.pnOwner = depth - 1;
            ParaState& owner = m_stack[size_t(g.pnOwner)].para;
            owner.pnKind = 0;
            owner.pnStyle = QTextListFormat::ListDisc;
            owner.pnLevel = 1;
            owner.pnFont = -1;
            owner.pnBefore.clear();
            owner.pnAfter.clear();
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    case K_pntxtb:
    case K_pntxta:
        if (g.dest == Dest::Pn && g.pnOwner >= 0) {
            g.dest = kw == K_pntxtb ? Dest::PnBefore : Dest::PnAfter;
            ParaState& owner = m_stack[size_t(g.pnOwner)].para;
            (kw == K_pntxtb ? owner.pnBefore : owner.pnAfter).clear();
        } else {
            g.dest = Dest::Skip;
        }
        return true;
    case K_pict:
        if (g.dest == Dest::Skip)
            return true;
        if (!m_wantsPictures) {
            if (m_captureDepth < 0 && (g.dest == Dest::Normal)) {
                StartCapture(g, fresh);
                g.dest = Dest::Skip;
            } else {
                g.dest = Dest::Skip;
            }
            return true;
        }
        if (g.dest == Dest::Normal) {
            StartCapture(g, fresh);
        } else if (g.dest != Dest::ObjectResult) {
            g.dest = Dest::Skip;
            return true;
        }
        g.dest = Dest::Pict;
        m_pict = Picture{};
        m_picw = m_pich = m_picwGoal = m_pichGoal = 0;
        m_hexNibble = -1;
        m_pictDepth = depth;
        return true;
    case K_object:
        if (g.dest != Dest::Normal) {
            g.dest = Dest::Skip;
            return true;
        }
        StartCapture(g, fresh);
        if (!m_wantsPictures) {
            g.dest = Dest::Skip;
            return true;
        }
        g.dest = Dest::Object;
        m_objectDepth = depth;
        m_objectHasResult = false;
        m_objectResult = Picture{};
        m_objW = m_objH = 0;
        return true;
    case K_result:
        if (g.dest == Dest::Object)
            g.dest = Dest::ObjectResult;
        return true;
    case K_upr:
        if (g.dest == Dest::Normal)
            g.dest = Dest::Upr;
        return true;
    case K_ud:
        if (g.dest == Dest::UprChild)
            g.dest = Dest::Normal;
        return true;
    case K_shppict:
    case K_field:
    case K_fldrslt:
        return true;
    case K_skipdest:
    case K_pntext:
    case K_listtext:
    case K_nonshppict:
    case K_fldinst:
    case K_levelnumbers:
    case K_listname:
        g.dest = Dest::Skip;
        return true;
    default:
        return false;
    }
}

void Parser::ControlWord(std::string_view word, bool hasParam, qint64 v)
{
    Group& g = m_stack.back();
    const KwValue found = Lookup(word);
    const Kw kw = found.kw;
    if (kw == K_bin) {
        if (!Range(hasParam ? v : 0, 0, m_limits.maxBinBytes, "bin"))
            return;
        if (m_skipFallback > 0)
            --m_skipFallback;
        m_binLeft = hasParam ? v : 0;
        g.fresh = false;
        return;
    }
    if (g.dest == Dest::Skip)
        return;
    if (m_skipFallback > 0) {
        --m_skipFallback;
        return;
    }
    const bool fresh = g.fresh;
    g.fresh = false;
    if (g.dest == Dest::UprChild) {
        g.dest = kw == K_ud ? Dest::Normal : Dest::Skip;
        return;
    }
    if (IsDestination(kw)) {
        EnterDestination(kw, fresh);
        return;
    }
    if (fresh && g.starred) {
        g.dest = Dest::Skip; // an unknown \* destination
        return;
    }
    const int p = int(v);

    // Words that work wherever text is collected. Pictures and objects take none of them, and report no broken
    // limit through them, as the plain-text scan skips those groups whole.
    const bool collectsText = g.dest == Dest::Normal || g.dest == Dest::LevelText || g.dest == Dest::PnBefore ||
                              g.dest == Dest::PnAfter || g.dest == Dest::FontTable;
    switch (collectsText ? kw : K_unknown) {
    case K_u:
        if (!hasParam || !Range(v, -32768, 0x10FFFF, "u"))
            return;
        AppendChar(char32_t(v < 0 ? v + 65536 : v));
        m_skipFallback = g.uc;
        return;
    case K_uc:
        if (Range(hasParam ? v : 1, 0, 255, "uc"))
            g.uc = hasParam ? p : 1;
        return;
    case K_char:
        AppendChar(char32_t(found.value));
        return;
    default:
        break;
    }

    const Word w{kw, found.value, hasParam, v, p, word};
    switch (g.dest) {
    case Dest::Normal:
        TextWord(w);
        return;
    case Dest::FontTable:
        FontTableWord(w);
        return;
    case Dest::ColorTable:
        ColorTableWord(w);
        return;
    case Dest::ListTable:
        ListTableWord(w);
        return;
    case Dest::ListLevel:
        ListLevelWord(w);
        return;
    case Dest::ListOverrideTable:
        ListOverrideWord(w);
        return;
    case Dest::Pn:
    case Dest::PnBefore:
    case Dest::PnAfter:
        NumberingWord(w);
        return;
    case Dest::Pict:
        PictureWord(w);
        return;
    case Dest::Object:
        ObjectWord(w);
        return;
    default:
        return;
    }
}

void Parser::FontTableWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    Group& g = m_stack.back();
    switch (kw) {
    case K_f:
        if (m_fontEntry >= 0 && !m_fontName.isEmpty())
            EndFontName();
        m_fontEntry = p;
        m_fontName.clear();
        m_fonts[p] = Font{QString(), -1, m_docCodePage};
        g.codePage = m_docCodePage;
        return;
    case K_ffamily:
        if (m_fontEntry >= 0)
            m_fonts[m_fontEntry].family = w.value;
        return;
    case K_fcharset:
        if (m_fontEntry >= 0) {
            const int cp = rtfcp::CodePageForCharset(p);
            m_fonts[m_fontEntry].codePage = cp ? cp : m_docCodePage;
            g.codePage = m_fonts[m_fontEntry].codePage;
        }
        return;
    case K_cpg:
        if (m_fontEntry >= 0 && (rtfcp::HighHalf(p) || rtfcp::IsDoubleByte(p))) {
            m_fonts[m_fontEntry].codePage = p;
            g.codePage = p;
        }
        return;
    default:
        return;
    }
}

void Parser::ColorTableWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    switch (kw) {
    case K_red:
        m_red = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    case K_green:
        m_green = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    case K_blue:
        m_blue = std::clamp(p, 0, 255);
        m_colorSet = true;
        return;
    default:
        return;
    }
}

void Parser::ListTableWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    if (kw == K_list)
        m_lists.emplace_back();
    else if (kw == K_listid && !m_lists.empty()) {
        m_lists.back().id = p;
        m_listById.insert(p, int(m_lists.size() - 1));
    }
}

void Parser::ListLevelWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    if (m_lists.empty() || m_lists.back().levels.empty())
        return;
    if (kw == K_levelnfc || kw == K_levelnfcn)
        m_lists.back().levels.back().nfc = p;
    else if (kw == K_f)
        m_lists.back().levels.back().font = p;
}

void Parser::ListOverrideWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    if (kw == K_listoverride)
        m_overrideListId = 0;
    else if (kw == K_listid)
        m_overrideListId = p;
    else if (kw == K_ls)
        m_overrides.insert(p, m_overrideListId);
}

void Parser::NumberingWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    Group& g = m_stack.back();
    if (g.pnOwner < 0)
        return;
    ParaState& owner = m_stack[size_t(g.pnOwner)].para;
    switch (kw) {
    case K_pnlvlblt:
        owner.pnKind = 1;
        owner.pnLevel = 1;
        return;
    case K_pnlvlbody:
        owner.pnKind = 2;
        owner.pnLevel = 1;
        return;
    case K_pnlvlcont:
        owner.pnKind = 0;
        return;
    case K_pnlvl:
        owner.pnKind = 2;
        owner.pnLevel = std::clamp(p, 1, 9);
        return;
    case K_pnstyle:
        owner.pnStyle = QTextListFormat::Style(w.value);
        return;
    case K_pnf:
        owner.pnFont = p;
        return;
    default:
        return;
    }
}

void Parser::PictureWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    switch (kw) {
    case K_pngblip:
        m_pict.kind = PictureKind::Png;
        return;
    case K_jpegblip:
        m_pict.kind = PictureKind::Jpeg;
        return;
    case K_otherblip:
        m_pict.kind = PictureKind::Other;
        m_pictMetafile = w.text != "dibitmap" && w.text != "wbitmap";
        return;
    case K_picw:
        m_picw = std::max(0, p);
        return;
    case K_pich:
        m_pich = std::max(0, p);
        return;
    case K_picwgoal:
        m_picwGoal = std::max(0, p);
        return;
    case K_pichgoal:
        m_pichGoal = std::max(0, p);
        return;
    case K_picscalex:
        m_pict.scaleX = std::clamp(p, 1, 10000);
        return;
    case K_picscaley:
        m_pict.scaleY = std::clamp(p, 1, 10000);
        return;
    default:
        return;
    }
}

void Parser::ObjectWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    if (kw == K_objw)
        m_objW = std::max(0, p);
    else if (kw == K_objh)
        m_objH = std::max(0, p);
}

void Parser::TextWord(const Word& w)
{
    const Kw kw = Kw(w.kw);
    const int p = w.p;
    Group& g = m_stack.back();
    const bool hasParam = w.hasParam;
    const qint64 v = w.v;
    CharState& ch = g.ch;
    ParaState& para = g.para;
    const bool on = !hasParam || p != 0;
    switch (kw) {
    case K_ansi:
        m_docCodePage = 1252;
        SetDocCodePage();
        return;
    case K_mac:
        m_docCodePage = 10000;
        SetDocCodePage();
        return;
    case K_pc:
        m_docCodePage = 437;
        SetDocCodePage();
        return;
    case K_pca:
        m_docCodePage = 850;
        SetDocCodePage();
        return;
    case K_ansicpg:
        if (hasParam && (rtfcp::HighHalf(p) || rtfcp::IsDoubleByte(p)))
            m_docCodePage = p;
        SetDocCodePage();
        return;
    case K_deff:
        m_deff = p;
        return;
    case K_plain:
        ch = CharState{};
        g.codePage = CodePageFor(ch.font);
        return;
    case K_f:
        ch.font = p;
        g.codePage = CodePageFor(p);
        return;
    case K_fs:
        if (Range(hasParam ? v : 24, 0, kMaxHalfPoints, "fs"))
            ch.halfPoints = hasParam && p > 0 ? p : 24;
        return;
    case K_b:
        ch.bold = on;
        return;
    case K_i:
        ch.italic = on;
        return;
    case K_strike:
    case K_striked:
        ch.strike = on;
        return;
    case K_v:
        ch.hidden = on;
        return;
    case K_caps:
        ch.caps = on ? 1 : (ch.caps == 1 ? 0 : ch.caps);
        return;
    case K_scaps:
        ch.caps = on ? 2 : (ch.caps == 2 ? 0 : ch.caps);
        return;
    case K_effect:
        ch.effects = on ? quint8(ch.effects | w.value) : quint8(ch.effects & ~w.value);
        return;
    case K_expnd:
        // Quarter points; \expndtw, written after it by most writers, says the same in twips.
        if (Range(v, -kMaxTwips, kMaxTwips, "expnd"))
            ch.expandTwips = p * 5;
        return;
    case K_expndtw:
        if (Range(v, -kMaxTwips, kMaxTwips, "expndtw"))
            ch.expandTwips = p;
        return;
    case K_underline:
        ch.underline = on ? quint8(w.value) : quint8(QTextCharFormat::NoUnderline);
        return;
    case K_ulnone:
        ch.underline = QTextCharFormat::NoUnderline;
        return;
    case K_cf:
        ch.fg = std::max(0, p);
        return;
    case K_cb:
    case K_highlight:
    case K_chcbpat:
        ch.bg = std::max(0, p);
        return;
    case K_super:
        ch.vertical = 1;
        return;
    case K_sub:
        ch.vertical = 2;
        return;
    case K_nosupersub:
        ch.vertical = 0;
        return;
    case K_up:
        ch.vertical = hasParam && p == 0 ? 0 : 1;
        return;
    case K_dn:
        ch.vertical = hasParam && p == 0 ? 0 : 2;
        return;
    case K_pard:
        para = ParaState{};
        m_table.EndBorder();
        return;
    case K_ql:
        para.align = 0;
        return;
    case K_qr:
        para.align = 1;
        return;
    case K_qc:
        para.align = 2;
        return;
    case K_qj:
    case K_qd:
        para.align = 3;
        return;
    case K_li:
    case K_lin:
        if (Range(v, -kMaxTwips, kMaxTwips, "li"))
            para.li = p;
        return;
    case K_ri:
    case K_rin:
        if (Range(v, -kMaxTwips, kMaxTwips, "ri"))
            para.ri = p;
        return;
    case K_fi:
        if (Range(v, -kMaxTwips, kMaxTwips, "fi"))
            para.fi = p;
        return;
    case K_sb:
        if (Range(v, -kMaxTwips, kMaxTwips, "sb"))
            para.sb = std::max(0, p);
        return;
    case K_sa:
        if (Range(v, -kMaxTwips, kMaxTwips, "sa"))
            para.sa = std::max(0, p);
        return;
    case K_sl:
        if (Range(v, -kMaxTwips, kMaxTwips, "sl"))
            para.sl = p;
        return;
    case K_slmult:
        para.slMult = on;
        return;
    case K_ls:
        para.ls = p;
        return;
    case K_ilvl:
        para.ilvl = std::clamp(p, 0, 8);
        return;
    case K_tabkind:
        para.nextTab.kind = quint8(w.value);
        return;
    case K_tableader:
        para.nextTab.leader = quint8(w.value);
        return;
    case K_tx:
        if (Range(v, 0, kMaxTwips, "tx") && para.tabs.size() < 64) {
            para.nextTab.twips = p;
            para.tabs.push_back(para.nextTab);
        }
        para.nextTab = TabStop{};
        return;
    case K_par:
        EndParagraph();
        return;
    case K_cell:
    case K_nestcell:
    case K_row:
    case K_nestrow:
        TableBreak(kw);
        return;
    case K_sect:
    case K_page:
    case K_column:
        if (m_paraHasContent || !m_run.isEmpty())
            EndParagraph();
        return;
    case K_line:
        AppendChar(0x2028);
        return;
    default:
        m_table.Word(w.text, hasParam, v, para.itap);
        return;
    }
}

void Parser::ControlSymbol(char c)
{
    Group& g = m_stack.back();
    if (g.dest == Dest::Skip)
        return;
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

void Parser::EndFontName()
{
    m_fonts[m_fontEntry].name = m_fontName.trimmed();
    m_fontName.clear();
    // Text in the body written before any \f uses \deff, whose code page is known only now.
    for (Group& g : m_stack) {
        if (g.dest == Dest::Normal)
            g.codePage = CodePageFor(g.ch.font);
    }
}

void Parser::SetDocCodePage()
{
    for (Group& g : m_stack)
        g.codePage = CodePageFor(g.ch.font);
}

int Parser::CodePageFor(int font) const
{
    const auto it = m_fonts.constFind(font < 0 ? m_deff : font);
    if (it == m_fonts.constEnd())
        return m_docCodePage;
    return it->codePage ? it->codePage : m_docCodePage;
}

const Font* Parser::FontAt(int number) const
{
    const auto it = m_fonts.constFind(number < 0 ? m_deff : number);
    if (it == m_fonts.constEnd()) {
        if (number >= 0)
            return FontAt(-1);
        return nullptr;
    }
    return &*it;
}

QColor Parser::ColorAt(int index) const
{
    if (index <= 0 || size_t(index) >= m_colors.size())
        return {};
    return m_colors[size_t(index)];
}

ListInfo Parser::ResolveList(const ParaState& para) const
{
    ListInfo info;
    if (para.ls > 0) {
        const int listId = m_overrides.value(para.ls, -1);
        if (const auto found = m_listById.constFind(listId); found != m_listById.constEnd()) {
            const ListDef& def = m_lists[size_t(*found)];
            info.valid = true;
            info.wordList = true;
            info.ls = para.ls;
            info.level = para.ilvl + 1;
            if (size_t(para.ilvl) < def.levels.size()) {
                const ListLevelDef& level = def.levels[size_t(para.ilvl)];
                if (level.nfc == 255) // no number: a paragraph of the list without a mark
                    return ListInfo{};
                info.style = StyleOfNfc(level.nfc);
                // \leveltext: a length, then text in which characters 0 to 8 stand for the level numbers.
                const QString text = level.text.isEmpty() ? QString() : level.text.mid(1, level.text.at(0).unicode());
                if (level.nfc == 23) {
                    info.style = text.isEmpty() ? QTextListFormat::ListDisc : StyleOfBullet(text.at(0));
                } else {
                    qsizetype first = -1, last = -1;
                    for (qsizetype i = 0; i < text.size(); ++i) {
                        if (text.at(i).unicode() < 9) {
                            if (first < 0)
                                first = i;
                            last = i;
                        }
                    }
                    if (first >= 0) {
                        info.prefix = text.left(first);
                        info.suffix = text.mid(last + 1);
                    }
                }
            } else {
                info.style = QTextListFormat::ListDisc;
            }
            return info;
        }
    }
    if (para.pnKind == 0)
        return info;
    info.valid = true;
    info.level = para.pnLevel;
    if (para.pnKind == 1) {
        info.style = para.pnBefore.isEmpty() ? QTextListFormat::ListDisc : StyleOfBullet(para.pnBefore.at(0));
    } else {
        info.style = para.pnStyle == QTextListFormat::ListDisc ? QTextListFormat::ListDecimal : para.pnStyle;
        info.prefix = para.pnBefore;
        info.suffix = para.pnAfter;
    }
    return info;
}

void Parser::ComputePictureSize()
{
    Picture& pict = m_pict;
    // Shown size: the goal size in twips, scaled; else the picture's own size in its units.
    auto shown = [&](int goal, int natural, int scale) -> qreal {
        qreal px = 0;
        if (goal > 0)
            px = goal / 15.0;
        else if (pict.kind == PictureKind::Other && natural > 0)
            px = m_pictMetafile ? natural * 96.0 / 2540.0 : natural;
        return std::min(px * scale / 100.0, kMaxShownPixels);
    };
    pict.width = shown(m_picwGoal, m_picw, pict.scaleX);
    pict.height = shown(m_pichGoal, m_pich, pict.scaleY);
}

void Parser::FinishPicture(QByteArrayView group)
{
    FlushRun();
    m_sink.PictureGroup(m_pict, group);
    m_paraHasContent = true;
}

void Parser::FinishObject(const QByteArray& group)
{
    FlushRun();
    const qreal w = std::min(m_objW / 15.0, kMaxShownPixels);
    const qreal h = std::min(m_objH / 15.0, kMaxShownPixels);
    m_sink.ObjectGroup(group, m_objectHasResult ? &m_objectResult : nullptr, w, h);
    m_paraHasContent = true;
}

bool IsDestinationWord(std::string_view word)
{
    return IsDestination(Lookup(word).kw);
}

} // namespace rtfparse
