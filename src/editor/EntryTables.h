#pragma once

#include <QPointF>
#include <QTextCursor>

class QTextTable;

// Tables in the entry: Insert > Table..., the context menu's row, column, merge and split commands, and moving from
// cell to cell with Tab. Each change is one undo step.

inline constexpr int kMaxTableRows = 50;
inline constexpr int kMaxTableColumns = 50;

// A table of rows x columns (1 to 50 each) at the cursor, in place of its selection: its columns share width
// (pixels) equally, every cell has a thin solid border, and the cells take the cursor's character format (the
// journal's font). In an empty paragraph after another the table takes its place. The cursor ends in the first
// cell. Nothing for sizes out of range.
QTextTable* InsertEntryTable(QTextCursor& cursor, int rows, int columns, qreal width);

enum class TableEdit
{
    InsertRowAbove,
    InsertRowBelow,
    InsertColumnLeft,
    InsertColumnRight,
    DeleteRow,
    DeleteColumn,
    DeleteTable,
    MergeCells, // the selected cells
    SplitCell,  // a merged cell back into its cells
};

// Whether the edit applies where the cursor is (in a table; merging needs a selection of several cells, splitting a
// merged cell).
bool CanEditTable(const QTextCursor& cursor, TableEdit edit);
// Does it; the cursor stays in the table, or after it once it is deleted. New cells take the formats of the cells
// beside them.
bool EditTable(QTextCursor& cursor, TableEdit edit);

// Tab and Shift+Tab: the cursor to the start of the next or previous cell; Tab in the last cell adds a row first.
// False (and nothing done) when the cursor is in no table, or going back from the first cell.
bool MoveToCell(QTextCursor& cursor, bool forward);

class QAbstractTextDocumentLayout;

// Column widths by dragging a boundary: the column whose right boundary lies within slop pixels of point (in the
// document's coordinates) on the row there, or -1; and a column's width set (every column then fixed, in pixels),
// as one undo step.
int TableColumnBoundaryAt(QTextTable& table, QAbstractTextDocumentLayout& layout, int position, QPointF point,
                          qreal slop);
qreal TableColumnWidth(QTextTable& table, QAbstractTextDocumentLayout& layout, int column);
void SetTableColumnWidth(QTextTable& table, QAbstractTextDocumentLayout& layout, int column, qreal width);
