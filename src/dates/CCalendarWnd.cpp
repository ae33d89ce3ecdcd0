/*
 * Shows a popup month calendar and lets the user pick a day by mouse or keyboard. PickDate resets
 * the state through Prepare, shows the window and waits in a nested event loop until Finish
 * records whether the choice was accepted. Input changes m_selected, the highlighted day, and
 * m_result, the day to return. The month in m_displayed determines the first cell, and from that
 * follow the marks, hit tests and painting, so ComputeMarks and UpdateLabels must run after it
 * changes. Geometry is kept in client coordinates and shifted by ClientOffset where widget
 * coordinates are needed.
 */
#include "dates/CCalendarWnd.h"

#include "dates/CalendarAccessible.h"

#include <QAccessible>

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>

namespace {

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
// Sunday first, in the order of the grid's columns.
const char* const kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const QColor kMarkColour(255, 0, 0);
const QColor kTodayFrameColour(192, 0, 0);

// The three system colours are read the first time any calendar paints and kept for the rest of the run.
struct SystemColours
{
    QColor buttonShadow;
    QColor highlight;
    QColor highlightText;
};

const SystemColours& Colours(const QPalette& palette)
{
    static const SystemColours colours{palette.color(QPalette::Dark), palette.color(QPalette::Highlight),
                                       palette.color(QPalette::HighlightedText)};
    return colours;
}

// Expects a valid day; FirstCellOf tests the result before it counts from it.
JournalDate FirstOfMonth(const JournalDate& day)
{
    return JournalDate(day.Year(), day.Month(), 1);
}

// Days of the month before the day's month in the same year; January looks back on December.
int PreviousMonthLength(const JournalDate& day)
{
    // January is handled apart because month 0 has no length; December has 31 days in every year.
    return day.Month() == 1 ? 31 : DaysInMonth(day.Month() - 1, day.Year());
}

} // namespace

CCalendarWnd::CCalendarWnd() : QWidget(nullptr, Qt::Popup)
{
    // paintEvent fills the whole widget itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Calendar"));
    // A function-local static runs its initialiser once, so the accessibility factory is installed
    // a single time however many calendars are made.
    static const bool accessible = [] {
        QAccessible::installFactory(&CalendarAccessible::Create);
        return true;
    }();
    (void)accessible;

    m_font = QFont(QStringLiteral("Arial"));
    m_font.setStyleHint(QFont::SansSerif);
    m_font.setWeight(QFont::Normal);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpiY = screen ? screen->logicalDotsPerInchY() : 96.0;
    // Converts 11 points to pixels: at 96 dpi, 11 * 96 / 72 = 14.67, rounded to 15. Without a
    // screen 96 dpi is assumed.
    m_font.setPixelSize(std::max(1, static_cast<int>(std::lround(11.0 * dpiY / 72.0))));
    setFont(m_font);

    auto makeButton = [this](const QString& text, int id) {
        auto* button = new QPushButton(text, this);
        button->setProperty("controlId", id);
        button->setFont(m_font);
        // Key presses must reach the calendar's own keyPressEvent, so the buttons never take the
        // focus.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        // The calendar itself follows the mouse over its buttons and draws them pressed.
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        return button;
    };
    m_todayButton = makeButton(QStringLiteral("Today"), kTodayId);
    m_cancelButton = makeButton(QStringLiteral("Cancel"), kCancelId);
    // These two serve as labels: UpdateLabels sets their text, and the mouse handlers do not test
    // for them.
    m_monthButton = makeButton(QString(), 102);
    m_yearButton = makeButton(QString(), 103);

    m_repeatTimer.setInterval(kRepeatMs);
    connect(&m_repeatTimer, &QTimer::timeout, this, &CCalendarWnd::OnRepeat);

    m_earliest = JournalDate(1000, 1, 1);
    m_latest = JournalDate(4000, 1, 1);
    m_today = JournalDate::Today();
    m_displayed = FirstOfMonth(m_today);
    // Needs the font and the four buttons to exist, since it measures with the one and places the
    // others.
    ComputeLayout();
    UpdateLabels();
}

CCalendarWnd::~CCalendarWnd()
{
    if (m_loop)
        m_loop->exit();
}

