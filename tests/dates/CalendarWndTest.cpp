/*
 * Drives the month calendar window from code and reads its state back. Tests that need the
 * blocking PickDate go through Pick, which queues the user's actions to run inside its loop; the
 * others call Prepare, send key and mouse events straight to the window and look at the selection,
 * the displayed month and the mouse state. The grid has 42 cells addressed by index, so a date
 * becomes a cell through CellOf and a cell becomes a click position through CellRect and Centre.
 * Painting is judged from a grabbed image, and the spoken names through the QAccessible
 * interfaces.
 */
#include "dates/CCalendarWnd.h"
#include "dates/CalendarAccessible.h"
#include "support/ModalDialogs.h"

#include <QAccessible>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

// Fires the repeat timer once, as the clock would after 200 ms.
void TickRepeat(const CCalendarWnd& wnd)
{
    // The event carries the timer's current id, because QTimer reacts only to a timer event with
    // its own id. The timer therefore has to be running when this is called. sendEvent delivers
    // before it returns, so no waiting is needed.
    QTimerEvent tick(wnd.RepeatTimer().timerId());
    QCoreApplication::sendEvent(const_cast<QTimer*>(&wnd.RepeatTimer()), &tick);
}

// QRect::center() rounds to whole pixels, which is close enough to hit a cell, arrow or button.
QPoint Centre(const QRect& rect)
{
    return rect.center();
}

// Counts days from the first cell, so the result is a cell index only for a day on the displayed
// grid, 0 to 41. With April 1998 shown the grid starts on 29 March, and 9 May gives 41.
int CellOf(const CCalendarWnd& wnd, const JournalDate& day)
{
    return static_cast<int>(JournalDate::DaysBetween(wnd.FirstCell(), day));
}

// Runs PickDate with `script` queued to run inside its loop.
std::optional<JournalDate> Pick(CCalendarWnd& wnd, const JournalDate& initial, const std::function<void()>& script,
                                CalendarMarksSource marks = {})
{
    // The script must be queued before the call, since PickDate returns only when the pick is
    // over. The zero timer fires once that loop runs, and with wnd as its context the script is
    // dropped if the window is destroyed first.
    QTimer::singleShot(0, &wnd, script);
    return wnd.PickDate(QPoint(40, 40), initial, std::move(marks));
}

} // namespace

// The first of the month lands in cells 1 to 7, never in cell 0. 1 April 1998 is a Wednesday, so
// the grid starts three days earlier on 29 March, and 41 days after that is 9 May.
TEST(CalendarGrid, StartsOnTheSundayStrictlyBeforeTheFirst)
{
    struct Case
    {
        JournalDate month;
        JournalDate first;
        JournalDate last;
    } cases[] = {
        {JournalDate(1998, 4, 15), JournalDate(1998, 3, 29), JournalDate(1998, 5, 9)},
        // 1 February 1998 is a Sunday: a full week earlier.
        {JournalDate(1998, 2, 1), JournalDate(1998, 1, 25), JournalDate(1998, 3, 7)},
        // 1 January 2000 is a Saturday.
        {JournalDate(2000, 1, 31), JournalDate(1999, 12, 26), JournalDate(2000, 2, 5)},
    };
    for (const Case& c : cases) {
        const JournalDate first = CCalendarWnd::FirstCellOf(c.month);
        EXPECT_EQ(first, c.first) << c.month.Year() << "-" << c.month.Month();
        // Weekdays count from 1 for Sunday.
        EXPECT_EQ(first.DayOfWeek(), 1);
        EXPECT_EQ(first.AddDays(kCalendarCells - 1), c.last);
    }
}

