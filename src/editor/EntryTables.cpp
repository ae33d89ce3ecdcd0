/*
 * Inserts tables into a text document, changes their rows, columns and merged cells, steps the
 * cursor through their cells, and reads and sets column widths. Edits go through a cursor:
 * CanEditTable decides whether one applies, and EditTable asks it again before it opens an edit
 * block, changes the grid and copies formats from the neighbouring row or column. Qt answers for
 * each grid place under a merged cell with that same cell, so the loops compare a cell's own row
 * and column with the place asked for. For a boundary drag, TableColumnBoundaryAt names the
 * column, TableColumnWidth gives its present width and SetTableColumnWidth stores the new one with
 * the widths of all the others.
 */
#include "editor/EntryTables.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextTable>

#include <algorithm>

namespace {

// A cell's format without its spans, for the cells an edit adds beside it.
QTextCharFormat CopyableFormat(const QTextTableCell& cell)
{
    // Spans and object index belong to the source cell's place in its table, not to its look.
    // Copied along, they would make a new single cell claim a merge it does not have.
    QTextCharFormat f = cell.format();
    f.clearProperty(QTextFormat::TableCellRowSpan);
    f.clearProperty(QTextFormat::TableCellColumnSpan);
    f.clearProperty(QTextFormat::ObjectIndex);
    return f;
}

// The cells of rows [first, first + count) take the formats of row `from`, column by column.
void FormatRowsLike(QTextTable& table, int first, int count, int from)
{
    for (int c = 0; c < table.columns(); ++c) {
        const QTextCharFormat f = CopyableFormat(table.cellAt(from, c));
        for (int r = first; r < first + count; ++r) {
            QTextTableCell cell = table.cellAt(r, c);
            // A cell merged across the new row answers here with the row it starts in. Writing the
            // span-free format to it would undo its merge, so it is left alone.
            if (cell.row() == r && cell.column() == c)
                cell.setFormat(f);
        }
    }
}

void FormatColumnLike(QTextTable& table, int column, int from)
{
    for (int r = 0; r < table.rows(); ++r) {
        QTextTableCell cell = table.cellAt(r, column);
        if (cell.row() == r && cell.column() == column)
            cell.setFormat(CopyableFormat(table.cellAt(r, from)));
    }
}

} // namespace

QTextTable* InsertEntryTable(QTextCursor& cursor, int rows, int columns, qreal width)
{
    // Checked before anything changes, so a refusal leaves the selection and its text in place.
    if (rows < 1 || rows > kMaxTableRows || columns < 1 || columns > kMaxTableColumns)
        return nullptr;
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    // Read before the paragraph may be deleted below: that moves the cursor into the previous
    // paragraph, whose format can differ.
    const QTextCharFormat text = cursor.charFormat();
    // A block's length counts its separator, so 1 means a paragraph without text.
    if (cursor.atBlockStart() && cursor.block().length() == 1) {
        // In an empty paragraph the table takes the paragraph's place, as one read from RTF does.
        const QTextBlock previous = cursor.block().previous();
        // The first paragraph has nothing to join. One whose predecessor lies in another frame,
        // such as the last cell of a table just above, also stays, since the deletion would cross
        // the frame's edge.
        if (previous.isValid() && QTextCursor(previous).currentFrame() == cursor.currentFrame())
            cursor.deletePreviousChar();
    }
    QTextTableFormat tf;
    // The lines and the padding come from the cell formats below; collapsing makes neighbouring
    // cells share one line.
    tf.setBorder(0);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(0);
    // 640 pixels over 4 columns give 160 each. 300 over 50 would give 6, so each gets 16 and the
    // table grows to 800, wider than asked.
    const qreal each = std::max<qreal>(width / columns, 16);
    tf.setColumnWidthConstraints(QList<QTextLength>(columns, QTextLength(QTextLength::FixedLength, each)));
    QTextTable* table = cursor.insertTable(rows, columns, tf);
    QTextTableCellFormat cell;
    // The text format goes in first, so the border and padding set after it win over any it
    // carries.
    cell.merge(text);
    const QBrush black(Qt::black);
    cell.setBorder(1);
    cell.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    cell.setBorderBrush(black);
    cell.setPadding(4);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            table->cellAt(r, c).setFormat(cell);
    }
    cursor.endEditBlock();
    cursor = table->cellAt(0, 0).firstCursorPosition();
    return table;
}

