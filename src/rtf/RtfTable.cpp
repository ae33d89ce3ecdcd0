/*
 * Turns the table words of RTF into row definitions, and those into one grid of columns. Word()
 * takes one control word at a time and holds the row so far, the properties of the next cell and a
 * pointer to the border that \brdr* words change; \cellx closes a cell and \trowd starts the row
 * afresh. LayOutTable() takes the definitions with the number of cells read in each row, and gives
 * each cell its column, its spans and the cell it is merged into. Order matters in both:
 * properties precede their \cellx, and vertical merges need the row above laid out first.
 */
#include "rtf/RtfTable.h"

#include <QTextFrameFormat>

#include <algorithm>

namespace rtfparse {
namespace {

// 44 inches at 1440 twips an inch; measures that go through Twips() are held to this on either
// side of zero.
constexpr qint64 kMaxTwips = 63360;
// Word processors offer 63 columns; more boundaries than this come from damage, and the cells then stand one a
// column, as they were read.
constexpr int kMaxColumns = 128;
// Cells past this count get no definition, though their content is still counted as read;
// LayOutTable() then makes each such cell 1440 twips wide.
constexpr size_t kMaxCellsInRow = 512;

// Clamps while the value still has 64 bits, so a parameter of 5000000000 ends at 63360 instead of
// being cut down to an unrelated int.
int Twips(qint64 v)
{
    return int(std::clamp<qint64>(v, -kMaxTwips, kMaxTwips));
}

bool Starts(std::string_view word, std::string_view prefix)
{
    return word.substr(0, prefix.size()) == prefix;
}

// A border style word: QTextFrameFormat::BorderStyle, unknown styles solid.
quint8 BorderStyleOf(std::string_view w)
{
    struct Named
    {
        std::string_view word;
        QTextFrameFormat::BorderStyle style;
    };
    static constexpr Named kStyles[] = {
        {"brdrnone", QTextFrameFormat::BorderStyle_None},         {"brdrnil", QTextFrameFormat::BorderStyle_None},
        {"brdrtbl", QTextFrameFormat::BorderStyle_None},          {"brdrdb", QTextFrameFormat::BorderStyle_Double},
        {"brdrdot", QTextFrameFormat::BorderStyle_Dotted},        {"brdrdash", QTextFrameFormat::BorderStyle_Dashed},
        {"brdrdashsm", QTextFrameFormat::BorderStyle_Dashed},     {"brdrdashd", QTextFrameFormat::BorderStyle_DotDash},
        {"brdrdashdd", QTextFrameFormat::BorderStyle_DotDotDash}, {"brdrengrave", QTextFrameFormat::BorderStyle_Groove},
        {"brdremboss", QTextFrameFormat::BorderStyle_Ridge},      {"brdrinset", QTextFrameFormat::BorderStyle_Inset},
        {"brdroutset", QTextFrameFormat::BorderStyle_Outset},
    };
    // Whole words are compared, so brdrdashd and brdrdashdd stay apart although one begins the
    // other.
    for (const Named& n : kStyles) {
        if (n.word == w)
            return quint8(n.style);
    }
    return quint8(QTextFrameFormat::BorderStyle_Solid);
}

// Maps the side letter of a border or padding word to its Side. A letter that names no side gives
// -1, which must be tested before it is used as an index.
int SideOf(char c)
{
    switch (c) {
    case 't':
        return kTop;
    case 'l':
        return kLeft;
    case 'b':
        return kBottom;
    case 'r':
        return kRight;
    case 'h':
        return kInsideH;
    case 'v':
        return kInsideV;
    default:
        return -1;
    }
}

} // namespace

// Rebuilds the word as RTF source: brdrw with 15 is appended as \brdrw15. No delimiter is needed,
// since the next kept word begins with a backslash.
void TableWords::Keep(QByteArray& kept, std::string_view word, bool hasParam, qint64 v)
{
    kept.append('\\');
    kept.append(word.data(), qsizetype(word.size()));
    if (hasParam)
        kept.append(QByteArray::number(v));
}

// The tests run from the particular to the general: the prefix tests for "cl" and "tr" at the end
// would swallow the modelled words if they came earlier. False leaves the word to the caller,
// which is also the answer for row and cell words until a first \trowd.
bool TableWords::Word(std::string_view w, bool hasParam, qint64 v, int& itap)
{
    if (w == "intbl") {
        // Raises the depth to 1 but leaves a deeper one alone, so \itap2\intbl stays at 2.
        itap = std::max(itap, 1);
        return true;
    }
    if (w == "itap") {
        itap = int(std::clamp<qint64>(hasParam ? v : 1, 0, 64));
        return true;
    }
    if (w == "trowd") {
        m_row = RowDef{};
        m_cell = CellDef{};
        // The pointer may aim into the row or cell just reset; left in place, later \brdr* words
        // would change a border the new row has not named.
        m_target = nullptr;
        m_inRow = true;
        m_rowOpen = true;
        std::fill(std::begin(m_padUnits), std::end(m_padUnits), 3);
        std::fill(std::begin(m_rowPadUnits), std::end(m_rowPadUnits), 3);
        return true;
    }
    // Border words: those of a paragraph (\brdrt, \box, ...) are not ours, nor the \brdr* words after them.
    if (w == "box" || w == "brdrt" || w == "brdrb" || w == "brdrl" || w == "brdrr" || w == "brdrbtw" ||
        w == "brdrbar") {
        m_target = nullptr;
        return false;
    }
    if (Starts(w, "brdr")) {
        if (!m_target)
            return false;
        // Row borders are both modelled for display and kept as words, cell borders are only
        // modelled.
        if (m_targetKept)
            Keep(m_row.kept, w, hasParam, v);
        // \brdrsp is consumed without changing the border. Whatever else begins with brdr is taken
        // as a style, so the last style word wins.
        if (w == "brdrw")
            m_target->width = std::clamp(int(std::clamp<qint64>(v, 0, 255)), 0, 255);
        else if (w == "brdrcf")
            m_target->color = int(std::clamp<qint64>(v, 0, 0xFFFF));
        else if (w != "brdrsp")
            m_target->style = BorderStyleOf(w);
        return true;
    }
    if (!m_inRow)
        return false;
    // Any further row or cell word ends the copying of border words; only the \trbrdr* branch
    // below turns it on again.
    m_targetKept = false;
    if (w == "irow" || w == "irowband" || w == "lastrow" || w == "ltrrow" || w == "rtlrow")
        return true;
    if (w == "trgaph") {
        m_row.gaph = std::max(0, Twips(v));
        return true;
    }
    if (w == "trleft") {
        m_row.left = Twips(v);
        return true;
    }
    if (w == "trql" || w == "trqr" || w == "trqc") {
        m_row.align = w == "trql" ? 0 : w == "trqr" ? 1 : 2;
        return true;
    }
    // Preferred widths say again what the boundaries say; they are written from the boundaries, never kept.
    if (Starts(w, "trwWidth") || Starts(w, "trftsWidth") || w == "clwWidth" || w == "clftsWidth" || w == "trautofit")
        return true;
    if (Starts(w, "trbrdr") && w.size() == 7) {
        const int side = SideOf(w[6]);
        if (side < 0)
            return false;
        m_row.borderSet[side] = true;
        m_row.border[side] = BorderDef{};
        m_target = &m_row.border[side];
        Keep(m_row.kept, w, hasParam, v);
        m_targetKept = true;
        return true;
    }
    if (Starts(w, "trpadd")) {
        // \trpaddl ... and \trpaddfl ...: the row's default cell padding; kept as written and shown.
        Keep(m_row.kept, w, hasParam, v);
        // An f before the side letter marks the unit word: \trpaddl108 is a value, \trpaddfl3 its
        // unit.
        const bool unit = w.size() == 8 && w[6] == 'f';
        const int side = w.size() == 7 ? SideOf(w[6]) : unit ? SideOf(w[7]) : -1;
        static constexpr int kPadSlot[] = {0, 1, 2, 3}; // t l b r as kTop kLeft kBottom kRight
        if (side >= 0 && side < 4) {
            if (unit)
                m_rowPadUnits[kPadSlot[side]] = int(v);
            else
                m_row.pad[kPadSlot[side]] = std::max(0, Twips(v));
        }
        return true;
    }
    if (Starts(w, "clbrdr") && w.size() == 7) {
        const int side = SideOf(w[6]);
        // A cell has four borders only; the inside sides would index past its arrays.
        if (side < 0 || side > kRight)
            return false;
        m_cell.borderSet[side] = true;
        m_cell.border[side] = BorderDef{};
        m_target = &m_cell.border[side];
        return true;
    }
    if (w == "clcbpat") {
        m_cell.shading = int(std::clamp<qint64>(v, 0, 0xFFFF));
        return true;
    }
    if (w == "clvmgf" || w == "clvmrg") {
        m_cell.vmerge = w == "clvmgf" ? 1 : 2;
        return true;
    }
    if (w == "clmgf" || w == "clmrg") {
        m_cell.hmerge = w == "clmgf" ? 1 : 2;
        return true;
    }
    if (w == "clvertalt" || w == "clvertalc" || w == "clvertalb") {
        m_cell.valign = w == "clvertalt" ? 0 : w == "clvertalc" ? 1 : 2;
        return true;
    }
    if (Starts(w, "clpad") && (w.size() == 6 || (w.size() == 7 && w[5] == 'f'))) {
        // Word and LibreOffice write \clpadl for the top padding and \clpadt for the left one: read as written.
        const bool unit = w.size() == 7;
        const char c = w.back();
        const int slot = c == 'l' ? 0 : c == 't' ? 1 : c == 'b' ? 2 : c == 'r' ? 3 : -1;
        if (slot < 0)
            return false;
        if (unit)
            m_padUnits[slot] = int(v);
        else
            m_cell.pad[slot] = std::max(0, Twips(v));
        return true;
    }
    if (w == "cellx") {
        m_cell.right = Twips(v);
        for (int i = 0; i < 4; ++i) {
            // Units are judged only here because a unit word may come before or after its value.
            // With \clpadl100\clpadfl0 the 100 goes back to -1, unset, and the row's or the
            // table's padding applies.
            if (m_padUnits[i] != 3)
                m_cell.pad[i] = -1;
            if (m_row.pad[i] >= 0 && m_rowPadUnits[i] != 3)
                m_row.pad[i] = -1;
        }
        if (m_row.cells.size() < kMaxCellsInRow)
            m_row.cells.push_back(std::move(m_cell));
        // Moving leaves the plain fields as they were, so without a fresh cell the next one would
        // inherit borders, shading and merge flags.
        m_cell = CellDef{};
        std::fill(std::begin(m_padUnits), std::end(m_padUnits), 3);
        m_target = nullptr;
        return true;
    }
    // Other row and cell words (\trrh, \trkeep, \trhdr, \clshdng, \cltxlrtb, \tblind, ...) are kept as written.
    if (Starts(w, "cl")) {
        Keep(m_cell.kept, w, hasParam, v);
        return true;
    }
    if (Starts(w, "tr") || Starts(w, "tbl")) {
        Keep(m_row.kept, w, hasParam, v);
        return true;
    }
    return false;
}

// Finds each cell's edges, then the sorted union of them, then columns and spans. Two rows
// starting at 0, one with cells ending at 1440 and 2880, the other with one ending at 2160, give
// boundaries 0, 1440, 2160, 2880: the first row's second cell takes columns 1 and 2, the other
// row's cell columns 0 and 1. cellCounts needs an entry for each row.
Grid LayOutTable(const std::vector<RowDef>& rows, const std::vector<int>& cellCounts)
{
    Grid grid;
    // Each cell's left and right boundary; a cell merged into the one before it (\clmrg) widens that one and
    // gives no boundary of its own.
    std::vector<std::pair<int, int>> edges;
    std::vector<int> hmaster;
    int widest = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const RowDef& def = rows[r];
        const int first = int(edges.size());
        grid.firstCell.push_back(first);
        int previous = def.left;
        widest = std::max(widest, cellCounts[r]);
        for (int i = 0; i < cellCounts[r]; ++i) {
            int right = size_t(i) < def.cells.size() ? def.cells[size_t(i)].right : previous + 1440;
            // A boundary that repeats or runs backwards would leave a cell without width; at least
            // one twip keeps the edges of a row strictly rising.
            right = std::max(right, previous + 1);
            const bool merged = i > 0 && size_t(i) < def.cells.size() && def.cells[size_t(i)].hmerge == 2;
            // A run of merged cells points to its first cell: if B and C are both merged to the
            // left after A, B takes A's index and C copies it from B.
            const int master = merged ? (hmaster.back() >= 0 ? hmaster.back() : int(edges.size()) - 1) : -1;
            if (master >= 0)
                edges[size_t(master)].second = right;
            edges.emplace_back(previous, right);
            hmaster.push_back(master);
            previous = right;
        }
    }
    grid.firstCell.push_back(int(edges.size()));
    for (size_t k = 0; k < edges.size(); ++k) {
        if (hmaster[k] >= 0)
            continue;
        grid.boundaries.push_back(edges[k].first);
        grid.boundaries.push_back(edges[k].second);
    }
    std::sort(grid.boundaries.begin(), grid.boundaries.end());
    grid.boundaries.erase(std::unique(grid.boundaries.begin(), grid.boundaries.end()), grid.boundaries.end());
    const bool byIndex = grid.Columns() > kMaxColumns;
    if (byIndex) {
        // One cell a column, the widths of the row with the most cells.
        grid.boundaries.clear();
        for (size_t r = 0; r < rows.size() && grid.boundaries.empty(); ++r) {
            // The first row with the most cells decides, its merged cells included, so the grid
            // gets as many columns as that row has cells.
            if (cellCounts[r] != widest)
                continue;
            int at = rows[r].left;
            grid.boundaries.push_back(at);
            for (int k = grid.firstCell[r]; k < grid.firstCell[r + 1]; ++k) {
                at = std::max(at + 1, size_t(k - grid.firstCell[r]) < rows[r].cells.size()
                                          ? rows[r].cells[size_t(k - grid.firstCell[r])].right
                                          : at + 1440);
                grid.boundaries.push_back(at);
            }
        }
    }
    // Without cells the list is empty and Columns() would be -1; this keeps at least one column.
    if (grid.boundaries.size() < 2)
        grid.boundaries = {0, 1440};

