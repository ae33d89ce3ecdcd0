/*
 * Turns an RTF control word into a Kw code and a small value that refines it, so that many words
 * can share one code. Two constant tables feed a single hash map, built on the first call to
 * Lookup and only read afterwards. Words whose groups carry no entry text all map to K_skipdest,
 * and a word in neither table gives a default KwValue. Supporting another word as a variant of an
 * existing code takes just a table row here.
 */
#include "rtf/RtfKeywords.h"

#include <QFont>
#include <QTextCharFormat>
#include <QTextListFormat>

#include <unordered_map>

namespace rtfparse {
namespace {

// One row of the keyword table. Rows that leave value out get 0, so a code whose value matters
// must not rely on 0 meaning "not given".
struct KwName
{
    // A view of a string literal, which lives as long as the program. The map's keys point at the
    // same characters, so a name built at run time would not do here.
    std::string_view name;
    Kw kw;
    // K_underline: a QTextCharFormat::UnderlineStyle; K_char: the character; K_ffamily: a QFont::StyleHint or
    // -1; K_pnstyle: a QTextListFormat::Style
    int value = 0;
};

// clang-format off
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

// Words are stored without the backslash and without any number that follows, and in exact case.
// Font families with no matching hint use -1 because 0 is itself a hint, QFont::SansSerif. The
// K_effect values 1, 2, 4 and 8 are separate bits, so several effects can be held in one number,
// while the K_tabkind and K_tableader values are plain alternatives counted from 1. Every K_char
// value is below 0x10000 and so fits one UTF-16 unit. Underlines Qt has no style for share the
// nearest one: uldb and ulth both become SingleUnderline.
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

} // namespace

// The word must be the bare name, as in the tables: "ulthdash" gives K_underline with
// DashUnderline, but "fs24" is not found, because the number is not part of the name. The result
// is returned by value and word is not kept, so it may point into a temporary buffer.
KwValue Lookup(std::string_view word)
{
    // A static local is initialised once, even when several threads make the first call together.
    // Later calls cost one hash lookup and build no std::string, since the key is a view.
    static const std::unordered_map<std::string_view, KwValue> map = [] {
        std::unordered_map<std::string_view, KwValue> m;
        // emplace leaves an existing entry alone, so order decides: the keywords go in first, and
        // a word listed in both tables would keep its keyword meaning and not be skipped. For the
        // same reason a name repeated within kKeywords would keep its first row, and a repeat
        // within kSkipped changes nothing.
        for (const KwName& k : kKeywords)
            m.emplace(k.name, KwValue{k.kw, k.value});
        for (std::string_view s : kSkipped)
            m.emplace(s, KwValue{K_skipdest, 0});
        return m;
    }();
    const auto it = map.find(word);
    // An unknown word is no error here: the caller gets a default-constructed KwValue and has to
    // tell it from a real match by its contents.
    return it == map.end() ? KwValue{} : it->second;
}

} // namespace rtfparse
