/*
 * Checks the scrolling list of search results, then the dialog around it, by sending keys and
 * mouse events and reading back which record stands on which row. The tests make a result table of
 * a given length, show a list with a known number of rows and compare its rows with an expected
 * run of record numbers. Rows and records count from 1, and a row without a record gives 0. The
 * dialog's fixture builds on the list's and shares its folder and its table counter.
 */
#include "dates/DateText.h"
#include "locate/CSearchResultList.h"
#include "locate/CSearchResultsDlg.h"
#include "locate/LocateTestJournal.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DataListTest : public ::testing::Test
{
protected:
    // A list over a result table of count rows with room for rows rows below its header.
    std::unique_ptr<CSearchResultList> List(int count, int rows = 20)
    {
        // The counter gives each table a file of its own, so a test can make several lists.
        const QString path = dir.filePath(QStringLiteral("QRS}{%1.dbf").arg(++tables));
        EXPECT_TRUE(locatetest::MakeResultTable(path, count));
        auto list = std::make_unique<CSearchResultList>();
        list->SetPath(path);
        list->AttachTable();
        list->resize(500, 300);
        list->show();
        // Comes after show, because the row count is set from the difference between the list's
        // real height and its viewport's.
        SetRows(*list, rows);
        return list;
    }
    static void SetRows(CDataList& list, int rows)
    {
        // The part of the widget's height that is not viewport. Added to the wanted height, it
        // leaves the viewport room for the header, the rows and half a row more; the half row is
        // too small to count. With a row height of 16, 20 rows need 21 * 16 + 8 = 344 pixels of
        // viewport.
        const int chrome = list.height() - list.viewport()->height();
        list.resize(list.width(), chrome + (rows + 1) * list.RowHeight() + list.RowHeight() / 2);
    }
    static void Key(QWidget& w, Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(&w, key);
    }
    // The position runs from 0 at the first record to 100 at the end, whatever the length of the
    // table.
    static int Thumb(CDataList& list) { return list.verticalScrollBar()->value(); }
    // The records on rows 1 to n of the list.
    static std::vector<std::uint32_t> Records(const CDataList& list)
    {
        std::vector<std::uint32_t> records;
        for (int i = 1; i <= list.VisibleRows(); ++i)
            records.push_back(list.RowRecord(i));
        return records;
    }
    // The expected counterpart of Records: the numbers from one record to another, filled up with
    // 0 for the empty rows. Run(1, 3) is 1, 2, 3 and seventeen zeros; Run(1, 0) is zeros only.
    static std::vector<std::uint32_t> Run(std::uint32_t from, std::uint32_t to, int rows = 20)
    {
        std::vector<std::uint32_t> records;
        for (std::uint32_t r = from; r <= to; ++r)
            records.push_back(r);
        records.resize(std::size_t(rows), 0);
        return records;
    }

    QTemporaryDir dir;
    int tables = 0;
};

TEST_F(DataListTest, ThreeResultsInTwentyRows)
{
    auto list = List(3);
    ASSERT_EQ(list->VisibleRows(), 20);
    EXPECT_EQ(Records(*list), Run(1, 3));
    EXPECT_EQ(list->CellText(2, 1), "Jan 2, 2000 (Sun)");
    // The entry's text comes padded with blanks to 80 characters, so the other tests trim it
    // before comparing.
    EXPECT_EQ(list->CellText(2, 2), QStringLiteral("Entry 2").leftJustified(80));
    EXPECT_EQ(list->CellText(4, 2), QString());
    // Five steps with three records: the highlight stops at the last record and does not enter the
    // empty rows.
    Key(*list, Qt::Key_Down, 5);
    EXPECT_EQ(list->CurrentRow(), 3);
    // A page down does nothing while the last row is empty, since the end of the table is already
    // in view.
    Key(*list, Qt::Key_PageDown);
    EXPECT_EQ(Records(*list), Run(1, 3));
    EXPECT_EQ(list->CurrentRow(), 3);
    Key(*list, Qt::Key_Home);
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_EQ(Thumb(*list), 0);
    Key(*list, Qt::Key_End);
    EXPECT_EQ(list->CurrentRow(), 3);
    EXPECT_EQ(Records(*list), Run(1, 3));
    // The thumb follows the highlighted record here: it goes to the end although no row has
    // scrolled.
    EXPECT_EQ(Thumb(*list), 100);
}

