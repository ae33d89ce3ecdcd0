#pragma once

// The control words the parser knows, as numbers of its own, and which of them open a destination. Only the
// parser's files include this.

#include <string_view>

namespace rtfparse {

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

// clang-format on

struct KwValue
{
    Kw kw = K_unknown;
    int value = 0;
};

// The keyword a control word is and its table value; K_unknown for a word the parser does not know.
KwValue Lookup(std::string_view word);

inline bool IsDestination(Kw kw)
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

} // namespace rtfparse