bool CanEditTable(const QTextCursor& cursor, TableEdit edit)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    switch (edit) {
    case TableEdit::MergeCells: {
        if (!cursor.hasComplexSelection())
            return false;
        int row = 0, rows = 0, column = 0, columns = 0;
        cursor.selectedTableCells(&row, &rows, &column, &columns);
        // Two cells side by side give 1 x 2 = 2 and can be merged; a selection within one cell
        // gives 1 and cannot.
        return rows * columns > 1;
    }
    case TableEdit::SplitCell: {
        const QTextTableCell cell = table->cellAt(cursor);
        return cell.rowSpan() > 1 || cell.columnSpan() > 1;
    }
    default:
        return true;
    }
}

bool EditTable(QTextCursor& cursor, TableEdit edit)
{
    if (!CanEditTable(cursor, edit))
        return false;
    QTextTable* table = cursor.currentTable();
    // Taken before the grid changes. For a merged cell, row and column are its top left place, so
    // inserting above or to the left clears the whole merge.
    const QTextTableCell cell = table->cellAt(cursor);
    const int row = cell.row();
    const int column = cell.column();
    cursor.beginEditBlock();
    switch (edit) {
    case TableEdit::InsertRowAbove:
        table->insertRows(row, 1);
        // The insertion pushed the cursor's old row down to row + 1, which is now the one to copy
        // from.
        FormatRowsLike(*table, row, 1, row + 1);
        break;
    case TableEdit::InsertRowBelow: {
        // Steps past the whole merge: a cell in row 2 spanning 3 rows puts the new row at 5,
        // formatted like row 4.
        const int at = row + cell.rowSpan();
        table->insertRows(at, 1);
        FormatRowsLike(*table, at, 1, at - 1);
        break;
    }
    case TableEdit::InsertColumnLeft:
        table->insertColumns(column, 1);
        FormatColumnLike(*table, column, column + 1);
        break;
    case TableEdit::InsertColumnRight: {
        const int at = column + cell.columnSpan();
        table->insertColumns(at, 1);
        FormatColumnLike(*table, at, at - 1);
        break;
    }
    case TableEdit::DeleteRow:
        if (table->rows() == 1) {
            // Removing the last remaining row removes the table itself.
            table->removeRows(0, 1);
            break;
        }
        // A merged cell takes along every row it spans: starting in row 2 with a span of 3, rows 2
        // to 4 go.
        table->removeRows(row, cell.rowSpan());
        break;
    case TableEdit::DeleteColumn:
        table->removeColumns(column, std::min(cell.columnSpan(), table->columns()));
        break;
    case TableEdit::DeleteTable:
        // With all its rows the table object goes too, so nothing after the switch may use table
        // or cell.
        table->removeRows(0, table->rows());
        break;
    case TableEdit::MergeCells:
        table->mergeCells(cursor);
        break;
    case TableEdit::SplitCell:
        // A size of 1 x 1 turns each grid place of the merge into a cell of its own.
        table->splitCell(row, column, 1, 1);
        break;
    }
    cursor.endEditBlock();
    cursor.clearSelection();
    return true;
}

bool MoveToCell(QTextCursor& cursor, bool forward)
{
    QTextTable* table = cursor.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(cursor);
    int r = cell.row();
    int c = cell.column();
    // True where a cell begins, false on places a merge covers from the left or from above;
    // stopping there would put the cursor back into a cell already visited.
    const auto startsHere = [table](int row, int column) {
        const QTextTableCell at = table->cellAt(row, column);
        return at.row() == row && at.column() == column;
    };
    if (forward) {
        // Starts behind the span: from column 1 with a span of 2 the search goes on at column 3.
        c += cell.columnSpan();
        for (;; ++c) {
            if (c >= table->columns()) {
                c = 0;
                ++r;
            }
            if (r >= table->rows()) {
                // Row and formats share one edit block, so a single undo takes back both.
                cursor.beginEditBlock();
                table->appendRows(1);
                FormatRowsLike(*table, table->rows() - 1, 1, table->rows() - 2);
                cursor.endEditBlock();
                r = table->rows() - 1;
                c = 0;
                break;
            }
            if (startsHere(r, c))
                break;
        }
    } else {
        for (;;) {
            if (--c < 0) {
                // Leaves before the cursor is assigned, so going back from the first cell changes
                // nothing.
                if (--r < 0)
                    return false;
                c = table->columns() - 1;
            }
            if (startsHere(r, c))
                break;
        }
    }
    cursor = table->cellAt(r, c).firstCursorPosition();
    return true;
}