// The first day shown for a month, always a Sunday of the month before. A month that starts on a
// Wednesday (4) goes back 3 days; October 2023 starts on a Sunday and goes back 7, to 24
// September. At most 7 + 31 = 38 cells are then used, so every month fits in six rows.
JournalDate CCalendarWnd::FirstCellOf(const JournalDate& month)
{
    const JournalDate first = FirstOfMonth(month);
    if (!first.IsValid())
        return first;
    // Sunday = 1: a month that begins on a Sunday starts a full week earlier.
    int back = first.DayOfWeek() - 1;
    if (back == 0)
        back = 7;
    return first.AddDays(-back);
}

// Derives all sizes from the font and the style's scroll bar width, then fixes the window size. It
// sets m_grid and m_arrows, which hit testing and painting share.
void CCalendarWnd::ComputeLayout()
{
    const QFontMetrics metrics(m_font);
    const int w = metrics.horizontalAdvance(QStringLiteral("0123456789"));
    const int h = metrics.height();
    // A third of the width of ten digits plus a quarter of that, in whole pixels: a width of 100
    // gives 33 + 8 = 41.
    m_cellWidth = w / 3 + (w / 3) / 4;
    m_cellHeight = h + h / 5;
    m_arrowWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_edge = 2;

    int widestMonth = 0;
    for (const char* name : kMonthNames)
        widestMonth = std::max(widestMonth, metrics.horizontalAdvance(QStringLiteral(" %1 ").arg(QLatin1String(name))));
    const int yearWidth = metrics.horizontalAdvance(QStringLiteral("  8888  "));
    const int headerWidth = widestMonth + yearWidth + 4 * m_arrowWidth;

    m_clientWidth = std::max(headerWidth, 7 * m_cellWidth + 2 * m_arrowWidth);
    // Ten rows: the header, the weekday letters, six weeks, half a row of gap, the buttons, and
    // the rest as bottom margin.
    m_clientHeight = 10 * m_cellHeight;
    setFixedSize(m_clientWidth + 2 * m_edge, m_clientHeight + 2 * m_edge);

    // The two extra pixels leave room for the line drawn just above the grid.
    const int gridTop = 2 * m_cellHeight + 2;
    const int gridLeft = (m_clientWidth - 7 * m_cellWidth) / 2;
    m_grid = QRect(gridLeft, gridTop, 7 * m_cellWidth, 6 * m_cellHeight);

    const int a = m_arrowWidth;
    const int ch = m_cellHeight;
    // From left to right the header holds previous month, month name, next month, previous year,
    // year, next year. The year side is placed from the right edge, so spare width goes to the
    // month name.
    const QRect prevMonth(0, 0, a, ch);
    const QRect nextYear(m_clientWidth - a, 0, a, ch);
    const QRect prevYear(nextYear.left() - yearWidth - a, 0, a, ch);
    const QRect nextMonth(prevYear.left() - a, 0, a, ch);
    // The order must match the Arrow values, because arrow - 1 is the index.
    m_arrows = {prevMonth, nextMonth, prevYear, nextYear};

    // Child widgets are placed in widget coordinates, unlike the rectangles above.
    const QPoint offset = ClientOffset();
    m_monthButton->setGeometry(QRect(a, 0, nextMonth.left() - a, ch).translated(offset));
    m_yearButton->setGeometry(
        QRect(prevYear.left() + a, 0, nextYear.left() - prevYear.left() - a, ch).translated(offset));
    const int buttonTop = m_grid.top() + m_grid.height() + ch / 2;
    m_todayButton->setGeometry(QRect(m_grid.left(), buttonTop, 3 * m_cellWidth, ch).translated(offset));
    m_cancelButton->setGeometry(
        QRect(m_grid.left() + m_grid.width() - 3 * m_cellWidth, buttonTop, 3 * m_cellWidth, ch).translated(offset));
}

// NoArrow yields an empty rectangle, which contains no point.
QRect CCalendarWnd::ClientArrowRect(Arrow arrow) const
{
    if (arrow < PrevMonthArrow || arrow > NextYearArrow)
        return QRect();
    return m_arrows[static_cast<size_t>(arrow - 1)];
}

QRect CCalendarWnd::ArrowRect(Arrow arrow) const
{
    return ClientArrowRect(arrow).translated(ClientOffset());
}

// Cells count row by row: cell 9 is column 2 of row 1.
QRect CCalendarWnd::ClientCellRect(int cell) const
{
    return QRect(m_grid.left() + m_cellWidth * (cell % 7), m_grid.top() + m_cellHeight * (cell / 7), m_cellWidth,
                 m_cellHeight);
}