// The expected sizes use the same whole-number divisions as the window, so their order matters.
// With ten digits 70 wide and a font 16 high, a cell is 23 + 5 = 28 wide and 16 + 3 = 19 high, the
// window is 194 high and the grid starts at 2 + 38 + 2 = 42.
TEST(CalendarLayout, FollowsTheFontMeasurements)
{
    CCalendarWnd wnd;
    const QFontMetrics metrics(wnd.font());
    const int w = metrics.horizontalAdvance(QStringLiteral("0123456789"));
    const int h = metrics.height();
    EXPECT_EQ(wnd.CellWidth(), w / 3 + (w / 3) / 4);
    EXPECT_EQ(wnd.CellHeight(), h + h / 5);
    EXPECT_EQ(wnd.height(), 10 * wnd.CellHeight() + 4);
    const QRect grid = wnd.GridRect();
    EXPECT_EQ(grid.width(), 7 * wnd.CellWidth());
    EXPECT_EQ(grid.height(), 6 * wnd.CellHeight());
    EXPECT_EQ(grid.top(), 2 + 2 * wnd.CellHeight() + 2);
    // QRect::bottom() is the last row inside the grid, so the + 1 reaches the first row below it,
    // and half a cell of space follows.
    EXPECT_EQ(wnd.TodayButton()->geometry().topLeft(), QPoint(grid.left(), grid.bottom() + 1 + wnd.CellHeight() / 2));
    EXPECT_EQ(wnd.CancelButton()->geometry().right(), grid.right());
    EXPECT_EQ(wnd.TodayButton()->text(), "Today");
    EXPECT_EQ(wnd.CancelButton()->text(), "Cancel");
    // Reading from the left: previous month, month name, next month, previous year, year, next year.
    const int xs[] = {wnd.ArrowRect(CCalendarWnd::PrevMonthArrow).left(),
                      wnd.MonthButton()->geometry().left(),
                      wnd.ArrowRect(CCalendarWnd::NextMonthArrow).left(),
                      wnd.ArrowRect(CCalendarWnd::PrevYearArrow).left(),
                      wnd.YearButton()->geometry().left(),
                      wnd.ArrowRect(CCalendarWnd::NextYearArrow).left()};
    EXPECT_TRUE(std::is_sorted(std::begin(xs), std::end(xs)));
    // QRect::right() is the last column inside the arrow; width() - 3 leaves two pixel columns to
    // its right.
    EXPECT_EQ(wnd.ArrowRect(CCalendarWnd::NextYearArrow).right(), wnd.width() - 3);
    EXPECT_EQ(wnd.font().family(), "Arial");
}

// Moves are counted in days. Page Down adds the length of the month being left, so 31 January 1999
// plus 31 days is 3 March and February is skipped. In the two rows with Ctrl the step is 365 days,
// which leads from 1 March 1999 to 29 February 2000 and back.
TEST(CalendarKeys, MoveTheSelectionAndTheDisplayedMonth)
{
    struct Case
    {
        JournalDate start;
        int key;
        Qt::KeyboardModifiers modifiers;
        JournalDate selected;
        int displayedMonth;
    } cases[] = {
        {JournalDate(1999, 1, 31), Qt::Key_PageDown, Qt::NoModifier, JournalDate(1999, 3, 3), 3},
        // 29 days back: the length of February 2000.
        {JournalDate(2000, 3, 31), Qt::Key_PageUp, Qt::NoModifier, JournalDate(2000, 3, 2), 3},
        // January looks back on December's 31 days.
        {JournalDate(2001, 1, 15), Qt::Key_PageUp, Qt::NoModifier, JournalDate(2000, 12, 15), 12},
        {JournalDate(1999, 3, 1), Qt::Key_PageDown, Qt::ControlModifier, JournalDate(2000, 2, 29), 2},
        {JournalDate(2000, 2, 29), Qt::Key_PageUp, Qt::ControlModifier, JournalDate(1999, 3, 1), 3},
        {JournalDate(1998, 5, 1), Qt::Key_Left, Qt::NoModifier, JournalDate(1998, 4, 30), 4},
        {JournalDate(1998, 12, 31), Qt::Key_Right, Qt::NoModifier, JournalDate(1999, 1, 1), 1},
        {JournalDate(1998, 5, 3), Qt::Key_Up, Qt::NoModifier, JournalDate(1998, 4, 26), 4},
        {JournalDate(1998, 5, 28), Qt::Key_Down, Qt::NoModifier, JournalDate(1998, 6, 4), 6},
        {JournalDate(1998, 5, 28), Qt::Key_A, Qt::NoModifier, JournalDate(1998, 5, 28), 5},
    };
    for (const Case& c : cases) {
        CCalendarWnd wnd;
        int marksAsked = 0;
        // Counts how often the window asks for marks and marks nothing. Page Up from 31 March 2000
        // ends on 2 March, so that row expects one call; a row that changes month expects two.
        wnd.Prepare(c.start, [&](const CalendarDays&) {
            ++marksAsked;
            return CalendarMarks{};
        });
        QTest::keyClick(&wnd, static_cast<Qt::Key>(c.key), c.modifiers);
        EXPECT_EQ(wnd.SelectedDay(), c.selected) << c.selected.Year() << "-" << c.selected.Month();
        // The result follows the selection from the start, before anything is accepted. Whether
        // the pick has ended is told by IsDone().
        EXPECT_EQ(wnd.Result(), c.selected);
        EXPECT_EQ(wnd.DisplayedMonth().Month(), c.displayedMonth);
        // The marks are read once on opening and again only when the displayed month changes.
        EXPECT_EQ(marksAsked, c.displayedMonth == c.start.Month() ? 1 : 2);
        EXPECT_FALSE(wnd.IsDone());
    }
}

