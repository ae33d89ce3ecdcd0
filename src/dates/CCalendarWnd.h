#pragma once

#include "dates/JournalDate.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QEventLoop;
class QPushButton;

// The 42 days of the calendar grid, first cell first, and one flag a cell: set when that day has an entry.
inline constexpr int kCalendarCells = 42;
using CalendarDays = std::array<JournalDate, kCalendarCells>;
using CalendarMarks = std::array<bool, kCalendarCells>;
// Supplied by the journal: opens the entries table, seeks each day's key, closes the table.
using CalendarMarksSource = std::function<CalendarMarks(const CalendarDays& days)>;

// The pop-up month calendar of the Calendar command. It draws itself (11-point Arial, sizes taken from that font),
// marks the days that have entries in red, frames today in dark red and highlights the selected day. While
// PickDate runs the window is a popup that takes all mouse and key input and runs its own event loop until a day
// is accepted or the pick is cancelled.
class CCalendarWnd : public QWidget
{
    Q_OBJECT

public:
    enum MouseState
    {
        MouseNone = 0,
        MouseToday = 1,
        MouseCancel = 2,
        MouseDay = 3
    };
    enum Arrow
    {
        NoArrow = 0,
        PrevMonthArrow = 1,
        NextMonthArrow = 2,
        PrevYearArrow = 3,
        NextYearArrow = 4
    };
    static constexpr int kRepeatMs = 200;
    static constexpr int kTodayId = 100;
    static constexpr int kCancelId = 101;

    // Created hidden, without owner, already laid out.
    CCalendarWnd();
    ~CCalendarWnd() override;

    // Shows the calendar with its top-left corner at screenPos, starting from initial (which may be invalid), and
    // waits. Returns the day accepted, or nothing when the user cancelled.
    std::optional<JournalDate> PickDate(QPoint screenPos, const JournalDate& initial, CalendarMarksSource marks);

    // The first cell of the grid that shows the month of `month`: the Sunday strictly before its 1st.
    static JournalDate FirstCellOf(const JournalDate& month);

    // Everything PickDate does before it waits: state, marks and position; the window is not shown. Lets the loop
    // be driven without running it.
    void Prepare(const JournalDate& initial, CalendarMarksSource marks);

    JournalDate SelectedDay() const { return m_selected; }
    JournalDate Result() const { return m_result; }
    JournalDate Today() const { return m_today; }
    JournalDate DisplayedMonth() const { return m_displayed; }
    JournalDate FirstCell() const { return FirstCellOf(m_displayed); }
    const CalendarMarks& Marks() const { return m_marks; }
    int GetMouseState() const { return m_mouseState; }
    int RepeatingArrow() const { return m_repeatArrow; }
    const QTimer& RepeatTimer() const { return m_repeatTimer; }
    // Geometry in window coordinates (the client area lies inside the sunken edge).
    QRect GridRect() const { return m_grid.translated(ClientOffset()); }
    QRect CellRect(int cell) const { return ClientCellRect(cell).translated(ClientOffset()); }
    QRect ArrowRect(Arrow arrow) const;
    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    QPushButton* TodayButton() const { return m_todayButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    QPushButton* MonthButton() const { return m_monthButton; }
    QPushButton* YearButton() const { return m_yearButton; }
    // True once the loop has been told to end, and whether that was an acceptance.
    bool IsDone() const { return m_done; }
    bool WasAccepted() const { return m_accepted; }

signals:
    void finished(bool accepted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPoint ClientOffset() const { return QPoint(m_edge, m_edge); }
    QRect ClientCellRect(int cell) const;
    void ComputeLayout();
    void ComputeMarks();
    // The cell under a client point, or -1 outside the grid.
    int CellAt(QPoint clientPos) const;
    JournalDate CellDay(int cell) const { return FirstCell().AddDays(cell); }
    int CellOf(const JournalDate& day) const;
    bool InPickRange(const JournalDate& day) const;
    Arrow ArrowAt(QPoint clientPos) const;
    QRect ClientArrowRect(Arrow arrow) const;
    void StepArrow(Arrow arrow);
    void StopRepeat();
    void OnRepeat();
    // Makes day the selected day and the result, repaints the two cells and lets the displayed month follow.
    void MoveSelection(const JournalDate& day);
    void SetSelected(const JournalDate& day);
    void FollowSelection();
    void UpdateLabels();
    // Ends the loop; posted like a message so that it runs after the event being handled.
    void PostDone(bool accept);
    void Finish(bool accept);

    int m_mouseState = MouseNone;
    QFont m_font;
    int m_edge = 2;
    int m_arrowWidth = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    QRect m_grid;
    std::array<QRect, 4> m_arrows;
    QPushButton* m_todayButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_monthButton = nullptr;
    QPushButton* m_yearButton = nullptr;

    JournalDate m_result;
    JournalDate m_today;
    JournalDate m_selected;
    JournalDate m_earliest;
    JournalDate m_latest;
    JournalDate m_displayed;
    CalendarMarks m_marks{};
    CalendarMarksSource m_marksSource;
    int m_repeatArrow = NoArrow;
    QTimer m_repeatTimer;
    QEventLoop* m_loop = nullptr;
    bool m_done = false;
    bool m_accepted = false;
};