// The inverse of ClientCellRect; a point off the grid gives -1. The containment test comes first
// because the divisions are meaningful only inside the grid.
int CCalendarWnd::CellAt(QPoint clientPos) const
{
    if (!m_grid.contains(clientPos))
        return -1;
    const int column = (clientPos.x() - m_grid.left()) / m_cellWidth;
    const int row = (clientPos.y() - m_grid.top()) / m_cellHeight;
    return row * 7 + column;
}

// The cell that shows a day on the current page, or -1 for an invalid day or one off the page. The
// range is tested before the 64-bit distance is narrowed to int.
int CCalendarWnd::CellOf(const JournalDate& day) const
{
    if (!day.IsValid())
        return -1;
    const long long cell = JournalDate::DaysBetween(FirstCell(), day);
    return cell >= 0 && cell < kCalendarCells ? static_cast<int>(cell) : -1;
}

// Both ends count as inside. The mouse handlers ask this before they take a cell.
bool CCalendarWnd::InPickRange(const JournalDate& day) const
{
    return day.IsValid() && m_earliest <= day && day <= m_latest;
}

CCalendarWnd::Arrow CCalendarWnd::ArrowAt(QPoint clientPos) const
{
    for (int arrow = PrevMonthArrow; arrow <= NextYearArrow; ++arrow)
        if (m_arrows[static_cast<size_t>(arrow - 1)].contains(clientPos))
            return static_cast<Arrow>(arrow);
    return NoArrow;
}

// Asks the source once for the whole page instead of day by day. Clearing first means that a
// calendar without a source shows no marks.
void CCalendarWnd::ComputeMarks()
{
    m_marks.fill(false);
    if (!m_marksSource)
        return;
    CalendarDays days;
    const JournalDate first = FirstCell();
    for (int cell = 0; cell < kCalendarCells; ++cell)
        days[static_cast<size_t>(cell)] = first.AddDays(cell);
    m_marks = m_marksSource(days);
}

void CCalendarWnd::UpdateLabels()
{
    const int month = m_displayed.Month();
    m_monthButton->setText(month >= 1 && month <= 12 ? QLatin1String(kMonthNames[month - 1]) : QString());
    // Pads the year to four digits: 985 becomes 0985.
    m_yearButton->setText(QStringLiteral("%1").arg(m_displayed.Year(), 4, 10, QLatin1Char('0')));
}

// Resets everything an earlier use may have left behind, as the same window can be opened again.
// Today is read anew because the date may have changed since.
void CCalendarWnd::Prepare(const JournalDate& initial, CalendarMarksSource marks)
{
    m_marksSource = std::move(marks);
    m_today = JournalDate::Today();
    m_earliest = JournalDate(1000, 1, 1);
    m_latest = JournalDate(4000, 1, 1);
    m_selected = initial.IsValid() ? initial : JournalDate::Invalid();
    // Enter pressed at once therefore returns the initial day.
    m_result = m_selected;
    m_mouseState = MouseNone;
    m_done = false;
    m_accepted = false;
    StopRepeat();

    m_todayButton->setEnabled(m_earliest <= m_today && m_today <= m_latest);
    m_todayButton->setDown(false);
    m_cancelButton->setDown(false);

    // An initial day sets the month shown; without one it is today's, held within the pick range,
    // and nothing is highlighted.
    if (initial.IsValid())
        m_displayed = FirstOfMonth(initial);
    else
        m_displayed = FirstOfMonth(std::clamp(m_today, m_earliest, m_latest));
    ComputeMarks();
    UpdateLabels();
    update();
}

// Blocks until the user has chosen, and returns nothing on cancel.
std::optional<JournalDate> CCalendarWnd::PickDate(QPoint screenPos, const JournalDate& initial,
                                                  CalendarMarksSource marks)
{
    Prepare(initial, std::move(marks));
    move(screenPos);
    // Nothing else takes input while the calendar is open.
    setWindowModality(Qt::ApplicationModal);
    show();
    // Some platforms place a new window by its frame even when it has none; the corner must be where asked.
    if (pos() != screenPos)
        move(screenPos);
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    // If the calendar was finished while being shown, Finish found no loop to end, and entering
    // one now would wait for an exit that has already been missed.
    if (!m_done) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        // Cleared before the hide() below, so that hideEvent does not take this hiding for a
        // dismissal. The pointer must not outlive the local loop either.
        m_loop = nullptr;
    }
    StopRepeat();
    if (isVisible())
        hide();
    if (m_accepted)
        return m_result;
    return std::nullopt;
}