// Return without a move first must accept the day that was passed in, and the window must be
// hidden again by the time PickDate returns.
TEST(CalendarPick, EnterAtOnceAcceptsTheCurrentDay)
{
    CCalendarWnd wnd;
    const auto picked = Pick(wnd, JournalDate(1998, 3, 4), [&] { QTest::keyClick(&wnd, Qt::Key_Return); });
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, JournalDate(1998, 3, 4));
    EXPECT_FALSE(wnd.isVisible());
}

TEST(CalendarPick, EscRightButtonAndAClickOutsideCancel)
{
    // The press at width() + 30 is given in the window's own coordinates and lies past its right
    // edge. Hiding the window has to end the loop too, or PickDate would not return. The last
    // entry sends its click to the window at the button's place, not to the button.
    const std::function<void(CCalendarWnd&)> cancels[] = {
        [](CCalendarWnd& wnd) { QTest::keyClick(&wnd, Qt::Key_Escape); },
        [](CCalendarWnd& wnd) { QTest::mousePress(&wnd, Qt::RightButton, {}, Centre(wnd.CellRect(10))); },
        [](CCalendarWnd& wnd) { QTest::mousePress(&wnd, Qt::LeftButton, {}, QPoint(wnd.width() + 30, 5)); },
        [](CCalendarWnd& wnd) { wnd.hide(); },
        [](CCalendarWnd& wnd) { QTest::mouseClick(&wnd, Qt::LeftButton, {}, Centre(wnd.CancelButton()->geometry())); },
    };
    for (const auto& cancel : cancels) {
        CCalendarWnd wnd;
        // The Right key first moves the selection to 5 March, so a cancel that handed back the
        // current selection would be caught here.
        const auto picked = Pick(wnd, JournalDate(1998, 3, 4), [&] {
            QTest::keyClick(&wnd, Qt::Key_Right);
            cancel(wnd);
        });
        EXPECT_FALSE(picked.has_value());
    }
}

// The press selects and the release accepts, so the selection is checked between the two. 9 May is
// cell 41, the last of the grid.
TEST(CalendarPick, AGreyDayOfTheNextMonthCanBeClicked)
{
    CCalendarWnd wnd;
    const auto picked = Pick(wnd, JournalDate(1998, 4, 15), [&] {
        // April 1998's grid ends on Saturday 9 May.
        const QPoint at = Centre(wnd.CellRect(CellOf(wnd, JournalDate(1998, 5, 9))));
        QTest::mousePress(&wnd, Qt::LeftButton, {}, at);
        EXPECT_EQ(wnd.SelectedDay(), JournalDate(1998, 5, 9));
        QTest::mouseRelease(&wnd, Qt::LeftButton, {}, at);
    });
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(*picked, JournalDate(1998, 5, 9));
}

// From 29 March, cells 10, 12 and 20 are 8, 10 and 18 April. The pointer then leaves through the
// top of the grid, three pixels above it; the selection stays on 18 April and the release there
// accepts nothing.
TEST(CalendarMouse, DraggingOverDaysAndReleasingOutsideTheGridStaysOpen)
{
    CCalendarWnd wnd;
    wnd.Prepare(JournalDate(1998, 4, 15), {});
    QTest::mousePress(&wnd, Qt::LeftButton, {}, Centre(wnd.CellRect(10)));
    EXPECT_EQ(wnd.GetMouseState(), CCalendarWnd::MouseDay);
    QTest::mouseMove(&wnd, Centre(wnd.CellRect(12)));
    QTest::mouseMove(&wnd, Centre(wnd.CellRect(20)));
    QTest::mouseMove(&wnd, QPoint(wnd.GridRect().center().x(), wnd.GridRect().top() - 3));
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, QPoint(wnd.GridRect().center().x(), wnd.GridRect().top() - 3));
    // Runs whatever the release may have queued, so that a delayed close would show up in
    // IsDone().
    QCoreApplication::processEvents();
    EXPECT_FALSE(wnd.IsDone());
    EXPECT_EQ(wnd.GetMouseState(), CCalendarWnd::MouseNone);
    EXPECT_EQ(wnd.SelectedDay(), wnd.FirstCell().AddDays(20));
}

