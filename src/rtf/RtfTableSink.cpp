/*
 * Holds back the content of table cells while other text passes straight on to the Flow* methods.
 * The first content of a paragraph decides through InCell() where the paragraph goes, and the end
 * of the paragraph or cell clears that decision. Events gather in m_cell, finished cells and rows
 * in m_table, until text outside the table or the end of input makes FinishTable() pass it all to
 * Table(). A collected table becomes plain text in TablePlainText() or a QTextTable in
 * InsertTable(); both rely on LayOutTable() numbering its grid cells as the cells were collected.
 */
#include "rtf/RtfTableSink.h"

#include <QTextCursor>
#include <QTextTable>

#include <algorithm>

namespace rtfparse {

// A cell without text still carries its end mark, so an empty list is not the test: only text,
// pictures and objects count. Merged cells that fail it add no separator to their master.
bool HasContent(const CellEvents& events)
{
    for (const CellEvent& e : events) {
        if (e.kind != CellEvent::Paragraph && e.kind != CellEvent::CellEnd)
            return true;
    }
    return false;
}

// Asks the parser once a paragraph and holds the answer until m_routed is cleared. For a paragraph
// outside, the table collected so far is finished first, so that it is passed on before the text
// that follows it.
bool TableSink::InCell()
{
    if (!m_routed) {
        m_routed = true;
        m_inCell = m_parser->InTable();
        if (!m_inCell && (!m_table.cells.empty() || m_rowCells > 0))
            FinishTable();
    }
    return m_inCell;
}

CellEvents& TableSink::Current()
{
    return m_cell;
}

// Writes the tabs owed for nested cells that ended since the last content. It reads m_inCell, so
// InCell() has to run first. Nested cells a and b give a, tab, b: the first tab waits for b, and
// the one after b is dropped if the paragraph or outer cell ends first.
void TableSink::PendingTabs(const CharState& state)
{
    if (m_nestTabs == 0)
        return;
    const QString tabs(m_nestTabs, u'\t');
    m_nestTabs = 0;
    if (m_inCell)
        m_cell.push_back(CellEvent{CellEvent::Text, tabs, state, {}, {}, {}, 0, 0});
    else
        FlowText(tabs, state);
}

void TableSink::Text(const QString& text, const CharState& state)
{
    const bool inCell = InCell();
    PendingTabs(state);
    m_lastParEnd = false;
    if (inCell)
        m_cell.push_back(CellEvent{CellEvent::Text, text, state, {}, {}, {}, 0, 0});
    else
        FlowText(text, state);
}

void TableSink::ParagraphEnd(const ParaState& para, const CharState& mark)
{
    if (InCell()) {
        // The paragraph state is copied, because the event is replayed only once the table has
        // ended and the parser has moved on.
        m_cell.push_back(CellEvent{CellEvent::Paragraph, {}, mark, std::make_shared<ParaState>(para), {}, {}, 0, 0});
        m_lastParEnd = false;
    } else {
        FlowParagraphEnd(para, mark);
        // Remembered for End(): later content or a table clears it, so it survives only when the
        // input closes with this paragraph end.
        m_lastParEnd = true;
    }
    m_routed = false;
    m_nestTabs = 0;
}

void TableSink::PictureGroup(const rtfparse::Picture& picture, QByteArrayView group)
{
    const bool inCell = InCell();
    PendingTabs(CharState{});
    m_lastParEnd = false;
    // A QByteArrayView owns nothing, so a cell takes its own copy of the bytes as well as of the
    // picture.
    if (inCell)
        m_cell.push_back(CellEvent{
            CellEvent::Picture, {}, {}, {}, std::make_shared<rtfparse::Picture>(picture), group.toByteArray(), 0, 0});
    else
        FlowPicture(picture, group);
}

void TableSink::ObjectGroup(const QByteArray& group, const rtfparse::Picture* result, qreal width, qreal height)
{
    const bool inCell = InCell();
    PendingTabs(CharState{});
    m_lastParEnd = false;
    if (inCell)
        m_cell.push_back(CellEvent{CellEvent::Object,
                                   {},
                                   {},
                                   {},
                                   result ? std::make_shared<rtfparse::Picture>(*result) : nullptr,
                                   group,
                                   width,
                                   height});
    else
        FlowObject(group, result, width, height);
}

void TableSink::ObjectChar()
{
    const bool inCell = InCell();
    PendingTabs(CharState{});
    m_lastParEnd = false;
    if (inCell)
        m_cell.push_back(CellEvent{CellEvent::ObjectChar, {}, {}, {}, {}, {}, 0, 0});
    else
        FlowObjectChar();
}

void TableSink::CellEnd(const ParaState& para, const CharState& mark)
{
    if (m_routed && !m_inCell) {
        // The cell's text went on as a paragraph outside a table (no \intbl, no row): it stays one.
        FlowParagraphEnd(para, mark);
        m_lastParEnd = true;
    } else {
        if (!m_routed && m_table.cells.empty() && m_rowCells == 0)
            m_inCell = true;
        // A cell that ends without content was never routed and lands here too, so empty cells
        // keep their place in the row.
        m_cell.push_back(CellEvent{CellEvent::CellEnd, {}, mark, std::make_shared<ParaState>(para), {}, {}, 0, 0});
        m_table.cells.push_back(std::move(m_cell));
        // A moved-from vector has unspecified content; clear() makes sure that the next cell
        // starts empty.
        m_cell.clear();
        ++m_rowCells;
        m_lastParEnd = false;
    }
    m_routed = false;
    m_nestTabs = 0;
}

void TableSink::NestedCellEnd()
{
    ++m_nestTabs;
}

void TableSink::RowEnd(const RowDef& row)
{
    // Skipping a row without cells keeps every entry of cellCounts at 1 or more, and a repeated
    // row end adds nothing.
    if (m_rowCells == 0)
        return;
    m_table.rows.push_back(row);
    m_table.cellCounts.push_back(m_rowCells);
    m_rowCells = 0;
}

void TableSink::FinishTable()
{
    if (!m_cell.empty()) {
        // A cell the input left open.
        m_cell.push_back(
            CellEvent{CellEvent::CellEnd, {}, m_cell.back().ch, std::make_shared<ParaState>(), {}, {}, 0, 0});
        m_table.cells.push_back(std::move(m_cell));
        m_cell.clear();
        ++m_rowCells;
    }
    // Cells left without a row end take the row definition the parser holds at this moment.
    if (m_rowCells > 0)
        RowEnd(m_parser->TableRow());
    CollectedTable table;
    // m_table is emptied before Table() runs, so the next table starts from nothing.
    std::swap(table, m_table);
    m_inCell = false;
    m_lastParEnd = false;
    // Where there is a cell, RowEnd() has stored a row, which InsertTable() needs for
    // rows.front().
    if (!table.cells.empty())
        Table(std::move(table));
}

// An open table goes out before FlowEnd(). FinishTable() clears m_lastParEnd, so an empty last
// paragraph right after a table is not reported as the one a final \par leaves.
void TableSink::End(const ParaState& para, const CharState& mark, bool lastParaEmpty)
{
    if (!m_cell.empty() || !m_table.cells.empty() || m_rowCells > 0)
        FinishTable();
    FlowEnd(para, mark, lastParaEmpty && m_lastParEnd);
}

namespace {

// Paragraphs inside a cell are joined by a space and the cell's end mark adds nothing; hidden
// text, pictures and objects are left out.
void AppendCellText(QString& out, const CellEvents& events)
{
    for (const CellEvent& e : events) {
        if (e.kind == CellEvent::Paragraph) {
            out.append(u' ');
        } else if (e.kind == CellEvent::Text && !e.ch.hidden) {
            for (const QChar c : e.text) {
                if (c == QChar::LineSeparator)
                    out.append(QLatin1String("\r\n"));
                else
                    out.append(c);
            }
        }
    }
}

} // namespace

// Gives one line a row with a tab between grid columns, whether or not a cell starts there. In a
// grid of 3 columns, a row of a and b with b two columns wide gives a, tab, b, tab.
QString TablePlainText(const CollectedTable& table)
{
    const Grid grid = LayOutTable(table.rows, table.cellCounts);
    std::vector<std::vector<int>> merged(table.cells.size());
    for (size_t k = 0; k < grid.cells.size(); ++k) {
        if (grid.cells[k].master >= 0 && HasContent(table.cells[k]))
            merged[size_t(grid.cells[k].master)].push_back(int(k));
    }
    QString out;
    std::vector<int> startAt(size_t(grid.Columns()));
    for (size_t r = 0; r + 1 < grid.firstCell.size(); ++r) {
        std::fill(startAt.begin(), startAt.end(), -1);
        for (int k = grid.firstCell[r]; k < grid.firstCell[r + 1]; ++k) {
            if (grid.cells[size_t(k)].master < 0)
                startAt[size_t(grid.cells[size_t(k)].column)] = k;
        }
        for (size_t c = 0; c < startAt.size(); ++c) {
            if (c > 0)
                out.append(u'\t');
            const int k = startAt[c];
            if (k < 0)
                continue;
            AppendCellText(out, table.cells[size_t(k)]);
            for (const int j : merged[size_t(k)]) {
                out.append(u' ');
                AppendCellText(out, table.cells[size_t(j)]);
            }
        }
        out.append(QLatin1String("\r\n"));
    }
    return out;
}

namespace {

// Twips become pixels through division by 15: an inch of 1440 twips gives 96. The table draws no
// border itself, since ApplyCellFormat() sets borders cell by cell.
QTextTableFormat TableFormatOf(const RowDef& first, const Grid& grid)
{
    QTextTableFormat f;
    QList<QTextLength> widths;
    for (size_t i = 0; i + 1 < grid.boundaries.size(); ++i)
        widths << QTextLength(QTextLength::FixedLength, (grid.boundaries[i + 1] - grid.boundaries[i]) / 15.0);
    f.setColumnWidthConstraints(widths);
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    f.setAlignment(kAlign[std::min<int>(first.align, 2)]);
    f.setBorder(0);
    f.setBorderCollapse(true);
    f.setCellSpacing(0);
    f.setCellPadding(first.gaph / 15.0);
    // Only a positive left edge becomes a margin; the property below keeps the signed value, so
    // -108 still reaches the writer.
    if (grid.boundaries.front() > 0)
        f.setLeftMargin(grid.boundaries.front() / 15.0);
    f.setProperty(rtfobj::kTableGaphProperty, first.gaph);
    f.setProperty(rtfobj::kTableLeftProperty, grid.boundaries.front());
    return f;
}

// The cell's borders (its own, else the row's on that side), shading, alignment and padding.
void ApplyCellFormat(QTextTableCellFormat& f, const RowDef& row, const CellDef* def, const Parser& parser,
                     const bool edge[4])
{
    // Indexed by side: away from the table's edge, top and bottom use the row's horizontal inside
    // border, left and right its vertical one.
    static constexpr Side kInside[] = {kInsideH, kInsideV, kInsideH, kInsideV};
    for (int side = 0; side < 4; ++side) {
        BorderDef b;
        // A border the cell names wins even when its style is none, so a cell can switch off the
        // one its row would give.
        if (def && def->borderSet[side])
            b = def->border[side];
        else if (const int s = edge[side] ? side : kInside[side]; row.borderSet[s])
            b = row.border[s];
        if (b.style == QTextFrameFormat::BorderStyle_None)
            continue;
        // A double border's \brdrw is each of its lines: the border is three times as wide.
        const qreal width = b.width / 15.0 * (b.style == QTextFrameFormat::BorderStyle_Double ? 3 : 1);
        const QColor color = parser.ColorAt(b.color);
        const QBrush brush(color.isValid() ? color : QColor(Qt::black));
        const auto style = QTextFrameFormat::BorderStyle(b.style);
        switch (side) {
        case kTop:
            f.setTopBorder(width);
            f.setTopBorderStyle(style);
            f.setTopBorderBrush(brush);
            break;
        case kLeft:
            f.setLeftBorder(width);
            f.setLeftBorderStyle(style);
            f.setLeftBorderBrush(brush);
            break;
        case kBottom:
            f.setBottomBorder(width);
            f.setBottomBorderStyle(style);
            f.setBottomBorderBrush(brush);
            break;
        default:
            f.setRightBorder(width);
            f.setRightBorderStyle(style);
            f.setRightBorderBrush(brush);
            break;
        }
    }
    // Padding the RTF sets, the cell's own or the row's; else the table's, from \trgaph.
    for (int i = 0; i < 4; ++i) {
        // Only negative values count as unset, so a cell's padding of 0 overrides a row's 108;
        // with the cell at -1 the row's 108 gives 7.2 pixels.
        const int twips = def && def->pad[i] >= 0 ? def->pad[i] : row.pad[i];
        if (twips < 0)
            continue;
        const qreal px = twips / 15.0;
        switch (i) {
        case 0:
            f.setTopPadding(px);
            break;
        case 1:
            f.setLeftPadding(px);
            break;
        case 2:
            f.setBottomPadding(px);
            break;
        default:
            f.setRightPadding(px);
            break;
        }
    }
    // A cell beyond the row's definition gets the row's borders and padding and nothing more.
    if (!def)
        return;
    if (const QColor shading = parser.ColorAt(def->shading); def->shading > 0 && shading.isValid())
        f.setBackground(shading);
    if (def->valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (def->valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignBottom);
    if (!def->kept.isEmpty())
        f.setProperty(rtfobj::kCellKeptProperty, def->kept);
}

} // namespace

void InsertTable(QTextCursor& cursor, const CollectedTable& table, const Parser& parser,
                 const std::function<void(const CellEvents&)>& fill)
{
    const Grid grid = LayOutTable(table.rows, table.cellCounts);
    const int rows = int(table.rows.size());
    const int columns = grid.Columns();
    if (cursor.atBlockStart() && cursor.block().length() == 1) {
        // The paragraph mark before the table ended the paragraph before it; the empty one it began gives way.
        const QTextBlock previous = cursor.block().previous();
        // The block before may belong to another frame, such as a table's last cell, and must not
        // be joined with this one.
        if (previous.isValid() && QTextCursor(previous).currentFrame() == cursor.currentFrame())
            cursor.deletePreviousChar();
    }
    QTextTable* t = cursor.insertTable(rows, columns, TableFormatOf(table.rows.front(), grid));
    const size_t n = grid.cells.size();
    // Positions are read while the cells are still empty; -1 marks a merged cell, which is not
    // filled in its own place.
    std::vector<int> position(n, -1);
    std::vector<std::vector<int>> merged(n);
    for (size_t k = 0; k < n; ++k) {
        const GridCell& g = grid.cells[k];
        if (g.master >= 0) {
            if (HasContent(table.cells[k]))
                merged[size_t(g.master)].push_back(int(k));
            continue;
        }
        position[k] = t->cellAt(g.row, g.column).firstPosition();
    }
    // From the last cell to the first: what is put in a cell moves none of the cells before it.
    for (size_t k = n; k-- > 0;) {
        if (position[k] < 0)
            continue;
        // fill is given no position: it has to write at this cursor and leave it after what it
        // wrote, because insertBlock() below continues from there.
        cursor.setPosition(position[k]);
        fill(table.cells[k]);
        for (const int j : merged[k]) {
            cursor.insertBlock();
            fill(table.cells[size_t(j)]);
        }
    }
    for (size_t k = 0; k < n; ++k) {
        const GridCell& g = grid.cells[k];
        // The slots joined here were left empty by the loop above, so merging only enlarges the
        // master.
        if (g.master < 0 && (g.rowSpan > 1 || g.columnSpan > 1))
            t->mergeCells(g.row, g.column, g.rowSpan, g.columnSpan);
    }
    int keptRow = -1;
    for (size_t k = 0; k < n; ++k) {
        const GridCell& g = grid.cells[k];
        if (g.master >= 0)
            continue;
        const RowDef& row = table.rows[size_t(g.row)];
        // Cells were collected in row order, so the offset within the row is also the index of the
        // \cellx definition.
        const size_t index = k - size_t(grid.firstCell[size_t(g.row)]);
        const CellDef* def = index < row.cells.size() ? &row.cells[index] : nullptr;
        QTextTableCell cell = t->cellAt(g.row, g.column);
        QTextTableCellFormat f = cell.format().toTableCellFormat();
        // Needs the merged spans: in a table of 3 rows, a cell at row 1 spanning 2 gives 1 + 2 ==
        // 3, touches the bottom edge and falls back to the row's bottom border, not the inside
        // one.
        const bool edge[4] = {g.row == 0, g.column == 0, g.row + cell.rowSpan() == rows,
                              g.column + cell.columnSpan() == columns};
        ApplyCellFormat(f, row, def, parser, edge);
        // The first unmerged cell of a row carries the row's words; a row whose cells are all
        // merged into others stores none.
        if (keptRow != g.row) {
            keptRow = g.row;
            if (!row.kept.isEmpty())
                f.setProperty(rtfobj::kRowKeptProperty, row.kept);
        }
        cell.setFormat(f);
    }
    // lastPosition() is still inside the table; one further, the cursor stands in the text after
    // it.
    cursor.setPosition(t->lastPosition() + 1);
}

} // namespace rtfparse