// Queues Finish, so it runs after the current mouse handler has returned to the event loop.
void CCalendarWnd::PostDone(bool accept)
{
    QMetaObject::invokeMethod(
        this, [this, accept] { Finish(accept); }, Qt::QueuedConnection);
}

// The first call decides; later ones, such as from the window being hidden, change nothing. The
// finished signal goes out before the loop is told to exit, so directly connected receivers run
// while PickDate is still waiting.
void CCalendarWnd::Finish(bool accept)
{
    if (m_done)
        return;
    m_done = true;
    m_accepted = accept;
    StopRepeat();
    emit finished(accept);
    if (m_loop)
        m_loop->exit();
}

// Moves the highlight within the current page and repaints just the old and new cells. It does not
// touch m_displayed; MoveSelection adds that through FollowSelection.
void CCalendarWnd::SetSelected(const JournalDate& day)
{
    if (day == m_selected)
        return;
    const int oldCell = CellOf(m_selected);
    m_selected = day;
    const int newCell = CellOf(day);
    // The highlight and today's frame sit one pixel right of the cell.
    if (newCell >= 0)
        update(CellRect(newCell).translated(1, 0).adjusted(-1, -1, 1, 1));
    if (oldCell >= 0)
        update(CellRect(oldCell).translated(1, 0).adjusted(-1, -1, 1, 1));
    // A screen reader follows the selected day as it would a focused control.
    if (newCell >= 0 && QAccessible::isActive()) {
        if (auto* iface = dynamic_cast<CalendarAccessible*>(QAccessible::queryAccessibleInterface(this))) {
            QAccessibleEvent focus(iface->child(iface->DayIndex(newCell)), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
}

void CCalendarWnd::MoveSelection(const JournalDate& day)
{
    // Stepping past the first or last representable day changes nothing.
    if (!day.IsValid())
        return;
    m_result = day;
    SetSelected(day);
    FollowSelection();
}

// Turns the page when the selected day lies in another month than the one shown.
void CCalendarWnd::FollowSelection()
{
    if (!m_selected.IsValid())
        return;
    if (m_selected.Month() == m_displayed.Month() && m_selected.Year() == m_displayed.Year())
        return;
    const JournalDate first = FirstCellOf(m_selected);
    const JournalDate last = first.AddDays(kCalendarCells - 1);
    // A page that lies wholly outside the pick range is not turned to; the old month stays.
    if (first > m_latest || last < m_earliest) {
        update();
        return;
    }
    m_displayed = FirstOfMonth(m_selected);
    ComputeMarks();
    UpdateLabels();
    // The strip spans the grid and the line below it. The month and year names are child buttons
    // that repaint themselves.
    update(QRect(0, m_grid.top(), m_clientWidth, m_grid.height() + 2).translated(ClientOffset()));
}

// Steps count days and start from the selection, so without one the arrows do nothing. 15 March
// 2023 less February's 28 days is 15 February; 31 January 2023 plus 31 is 3 March. A year is 365
// days, so 1 January 2024 leads to 31 December 2024.
void CCalendarWnd::StepArrow(Arrow arrow)
{
    if (!m_selected.IsValid())
        return;
    switch (arrow) {
    case PrevMonthArrow:
        MoveSelection(m_selected.AddDays(-PreviousMonthLength(m_selected)));
        break;
    case NextMonthArrow:
        MoveSelection(m_selected.AddDays(DaysInMonth(m_selected.Month(), m_selected.Year())));
        break;
    case PrevYearArrow:
        MoveSelection(m_selected.AddDays(-365));
        break;
    case NextYearArrow:
        MoveSelection(m_selected.AddDays(365));
        break;
    case NoArrow:
        break;
    }
}

void CCalendarWnd::StopRepeat()
{
    // The arrow's rectangle has to be looked up before m_repeatArrow is cleared. The repaint
    // happens later and then finds the arrow released.
    if (m_repeatArrow != NoArrow)
        update(ArrowRect(static_cast<Arrow>(m_repeatArrow)));
    m_repeatTimer.stop();
    m_repeatArrow = NoArrow;
}

void CCalendarWnd::OnRepeat()
{
    StepArrow(static_cast<Arrow>(m_repeatArrow));
}

void CCalendarWnd::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    // Enter and Escape come before the test for a selection, so they close the calendar even when
    // no day is highlighted.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Finish(true);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Finish(false);
        return;
    }
    if (!m_selected.IsValid())
        return;
    switch (event->key()) {
    case Qt::Key_Left:
        MoveSelection(m_selected.AddDays(-1));
        break;
    case Qt::Key_Right:
        MoveSelection(m_selected.AddDays(1));
        break;
    case Qt::Key_Up:
        MoveSelection(m_selected.AddDays(-7));
        break;
    case Qt::Key_Down:
        MoveSelection(m_selected.AddDays(7));
        break;
    case Qt::Key_PageUp:
        // With Ctrl the page keys step by a year, otherwise by a month, with the same day counts
        // as the arrows.
        MoveSelection(m_selected.AddDays(ctrl ? -365 : -PreviousMonthLength(m_selected)));
        break;
    case Qt::Key_PageDown:
        MoveSelection(m_selected.AddDays(ctrl ? 365 : DaysInMonth(m_selected.Month(), m_selected.Year())));
        break;
    default:
        break;
    }
}

void CCalendarWnd::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        Finish(false);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // A popup also receives presses made outside it; such a press cancels.
    if (!rect().contains(pos)) {
        PostDone(false);
        return;
    }
    const QPoint client = pos - ClientOffset();
    const int cell = CellAt(client);
    // Uses SetSelected rather than MoveSelection, so a day of a neighbouring month does not turn
    // the page and the cells stay put under the held mouse.
    if (cell >= 0 && InPickRange(CellDay(cell))) {
        m_mouseState = MouseDay;
        m_result = CellDay(cell);
        SetSelected(m_result);
        return;
    }
    // Button geometry is in widget coordinates, hence pos here and client for cells and arrows.
    // The press merely arms the button; the release decides.
    if (m_todayButton->geometry().contains(pos) && m_todayButton->isEnabled()) {
        m_mouseState = MouseToday;
        m_result = m_today;
        m_todayButton->setDown(true);
        return;
    }
    if (m_cancelButton->geometry().contains(pos)) {
        m_mouseState = MouseCancel;
        m_result = JournalDate();
        m_cancelButton->setDown(true);
        return;
    }
    const Arrow arrow = ArrowAt(client);
    if (arrow != NoArrow) {
        // The first step comes at once and the timer adds more while the button is held. StepArrow
        // may repaint the page, but m_repeatArrow already makes the arrow draw as pressed.
        StopRepeat();
        m_repeatArrow = arrow;
        update(ArrowRect(arrow));
        StepArrow(arrow);
        m_repeatTimer.start();
    }
}