TEST(CalendarMouse, TodayAcceptsOnlyWhenReleasedOnIt)
{
    CCalendarWnd wnd;
    wnd.Prepare(JournalDate(1998, 4, 15), {});
    const QPoint onToday = Centre(wnd.TodayButton()->geometry());
    const QPoint off = onToday + QPoint(0, 40);
    QTest::mousePress(&wnd, Qt::LeftButton, {}, onToday);
    EXPECT_EQ(wnd.GetMouseState(), CCalendarWnd::MouseToday);
    EXPECT_TRUE(wnd.TodayButton()->isDown());
    // Leaving the button while it is held lets it come up, and a release out there changes neither
    // the selection nor the open state.
    QTest::mouseMove(&wnd, off);
    EXPECT_FALSE(wnd.TodayButton()->isDown());
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, off);
    QCoreApplication::processEvents();
    EXPECT_FALSE(wnd.IsDone());
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1998, 4, 15));

    // wait() counts only a signal that arrives while it waits, so finished must come from the
    // event loop and not from inside the release. Its first argument is true when a day was
    // accepted.
    QSignalSpy finished(&wnd, &CCalendarWnd::finished);
    QTest::mousePress(&wnd, Qt::LeftButton, {}, onToday);
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, onToday);
    ASSERT_TRUE(finished.wait(1000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(wnd.Result(), JournalDate::Today());
}

// The press makes the first step and TickRepeat the later ones. Each is as long as the month being
// left: 31 January plus 31 days is 3 March, plus 31 is 3 April, plus 30 is 3 May.
TEST(CalendarMouse, HeaderArrowStepsAtOnceThenEvery200Ms)
{
    CCalendarWnd wnd;
    wnd.Prepare(JournalDate(1999, 1, 31), {});
    const QPoint onNext = Centre(wnd.ArrowRect(CCalendarWnd::NextMonthArrow));
    QTest::mousePress(&wnd, Qt::LeftButton, {}, onNext);
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1999, 3, 3));
    EXPECT_EQ(wnd.RepeatingArrow(), CCalendarWnd::NextMonthArrow);
    EXPECT_TRUE(wnd.RepeatTimer().isActive());
    EXPECT_EQ(wnd.RepeatTimer().interval(), 200);
    TickRepeat(wnd);
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1999, 4, 3));
    TickRepeat(wnd);
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1999, 5, 3));
    EXPECT_EQ(wnd.DisplayedMonth().Month(), 5);
    // Leaving the arrow stops the repeat, and coming back does not restart it.
    QTest::mouseMove(&wnd, Centre(wnd.CellRect(3)));
    EXPECT_FALSE(wnd.RepeatTimer().isActive());
    QTest::mouseMove(&wnd, onNext);
    EXPECT_FALSE(wnd.RepeatTimer().isActive());
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, onNext);
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1999, 5, 3));

    QTest::mousePress(&wnd, Qt::LeftButton, {}, Centre(wnd.ArrowRect(CCalendarWnd::PrevYearArrow)));
    // One year back is 365 days here, as no 29 February lies between the two dates.
    EXPECT_EQ(wnd.SelectedDay(), JournalDate(1998, 5, 3));
    QTest::mouseRelease(&wnd, Qt::LeftButton, {}, Centre(wnd.ArrowRect(CCalendarWnd::PrevYearArrow)));
    EXPECT_FALSE(wnd.RepeatTimer().isActive());
    EXPECT_EQ(wnd.YearButton()->text(), "1998");
    EXPECT_EQ(wnd.MonthButton()->text(), "May");
}

