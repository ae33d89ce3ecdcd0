#pragma once

// Tables in RTF: the row and cell definitions the parser collects (\trowd ... \cellx), the grid they give (the
// sorted union of every row's cell boundaries), the cells' content as the sinks collect it until the table ends,
// and the properties a QTextTable keeps for the writer. Internal to src/rtf.

#include <QByteArray>
#include <QString>
#include <QTextFormat>

#include <string_view>
#include <vector>

namespace rtfparse {

// One border: style as QTextFrameFormat::BorderStyle (None: no border), width in twips, colour table index.
struct BorderDef
{
    quint8 style = 0;
    int width = 0;
    int color = 0;
    bool operator==(const BorderDef&) const = default;
};

// Sides in the order \clbrdrt \clbrdrl \clbrdrb \clbrdrr; a row adds inside horizontal and vertical.
enum Side : quint8
{
    kTop,
    kLeft,
    kBottom,
    kRight,
    kInsideH,
    kInsideV
};

struct CellDef
{
    int right = 0;     // \cellx, twips
    quint8 vmerge = 0; // 1 \clvmgf, 2 \clvmrg
    quint8 hmerge = 0; // 1 \clmgf, 2 \clmrg
    quint8 valign = 0; // 0 top, 1 centre, 2 bottom
    int shading = 0;   // \clcbpat colour index, 0 none
    bool borderSet[4] = {};
    BorderDef border[4];
    int pad[4] = {-1, -1, -1, -1}; // top, left, bottom, right in twips; -1 unset
    QByteArray kept;               // words of the cell we do not model, as written
};

struct RowDef
{
    int gaph = 0;     // \trgaph: half the space between cells
    int left = 0;     // \trleft
    quint8 align = 0; // 0 left, 1 right, 2 centre
    bool borderSet[6] = {};
    BorderDef border[6];
    int pad[4] = {-1, -1, -1, -1}; // \trpadd* defaults for the cells, twips
    QByteArray kept;               // row words we do not model (\trrh, \trbrdr*, \trpadd*, ...), as written
    std::vector<CellDef> cells;
};

// The table words of the document's text. The row being defined stays until the next \trowd, as RTF has it.
class TableWords
{
public:
    // True when word is a table word (consumed here). itap receives the paragraph's table depth for \intbl and
    // \itap, and is left alone otherwise.
    bool Word(std::string_view word, bool hasParam, qint64 v, int& itap);
    const RowDef& Row() const { return m_row; }
    // From \trowd to \row: paragraphs belong to the table even without \intbl.
    bool RowOpen() const { return m_rowOpen; }
    void EndRow() { m_rowOpen = false; }
    // A paragraph's own border words (\brdrt, \box, ...) take the \brdr* words that follow.
    void EndBorder() { m_target = nullptr; }

private:
    BorderDef* Target(bool& set, BorderDef& border);
    void Keep(QByteArray& kept, std::string_view word, bool hasParam, qint64 v);

    RowDef m_row;
    CellDef m_cell; // the next cell's properties, until its \cellx
    BorderDef* m_target = nullptr;
    bool m_rowOpen = false;
    bool m_inRow = false;             // from \trowd: row and cell words we do not model are kept
    bool m_targetKept = false;        // the border is the row's: its words are kept too
    int m_padUnits[4] = {3, 3, 3, 3}; // \clpadf*: 3 twips, 0 ignore
    int m_rowPadUnits[4] = {3, 3, 3, 3};
};

// Where each collected cell stands in the grid.
struct GridCell
{
    int row = 0;
    int column = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    int master = -1; // another cell (index into the row-major list) this one is merged into, -1 for none
};

struct Grid
{
    std::vector<int> boundaries; // twips, columns + 1 of them
    std::vector<GridCell> cells; // row-major, as collected
    std::vector<int> firstCell;  // index of each row's first cell in cells; rows + 1 of them
    int Columns() const { return int(boundaries.size()) - 1; }
};

// rows: each row's definition; cellCounts: the cells read in each row (which may differ from the definition).
Grid LayOutTable(const std::vector<RowDef>& rows, const std::vector<int>& cellCounts);

} // namespace rtfparse

namespace rtfobj {

// What a QTextTable keeps for the writer: the table's \trgaph and \trleft (twips), each row's words we do not
// model (on the first cell that starts in the row) and each cell's.
inline constexpr int kTableGaphProperty = QTextFormat::UserProperty + 0x7160;
inline constexpr int kTableLeftProperty = QTextFormat::UserProperty + 0x7161;
inline constexpr int kRowKeptProperty = QTextFormat::UserProperty + 0x7162;
inline constexpr int kCellKeptProperty = QTextFormat::UserProperty + 0x7163;

} // namespace rtfobj