// Qt reports the second press of a quick pair as a double click. Passing it on makes fast clicks
// on an arrow count one by one.
void CCalendarWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    mousePressEvent(event);
}

void CCalendarWnd::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    const QPoint client = pos - ClientOffset();
    // Sliding off a held arrow ends the repeat, and coming back does not resume it.
    if (m_repeatArrow != NoArrow && !ClientArrowRect(static_cast<Arrow>(m_repeatArrow)).contains(client))
        StopRepeat();
    if (m_mouseState == MouseToday) {
        m_todayButton->setDown(m_todayButton->geometry().contains(pos) && m_todayButton->isEnabled());
    } else if (m_mouseState == MouseCancel) {
        m_cancelButton->setDown(m_cancelButton->geometry().contains(pos));
    } else if (m_mouseState == MouseDay) {
        // Dragging carries the highlight along; off the grid or outside the pick range the last
        // day stays.
        const int cell = CellAt(client);
        if (cell >= 0 && InPickRange(CellDay(cell))) {
            m_result = CellDay(cell);
            SetSelected(m_result);
        }
    }
}

void CCalendarWnd::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QPoint client = pos - ClientOffset();
    StopRepeat();
    // The state is copied and cleared first, so the press is over whichever branch follows.
    const int state = m_mouseState;
    m_mouseState = MouseNone;
    if (state == MouseToday) {
        m_todayButton->setDown(false);
        if (m_todayButton->geometry().contains(pos) && m_todayButton->isEnabled()) {
            m_result = m_today;
            PostDone(true);
        }
    } else if (state == MouseCancel) {
        m_cancelButton->setDown(false);
        if (m_cancelButton->geometry().contains(pos)) {
            m_result = JournalDate();
            PostDone(false);
        }
    } else if (state == MouseDay) {
        // Releasing away from a selectable cell accepts nothing: the calendar stays open with the
        // last day highlighted.
        const int cell = CellAt(client);
        if (cell >= 0 && InPickRange(CellDay(cell))) {
            m_result = CellDay(cell);
            PostDone(true);
        }
    }
}