namespace {

// The left and right edge of a cell as laid out: its first paragraph's box widened by the cell's padding.
std::pair<qreal, qreal> CellEdges(QTextTable& table, QAbstractTextDocumentLayout& layout, const QTextTableCell& cell)
{
    // The layout reports boxes of paragraphs, not of cells, so the padding is added back: a box
    // from 104 to 196 with padding 4 gives edges 100 and 200.
    const QRectF box = layout.blockBoundingRect(cell.firstCursorPosition().block());
    const QTextTableCellFormat f = cell.format().toTableCellFormat();
    const qreal padding = table.format().cellPadding();
    // Padding set on the cell overrides the table's, as in tables from InsertEntryTable, with 4 on
    // the cells and 0 on the table.
    const qreal left = f.hasProperty(QTextFormat::TableCellLeftPadding) ? f.leftPadding() : padding;
    const qreal right = f.hasProperty(QTextFormat::TableCellRightPadding) ? f.rightPadding() : padding;
    return {box.left() - left, box.right() + right};
}

} // namespace

int TableColumnBoundaryAt(QTextTable& table, QAbstractTextDocumentLayout& layout, int position, QPointF point,
                          qreal slop)
{
    const QTextTableCell under = table.cellAt(position);
    if (!under.isValid())
        return -1;
    const int row = under.row();
    for (int c = 0; c < table.columns();) {
        const QTextTableCell cell = table.cellAt(row, c);
        // A merged cell's right edge belongs to the last column it covers: starting at 1 with a
        // span of 2 it answers for column 2, and the walk goes on at 3. The minimum of 1 keeps the
        // loop moving.
        const int last = c + std::max(1, cell.columnSpan()) - 1;
        if (std::abs(CellEdges(table, layout, cell).second - point.x()) <= slop)
            return last;
        c = last + 1;
    }
    return -1;
}

qreal TableColumnWidth(QTextTable& table, QAbstractTextDocumentLayout& layout, int column)
{
    // A stored fixed width is exact and needs no layout; percentages and missing entries are
    // measured instead.
    const QList<QTextLength> widths = table.format().columnWidthConstraints();
    if (column < widths.size() && widths[column].type() == QTextLength::FixedLength)
        return widths[column].rawValue();
    for (int r = 0; r < table.rows(); ++r) {
        const QTextTableCell cell = table.cellAt(r, column);
        // A cell spanning several columns cannot tell the width of one, so the first row with a
        // cell in this column alone is measured.
        if (cell.column() == column && cell.columnSpan() == 1) {
            const auto [left, right] = CellEdges(table, layout, cell);
            return right - left;
        }
    }
    // Reached when no row has a cell standing in this column alone.
    return 48;
}

void SetTableColumnWidth(QTextTable& table, QAbstractTextDocumentLayout& layout, int column, qreal width)
{
    // The widths are all collected before the format changes, so measured columns keep what the
    // present layout shows. With three columns of 100, setting column 1 to 10 stores 100, 16, 100.
    QList<QTextLength> widths;
    for (int c = 0; c < table.columns(); ++c)
        widths << QTextLength(QTextLength::FixedLength,
                              c == column ? std::max<qreal>(width, 16) : TableColumnWidth(table, layout, c));
    QTextTableFormat f = table.format();
    f.setColumnWidthConstraints(widths);
    QTextCursor cursor(table.document());
    cursor.beginEditBlock();
    table.setFormat(f);
    cursor.endEditBlock();
}
