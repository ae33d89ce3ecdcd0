// The parser's destinations: entering them, the font and list tables, \pn numbering and the lists they make.

#include "rtf/RtfParser.h"

#include "rtf/CodePages.h"
#include "rtf/RtfKeywords.h"

#include <algorithm>

namespace rtfparse {
namespace {

// Sets a group's destination from its opening word, then reads the words of the font table, list
// tables and \pn groups. A destination in a place where it does not belong becomes Skip. Font and
// list data go into tables kept for the whole document, while \pn data goes into the paragraph
// state of the group around it. Words act on the entry begun last, so \f must precede a font's
// charset and \list its levels. CodePageFor, FontAt and ResolveList read the results back.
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
    // Some codes appear twice, plain and with 0xF000 added: 'o' (0x6F) and 0xF06F, 0x00A7 and
    // 0xF0A7.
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

} // namespace

// Expects g to be the innermost group. A running capture is left alone, so a picture within a
// captured object does not move the start. When the word did not open its group, the range begins
// at the word itself, and m_capturePrefix records that it has no opening brace of its own.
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

// True means the word was dealt with as a destination, even where it changes nothing, such as
// \result outside an object; false leaves the word to the caller.
bool Parser::EnterDestination(int kwValue, bool fresh)
{
    const Kw kw = Kw(kwValue);
    Group& g = m_stack.back();
    switch (kw) {
    case K_fonttbl:
    case K_colortbl:
    case K_listtable:
    case K_listoverridetable:
    case K_listlevel:
    case K_leveltext:
        EnterTable(kw);
        return true;
    case K_pn:
    case K_pntxtb:
    case K_pntxta:
        EnterNumbering(kw);
        return true;
    case K_pict:
        EnterPicture(fresh);
        return true;
    case K_object:
        EnterObject(fresh);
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
    // These leave the destination as it is, so their content is read as part of the text around
    // them. \nonshppict is skipped below because it repeats the \shppict picture in another form.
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

void Parser::EnterTable(int kwValue)
{
    const Kw kw = Kw(kwValue);
    Group& g = m_stack.back();
    // The document's tables are read only where the document's text is; inside pictures, objects and other
    // destinations they are skipped, as the plain-text scan skips those whole.
    if ((kw == K_fonttbl || kw == K_colortbl || kw == K_listtable || kw == K_listoverridetable) &&
        g.dest != Dest::Normal) {
        g.dest = Dest::Skip;
        return;
    }
    switch (kw) {
    case K_fonttbl:
        g.dest = Dest::FontTable;
        // Until the first \f there is no entry, and TextTarget drops any name text.
        m_fontEntry = -1;
        return;
    case K_colortbl:
        g.dest = Dest::ColorTable;
        // A later color table replaces the earlier one instead of adding to it.
        m_colors.clear();
        m_red = m_green = m_blue = 0;
        m_colorSet = false;
        return;
    case K_listtable:
        g.dest = Dest::ListTable;
        return;
    case K_listoverridetable:
        g.dest = Dest::ListOverrideTable;
        return;
    case K_listlevel:
        // Levels are added in the order they appear, and ResolveList uses \ilvl as the index into
        // them.
        if (g.dest == Dest::ListTable && !m_lists.empty()) {
            g.dest = Dest::ListLevel;
            m_lists.back().levels.emplace_back();
        } else {
            g.dest = Dest::Skip;
        }
        return;
    case K_leveltext:
        if (g.dest == Dest::ListLevel) {
            g.dest = Dest::LevelText;
            m_levelText.clear();
        } else {
            g.dest = Dest::Skip;
        }
        return;
    default:
        return;
    }
}

// The settings are written to the group around the \pn, since the paragraph's text follows after
// the \pn group has closed. pnOwner is that group's index in m_stack, which stays right while
// deeper groups are pushed.
void Parser::EnterNumbering(int kwValue)
{
    const Kw kw = Kw(kwValue);
    Group& g = m_stack.back();
    const int depth = int(m_stack.size()) - 1;
    switch (kw) {
    case K_pn:
        // The outermost group has no group around it to own the settings, hence depth > 0.
        if (g.dest == Dest::Normal && depth > 0) {
            g.dest = Dest::Pn;
            g.pnOwner = depth - 1;
            ParaState& owner = m_stack[size_t(g.pnOwner)].para;
            // Clears what an earlier \pn left. Kind 0 means no list, so a \pn without a level word
            // gives no mark.
            owner.pnKind = 0;
            owner.pnStyle = QTextListFormat::ListDisc;
            owner.pnLevel = 1;
            owner.pnFont = -1;
            owner.pnBefore.clear();
            owner.pnAfter.clear();
        } else {
            g.dest = Dest::Skip;
        }
        return;
    case K_pntxtb:
    case K_pntxta:
        if (g.dest == Dest::Pn && g.pnOwner >= 0) {
            g.dest = kw == K_pntxtb ? Dest::PnBefore : Dest::PnAfter;
            ParaState& owner = m_stack[size_t(g.pnOwner)].para;
            (kw == K_pntxtb ? owner.pnBefore : owner.pnAfter).clear();
        } else {
            g.dest = Dest::Skip;
        }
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
        // A name not closed by ';' is stored here before the next entry starts, or it would be
        // lost.
        if (m_fontEntry >= 0 && !m_fontName.isEmpty())
            EndFontName();
        m_fontEntry = p;
        m_fontName.clear();
        m_fonts[p] = Font{QString(), -1, m_docCodePage};
        // The group's code page follows the entry's, because the font's name is decoded with it.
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
        // A page with neither a high-half table nor double-byte support is ignored, and the one
        // from \fcharset stays.
        if (m_fontEntry >= 0 && (rtfcp::HighHalf(p) || rtfcp::IsDoubleByte(p))) {
            m_fonts[m_fontEntry].codePage = p;
            g.codePage = p;
        }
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
        // Maps the id to a position in m_lists, which stays valid as the vector grows. For a
        // repeated id the later list wins.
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

// The words must come in the order \listoverride, \listid, \ls, as \ls stores the id seen so far.
// For example, \listid5 then \ls2 stores 2 -> 5, which ResolveList follows to the list with id 5.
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
        // Out-of-range levels are pulled in: 0 becomes 1 and 12 becomes 9.
        owner.pnLevel = std::clamp(p, 1, 9);
        return;
    case K_pnstyle:
        // The keyword table's value is cast as it is, so for \pnstyle words it must be a
        // QTextListFormat::Style.
        owner.pnStyle = QTextListFormat::Style(w.value);
        return;
    case K_pnf:
        owner.pnFont = p;
        return;
    default:
        return;
    }
}

// Needs m_fontEntry >= 0; with -1 the operator[] would add a font under that number.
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

// Expects m_docCodePage to be set already, since CodePageFor falls back on it. Groups whose font
// names its own page keep that page.
void Parser::SetDocCodePage()
{
    for (Group& g : m_stack)
        g.codePage = CodePageFor(g.ch.font);
}

// A negative number means the \deff font. A font missing from the table gets the document's code
// page, not that of \deff.
int Parser::CodePageFor(int font) const
{
    const auto it = m_fonts.constFind(font < 0 ? m_deff : font);
    if (it == m_fonts.constEnd())
        return m_docCodePage;
    return it->codePage ? it->codePage : m_docCodePage;
}

// Unlike CodePageFor, an unknown number falls back to the \deff font. The retry passes -1, so it
// happens once at most and ends in nullptr if \deff is missing too. The pointer leads into
// m_fonts, so use it before the table changes.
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

// \ls is tried first, through the override to the list; if either lookup fails, the \pn settings
// decide. An info that is not valid means a paragraph outside any list.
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
            // A negative ilvl turns into a huge size_t and so also takes the branch for a missing
            // level.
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
                    // Text before the first level number is the prefix, text after the last the
                    // suffix. "(", 0, ")" gives "(" and ")"; 0, ".", 1, "." gives an empty prefix
                    // and ".", and the dot between the numbers is dropped.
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
        // Disc is what EnterNumbering sets at the start, so here it means that no \pnstyle word
        // came, and the numbers are decimal.
        info.style = para.pnStyle == QTextListFormat::ListDisc ? QTextListFormat::ListDecimal : para.pnStyle;
        info.prefix = para.pnBefore;
        info.suffix = para.pnAfter;
    }
    return info;
}

} // namespace rtfparse