void CCalendarWnd::hideEvent(QHideEvent* event)
{
    // A popup that the window system dismisses has lost the mouse: that is a cancel.
    QWidget::hideEvent(event);
    if (m_loop)
        Finish(false);
}

// Paints from the current state in layers: background, arrows, weekday letters and lines, day
// cells, and last the frame around today.
void CCalendarWnd::paintEvent(QPaintEvent* event)
{
    const SystemColours& colours = Colours(palette());
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.fillRect(rect(), Qt::white);
    qDrawWinPanel(&painter, rect(), palette(), true);
    // From here on coordinates are client coordinates. The clip is intersected, so the region set
    // from the event stays in force.
    painter.translate(ClientOffset());
    painter.setClipRect(QRect(0, 0, m_clientWidth, m_clientHeight), Qt::IntersectClip);

    for (int arrow = PrevMonthArrow; arrow <= NextYearArrow; ++arrow) {
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = m_arrows[static_cast<size_t>(arrow - 1)];
        // The arrows are drawn shapes, not child widgets; the one being repeated appears sunken.
        button.state = QStyle::State_Enabled | (arrow == m_repeatArrow ? QStyle::State_Sunken : QStyle::State_Raised);
        style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &button, &painter, this);
        QStyleOption indicator = button;
        indicator.rect = button.rect.adjusted(3, 3, -3, -3);
        indicator.palette.setColor(QPalette::ButtonText, Qt::black);
        const bool previous = arrow == PrevMonthArrow || arrow == PrevYearArrow;
        style()->drawPrimitive(previous ? QStyle::PE_IndicatorArrowLeft : QStyle::PE_IndicatorArrowRight, &indicator,
                               &painter, this);
    }

    painter.setFont(m_font);
    painter.setPen(Qt::black);
    for (int column = 0; column < 7; ++column) {
        const QRect strip(m_grid.left() + column * m_cellWidth, m_grid.top() - m_cellHeight, m_cellWidth, m_cellHeight);
        painter.drawText(strip, Qt::AlignCenter, QString(QLatin1Char(kWeekdayNames[column][0])));
    }
    const int gridRight = m_grid.left() + m_grid.width();
    const int gridBottom = m_grid.top() + m_grid.height();
    painter.drawLine(m_grid.left(), m_grid.top() - 1, gridRight, m_grid.top() - 1);
    painter.drawLine(m_grid.left(), gridBottom + 1, gridRight, gridBottom + 1);

    const JournalDate first = FirstCell();
    for (int cell = 0; cell < kCalendarCells; ++cell) {
        const JournalDate day = first.AddDays(cell);
        // At the ends of the representable dates a page can hold cells without a day; they stay
        // blank.
        if (!day.IsValid())
            continue;
        const QRect cellRect = ClientCellRect(cell);
        QColor text;
        // A mark wins over the month colouring, so marked days of neighbouring months are red too.
        // The selection overrides both with its own text colour.
        if (m_marks[static_cast<size_t>(cell)])
            text = kMarkColour;
        else if (day.Month() == m_displayed.Month() && day.Year() == m_displayed.Year())
            text = Qt::black;
        else
            text = colours.buttonShadow;
        if (day == m_selected) {
            painter.fillRect(cellRect.translated(1, 0), colours.highlight);
            text = colours.highlightText;
        }
        painter.setPen(text);
        painter.drawText(cellRect, Qt::AlignCenter | Qt::TextSingleLine, QString::number(day.Day()));
    }

    const int todayCell = CellOf(m_today);
    if (todayCell >= 0) {
        painter.setPen(QPen(kTodayFrameColour, 1));
        painter.setBrush(Qt::NoBrush);
        // Drawn after the cells so that no highlight covers it. A one-pixel pen makes drawRect
        // reach one pixel beyond the width and height, which the -1 takes back.
        painter.drawRect(ClientCellRect(todayCell).translated(1, 0).adjusted(0, 0, -1, -1));
    }
}
