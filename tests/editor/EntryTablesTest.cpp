// Tables in the entry view: Insert > Table..., typing from cell to cell with Tab, the context menu's edits, undo,
// and the table written as RTF and read back.

#include "editor/EntryTables.h"
#include "base/CommandIds.h"
#include "editor/CJournalView.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Answers the editor's dialog questions without opening a window. Table size comes from a field
// the test fills in; the picture size and paste questions get an empty optional.
class TableSizeDialogs : public CEditorDialogs
{
public:
    // Empty until a test sets it, so set it before running cmd::InsertTable. Width counts columns
    // and height counts rows.
    std::optional<QSize> size;
    std::optional<QSizeF> ChoosePictureSize(const QSizeF&, const QSizeF&) override { return std::nullopt; }
    std::optional<PasteKind> ChoosePasteKind(const QList<PasteKind>&) override { return std::nullopt; }
    std::optional<QSize> ChooseTableSize() override { return size; }
};

// Puts the whole document on one line for comparison: row and paragraph ends become "|", while
// cells in a row stay separated by tabs.
QString Plain(const QTextDocument& doc)
{
    return EntryPlainText(doc).replace(QStringLiteral("\r\n"), QStringLiteral("|"));
}

class EntryTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<CJournalView>(&text, prompts);
        dialogs = std::make_shared<TableSizeDialogs>();
        view->SetDialogs(dialogs);
        // The drag test scans the viewport pixel by pixel, so the view needs a definite width.
        view->resize(700, 400);
        view->show();
    }
    // Looks the table up from the view's cursor on each call, so it gives null once the cursor is
    // outside a table.
    QTextTable* Table() const { return view->textCursor().currentTable(); }

    // The view is built on this document and on prompts, so both are declared before it: members
    // are destroyed in reverse order, and the view goes first.
    QTextDocument text;
    ScriptedPrompts prompts;
    std::shared_ptr<TableSizeDialogs> dialogs;
    std::unique_ptr<CJournalView> view;
};

} // namespace

TEST_F(EntryTablesTest, InsertTypeWithTabAddARowAndUndo)
{
    dialogs->size = QSize(3, 2); // three columns, two rows
    QTest::keyClicks(view.get(), "Costs");
    QTest::keyClick(view.get(), Qt::Key_Return);
    view->ExecuteCommand(cmd::InsertTable);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->rows(), 2);
    EXPECT_EQ(Table()->columns(), 3);
    // Six words fill the 3 by 2 table, so the sixth Tab is pressed in the last cell.
    for (const char* word : {"day", "what", "cost", "Mon", "bread", "3"}) {
        QTest::keyClicks(view.get(), word);
        QTest::keyClick(view.get(), Qt::Key_Tab);
    }
    // Tab in the last cell added a row; Shift+Tab goes back; Ctrl+Tab types a tab in the cell.
    EXPECT_EQ(Table()->rows(), 3);
    QTest::keyClicks(view.get(), "Tue");
    QTest::keyClick(view.get(), Qt::Key_Backtab);
    QTest::keyClick(view.get(), Qt::Key_Tab, Qt::ControlModifier);
    // Shift+Tab went from the new row back to the cell holding "3" and left the cursor before it,
    // hence "bread", the cell separator, the typed tab, then "3". The last "|" ends the table's
    // last row, before the empty paragraph below it.
    EXPECT_EQ(Plain(text), QStringLiteral("Costs|day\twhat\tcost|Mon\tbread\t\t3|Tue\t\t|"));
    // Undo takes the typing back step by step, the added row with it.
    for (int i = 0; i < 3 && Table() && Table()->rows() == 3; ++i)
        view->ExecuteCommand(cmd::EditUndo);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->rows(), 2);

    // What is saved reads back as the same table.
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(back, WriteRtf(text)));
    EXPECT_EQ(Plain(back), Plain(text));
}