// The DATE column holds the longest date of its format in the list's font, in a large font too: none is cut.
TEST_F(DataListTest, TheDateColumnHoldsTheLongestDate)
{
    for (const int points : {9, 24}) {
        const std::unique_ptr<CSearchResultList> list = List(3);
        QFont font = list->font();
        font.setPointSize(points);
        list->setFont(font);
        list->resize(list->width() + 1, list->height()); // lays the columns out again
        QString longest;
        // The 22nd to the 28th are seven days in a row, so each month is tried with every weekday,
        // and always with a day of two digits.
        for (int month = 1; month <= 12; ++month)
            for (int day = 22; day <= 28; ++day) {
                QString text;
                FormatDisplayDate(text, JournalDate(2001, month, day), kSearchResultDisplayFormat);
                if (QFontMetrics(font).horizontalAdvance(text) > QFontMetrics(font).horizontalAdvance(longest))
                    longest = text;
            }
        const std::vector<int>& edges = list->ColumnEdges();
        ASSERT_GE(edges.size(), 2u);
        // Four pixels of the column are left out of the count; what remains has to hold the
        // longest date.
        EXPECT_GE(edges[1] - edges[0] - 4, QFontMetrics(font).horizontalAdvance(longest))
            << points << " " << longest.toStdString();
    }
}

TEST_F(DataListTest, LineMovesScrollByOneRecordAtTheEdges)
{
    auto list = List(50);
    // 19 steps from row 1 reach row 20 without scrolling. The next one keeps the highlight there
    // and moves the records up by one, to 2 to 21.
    Key(*list, Qt::Key_Down, 19);
    EXPECT_EQ(list->CurrentRow(), 20);
    Key(*list, Qt::Key_Down);
    EXPECT_EQ(list->CurrentRow(), 20);
    EXPECT_EQ(Records(*list), Run(2, 21));
    EXPECT_EQ(list->CellText(1, 2).trimmed(), "Entry 2");
    EXPECT_EQ(list->CellText(20, 2).trimmed(), "Entry 21");
    // Moving back up is the mirror image: 19 steps cross the rows, and only the one after them
    // scrolls. Numbers and texts are both compared, so a row showing another record's text would
    // be noticed.
    Key(*list, Qt::Key_Up, 19);
    EXPECT_EQ(list->CurrentRow(), 1);
    Key(*list, Qt::Key_Up);
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_EQ(Records(*list), Run(1, 20));
    EXPECT_EQ(list->CellText(1, 2).trimmed(), "Entry 1");
    EXPECT_EQ(list->CellText(20, 2).trimmed(), "Entry 20");
    Key(*list, Qt::Key_Up); // already at the first record
    EXPECT_EQ(Records(*list), Run(1, 20));
}

TEST_F(DataListTest, PagesAndTheLastRecordAloneOnRowOne)
{
    auto list = List(40);
    // A page down puts the record of the last row plus one on top while there is one: 21 to 40
    // here. From there the last record itself goes to row 1, alone.
    Key(*list, Qt::Key_PageDown);
    EXPECT_EQ(Records(*list), Run(21, 40));
    EXPECT_EQ(list->CurrentRow(), 1);
    Key(*list, Qt::Key_PageDown); // the last row holds the last record
    EXPECT_EQ(Records(*list), Run(40, 40));
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_EQ(Thumb(*list), 100);
    Key(*list, Qt::Key_PageDown); // the last row is empty: nothing happens
    EXPECT_EQ(Records(*list), Run(40, 40));
    // A page up goes back by 20 records: from 40 to 20, and then from 20 to the first record,
    // since 0 would be too far.
    Key(*list, Qt::Key_PageUp);
    EXPECT_EQ(Records(*list), Run(20, 39));
    Key(*list, Qt::Key_PageUp);
    EXPECT_EQ(Records(*list), Run(1, 20));
    Key(*list, Qt::Key_End);
    // The End key fills the page, unlike paging down, which leaves record 40 alone.
    EXPECT_EQ(Records(*list), Run(21, 40));
    EXPECT_EQ(list->CurrentRow(), 20);
}