// Depends on the current date, so the days are derived from it. The first of a month is at cell 7
// or earlier and its last day at cell 37 or earlier, so cell 41 belongs to the next month whenever
// the test runs.
TEST(CalendarPaint, MarksTodayAndSelectionInTheirColours)
{
    CCalendarWnd wnd;
    const JournalDate today = JournalDate::Today();
    // Keeps the selection apart from today and from the marked 10th: on the 16th it is the 2nd, on
    // the 15th it is the 25th. Today can still be the 10th, which is why the red count below has a
    // condition.
    const JournalDate selected =
        today.Day() > 15 ? JournalDate(today.Year(), today.Month(), 2) : JournalDate(today.Year(), today.Month(), 25);
    const JournalDate marked = JournalDate(today.Year(), today.Month(), 10);
    std::set<JournalDate> entries = {marked};
    CalendarDays seen;
    wnd.Prepare(selected, [&](const CalendarDays& days) {
        seen = days;
        CalendarMarks marks{};
        for (int i = 0; i < kCalendarCells; ++i)
            marks[static_cast<size_t>(i)] = entries.count(days[static_cast<size_t>(i)]) > 0;
        return marks;
    });
    EXPECT_EQ(seen[0], wnd.FirstCell());
    EXPECT_EQ(seen[41], wnd.FirstCell().AddDays(41));

    const QImage image = wnd.grab().toImage();
    testgui::SaveScreenshot(image, QStringLiteral("calendar-colours.png"));
    // right() and bottom() belong to the rectangle, hence the <= in both loops. Only exact matches
    // count, so blended pixels at the edge of a glyph are left out.
    auto countColour = [&](const QRect& rect, QColor colour) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    const QRect markedCell = wnd.CellRect(CellOf(wnd, marked));
    if (marked != today) {
        EXPECT_GT(countColour(markedCell, QColor(255, 0, 0)), 3);
    }
    // Today's frame and the selection's fill are drawn one pixel to the right of CellRect, so both
    // rectangles are shifted before their corners are read.
    const QRect todayCell = wnd.CellRect(CellOf(wnd, today)).translated(1, 0);
    EXPECT_EQ(image.pixelColor(todayCell.topLeft()), QColor(192, 0, 0));
    EXPECT_EQ(image.pixelColor(todayCell.bottomRight()), QColor(192, 0, 0));
    const QRect selectedCell = wnd.CellRect(CellOf(wnd, selected)).translated(1, 0);
    EXPECT_EQ(image.pixelColor(selectedCell.topLeft() + QPoint(1, 1)), wnd.palette().color(QPalette::Highlight));
    // An unmarked day of another month is grey, never red.
    EXPECT_EQ(countColour(wnd.CellRect(41), QColor(255, 0, 0)), 0);
}

TEST(CalendarAccessibility, OneChildADayNamedWithItsDateAndWhetherItHoldsAnEntry)
{
    CCalendarWnd wnd;
    // March 1998: the grid starts on Sunday 22 February; the 4th has an entry.
    wnd.Prepare(JournalDate(1998, 3, 4), [](const CalendarDays& days) {
        CalendarMarks marks{};
        for (size_t i = 0; i < days.size(); ++i)
            marks[i] = days[i] == JournalDate(1998, 3, 4);
        return marks;
    });
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(&wnd);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->text(QAccessible::Name), QStringLiteral("Calendar"));
    // The cast proves that the calendar's own interface class answers, and gives access to
    // DayIndex, which turns a cell into a child index.
    const auto* ours = dynamic_cast<CalendarAccessible*>(calendar);
    ASSERT_NE(ours, nullptr);
    // The four buttons come first, then the 42 days.
    ASSERT_EQ(calendar->childCount(), 4 + kCalendarCells);
    struct Case
    {
        int cell;
        const char* name;
        bool selected;
    } cases[] = {
        {0, "Sunday February 22, 1998: no entry", false},
        {10, "Wednesday March 4, 1998: has an entry", true},
        {41, "Saturday April 4, 1998: no entry", false},
    };
    // The grid starts on 22 February, so cell 10 is 4 March and cell 41 is 4 April.
    for (const Case& c : cases) {
        QAccessibleInterface* day = calendar->child(ours->DayIndex(c.cell));
        ASSERT_NE(day, nullptr);
        EXPECT_EQ(day->text(QAccessible::Name), QString::fromLatin1(c.name));
        EXPECT_EQ(day->role(), QAccessible::ListItem);
        EXPECT_EQ(bool(day->state().selected), c.selected) << c.name;
        EXPECT_EQ(day->parent(), calendar);
        EXPECT_EQ(calendar->indexOfChild(day), ours->DayIndex(c.cell));
        // The same object each time: a screen reader keeps it by its id.
        EXPECT_EQ(calendar->child(ours->DayIndex(c.cell)), day);
    }
    // The last valid index is 45, one less than the count.
    EXPECT_EQ(calendar->child(4 + kCalendarCells), nullptr);
    // The displayed month moves on: the same children carry the new days.
    QTest::keyClick(&wnd, Qt::Key_PageDown);
    // Page Down took 4 March to 4 April, and April's grid starts on 29 March.
    EXPECT_EQ(calendar->child(ours->DayIndex(0))->text(QAccessible::Name),
              QStringLiteral("Sunday March 29, 1998: no entry"));
}

TEST(CalendarAccessibility, TodayIsSaidAfterTheEntry)
{
    // Both facts are passed in, so the name does not depend on the clock.
    EXPECT_EQ(CalendarDayName(JournalDate(2024, 2, 29), true, true),
              QStringLiteral("Thursday February 29, 2024: has an entry, today"));
}