    grid.cells.resize(edges.size());
    const auto at = [&](int twips) {
        return int(std::lower_bound(grid.boundaries.begin(), grid.boundaries.end(), twips) - grid.boundaries.begin());
    };
    for (size_t r = 0; r < rows.size(); ++r) {
        const int first = grid.firstCell[r];
        const int end = grid.firstCell[r + 1];
        int index = 0; // the cell's column when one cell stands a column
        for (int k = first; k < end; ++k) {
            GridCell& cell = grid.cells[size_t(k)];
            cell.row = int(r);
            if (hmaster[size_t(k)] >= 0) {
                cell.master = hmaster[size_t(k)];
                // The master always has a lower index, so its column is already set.
                cell.column = grid.cells[size_t(cell.master)].column;
                continue;
            }
            if (byIndex) {
                cell.column = std::min(index++, grid.Columns() - 1);
            } else {
                cell.column = std::min(at(edges[size_t(k)].first), grid.Columns() - 1);
                cell.columnSpan = std::max(1, at(edges[size_t(k)].second) - cell.column);
            }
            const size_t i = size_t(k - first);
            if (i >= rows[r].cells.size() || rows[r].cells[i].vmerge != 2 || r == 0)
                continue;
            // Into the cell above that starts at the same column and is as wide.
            for (int a = grid.firstCell[r - 1]; a < first; ++a) {
                const GridCell& above = grid.cells[size_t(a)];
                if (above.column != cell.column || hmaster[size_t(a)] >= 0)
                    continue;
                // A cell above that is itself merged passes on its master, so a run grows one
                // cell: at row 2 a master in row 0 with rowSpan 2 satisfies 0 + 2 == 2 and its
                // span becomes 3. When the widths differ or the master does not reach down to this
                // row, the cell stays on its own.
                const int master = above.master >= 0 ? above.master : a;
                GridCell& m = grid.cells[size_t(master)];
                if (m.columnSpan != cell.columnSpan || m.row + m.rowSpan != int(r))
                    break;
                m.rowSpan = int(r) - m.row + 1;
                cell.master = master;
                break;
            }
        }
    }
    return grid;
}

} // namespace rtfparse