TEST_F(DataListTest, ThumbAtTheEndsAndInTheMiddleAfterADrag)
{
    auto list = List(1000);
    EXPECT_EQ(Thumb(*list), 0);
    Key(*list, Qt::Key_End);
    EXPECT_EQ(Thumb(*list), 100);
    QScrollBar* bar = list->verticalScrollBar();
    // Pressing, moving and releasing the slider in code stands for a drag with the mouse.
    bar->setSliderDown(true);
    bar->setSliderPosition(50);
    bar->setSliderDown(false);
    EXPECT_EQ(list->CurrentRow(), 1);
    // Half of 1000 records is about 500; the wide limits leave the exact rounding open.
    EXPECT_GT(list->RowRecord(1), 400u);
    EXPECT_LT(list->RowRecord(1), 600u);
    // The page after a drag is filled without gaps.
    EXPECT_EQ(list->RowRecord(20), list->RowRecord(1) + 19);
    EXPECT_GE(Thumb(*list), 40);
    EXPECT_LE(Thumb(*list), 60);

    // Resizing always goes back to the first result.
    SetRows(*list, 10);
    EXPECT_EQ(list->VisibleRows(), 10);
    EXPECT_EQ(Records(*list), Run(1, 10, 10));
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_EQ(Thumb(*list), 0);
}

TEST_F(DataListTest, HoldingTheButtonAboveTheRowsScrollsToTheFirstRecord)
{
    auto list = List(30);
    Key(*list, Qt::Key_End);
    ASSERT_EQ(list->RowRecord(1), 11u);
    // Half the header's height is a point above the first row. Holding the button there scrolls up
    // by itself.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(50, list->HeaderHeight() / 2));
    EXPECT_EQ(list->RowRecord(1), 10u); // one record at once
    // Nine more records, from 10 to 1, have to follow while the button stays down, with no further
    // mouse event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->RowRecord(1) == 1u; }, 5000));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(50, list->HeaderHeight() / 2));
    EXPECT_EQ(Records(*list), Run(1, 20));

    // A click on a row highlights it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(50, list->RowHeight() * 5 + 2));
    // The header takes the first row height, so row 5 starts at five row heights; the click lies 2
    // pixels inside it.
    EXPECT_EQ(list->CurrentRow(), 5);
}

TEST_F(DataListTest, AnEmptyTableShowsTheHeaderAndIgnoresEveryMove)
{
    auto list = List(0);
    EXPECT_TRUE(list->IsEmpty());
    EXPECT_EQ(list->ColumnCount(), 2);
    Key(*list, Qt::Key_Down, 3);
    Key(*list, Qt::Key_End);
    // The highlight stays on row 1 even though no record is there.
    EXPECT_EQ(list->CurrentRow(), 1);
    EXPECT_EQ(Records(*list), Run(1, 0));
}

class SearchResultsDlgTest : public DataListTest
{
protected:
    std::unique_ptr<CSearchResultsDlg> Dialog(int count)
    {
        const QString path = dir.filePath(QStringLiteral("QRS}{%1.dbf").arg(++tables));
        EXPECT_TRUE(locatetest::MakeResultTable(path, count));
        auto dlg = std::make_unique<CSearchResultsDlg>(path);
        dlg->show();
        // The focus check needs an active window, and activation may come some time after show.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        return dlg;
    }
};

TEST_F(SearchResultsDlgTest, EnterDoubleClickAndEscape)
{
    auto dlg = Dialog(5);
    EXPECT_EQ(dlg->windowTitle(), "Search Results");
    CSearchResultList* list = dlg->List();
    EXPECT_EQ(QApplication::focusWidget(), list);
    const QFrame* frame = dlg->findChild<QFrame*>(QStringLiteral("listFrame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(list->geometry(), frame->geometry());
    // Two steps from row 1 reach row 3, whose record has the date January 3, 2000.
    Key(*list, Qt::Key_Down, 2);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->ChosenDay(), JournalDate(2000, 1, 3));

    dlg = Dialog(5);
    // Assigning the new dialog destroyed the old one along with its list, so the pointer has to be
    // fetched again.
    list = dlg->List();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, list->RowHeight() * 4 + 2));
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->ChosenDay(), JournalDate(2000, 1, 4));

    dlg = Dialog(5);
    QTest::keyClick(dlg->List(), Qt::Key_Escape);
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    // After Escape the chosen day is empty, although a row was highlighted.
    EXPECT_TRUE(dlg->ChosenDay().IsEmpty());
}

} // namespace