TEST_F(EntryTablesTest, RowColumnMergeSplitAndDelete)
{
    dialogs->size = QSize(2, 2);
    view->ExecuteCommand(cmd::InsertTable);
    QTextCursor c = view->textCursor();
    ASSERT_TRUE(c.currentTable());
    QTextTable* table = c.currentTable();
    // The cells take the editor's character format and a thin border.
    EXPECT_EQ(table->cellAt(1, 1).format().toTableCellFormat().topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);

    // A lone cursor selects no cells to merge, and its cell spans only one column and row, so
    // there is nothing to split.
    EXPECT_FALSE(CanEditTable(c, TableEdit::MergeCells));
    EXPECT_FALSE(CanEditTable(c, TableEdit::SplitCell));
    ASSERT_TRUE(EditTable(c, TableEdit::InsertRowBelow));
    ASSERT_TRUE(EditTable(c, TableEdit::InsertColumnRight));
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // Each column needs its own width entry, so inserting a column has to extend this list too.
    EXPECT_EQ(table->format().columnWidthConstraints().size(), 3);
    EXPECT_EQ(table->cellAt(2, 2).format().toTableCellFormat().topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);

    // Merge the first row's cells, then split them back.
    c = table->cellAt(0, 0).firstCursorPosition();
    // Keeping the anchor in the first cell while moving to the third makes a selection across
    // cells 0 to 2 of the row.
    c.setPosition(table->cellAt(0, 2).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    ASSERT_TRUE(CanEditTable(c, TableEdit::MergeCells));
    ASSERT_TRUE(EditTable(c, TableEdit::MergeCells));
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 3);
    c = table->cellAt(0, 0).firstCursorPosition();
    ASSERT_TRUE(EditTable(c, TableEdit::SplitCell));
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 1);
    // A single undo must bring back the merged cell, so the split has to be one undo step.
    text.undo();
    EXPECT_EQ(table->cellAt(0, 0).columnSpan(), 3);

    // Row 0 is merged again here, so the column is deleted through a spanning cell. The 3 by 3
    // table then shrinks to 2 by 2.
    c = table->cellAt(1, 1).firstCursorPosition();
    ASSERT_TRUE(EditTable(c, TableEdit::DeleteColumn));
    ASSERT_TRUE(EditTable(c, TableEdit::DeleteRow));
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    // The table pointer must not be used after this; the checks below go through the cursor and
    // the document.
    ASSERT_TRUE(EditTable(c, TableEdit::DeleteTable));
    EXPECT_EQ(c.currentTable(), nullptr);
    EXPECT_EQ(EntryPlainText(text), QString());
}

TEST(EntryTables, SizesOutOfRangeInsertNothing)
{
    QTextDocument doc;
    // Pairs are rows first, then columns, the reverse of QSize. Each has one bad side, zero or 51,
    // beside a valid 2.
    for (const auto& [rows, columns] : {std::pair{0, 2}, {2, 0}, {51, 2}, {2, 51}}) {
        QTextCursor c(&doc);
        EXPECT_EQ(InsertEntryTable(c, rows, columns, 600), nullptr) << rows << "x" << columns;
    }
    QTextCursor c(&doc);
    // The limits themselves are still accepted.
    EXPECT_NE(InsertEntryTable(c, kMaxTableRows, kMaxTableColumns, 600), nullptr);
}

TEST_F(EntryTablesTest, DraggingAColumnBoundaryWidensTheColumn)
{
    dialogs->size = QSize(2, 1);
    view->ExecuteCommand(cmd::InsertTable);
    QTextTable* table = Table();
    ASSERT_NE(table, nullptr);
    QAbstractTextDocumentLayout& layout = *text.documentLayout();
    const qreal before = TableColumnWidth(*table, layout, 0);
    // Takes the middle height of the first cell's text, so the scan below runs through the table's
    // row.
    const int y = int(layout.blockBoundingRect(table->cellAt(0, 0).firstCursorPosition().block()).center().y());
    int x = -1;
    for (int at = 0; at < view->viewport()->width() && x < 0; ++at) {
        // Boundary 0 is the one between the two columns. The same x and y serve as layout and
        // mouse coordinates, which works because the view isn't scrolled.
        if (TableColumnBoundaryAt(*table, layout, table->cellAt(0, 0).firstPosition(), QPointF(at, y), 1) == 0)
            x = at;
    }
    ASSERT_GE(x, 0);
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(x, y));
    QTest::mouseMove(viewport, QPoint(x + 50, y));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(x + 50, y));
    EXPECT_NEAR(TableColumnWidth(*table, layout, 0), before + 50, 0.5);
    // One undo restores the old width, so the whole drag must count as one step.
    text.undo();
    EXPECT_NEAR(TableColumnWidth(*table, layout, 0), before, 0.5);
}
