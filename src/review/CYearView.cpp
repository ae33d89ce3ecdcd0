/*
 * Shows a year as a grid of boxes and lets keys and mouse move a current day through it. Keys,
 * clicks and SetYear all change the day through SetCurrentDay, which refuses days outside the
 * journal's range, refills the figures when the year changes and then sends the signals. m_words
 * holds one number for each day of m_year, counted from 1 January, and painting and tooltips read
 * from it, so a change of m_year must be followed by Refill. ItemRect turns an index into a box
 * and IndexAt turns a point back into an index; both rest on the same origin, step and first
 * weekday.
 */
#include "review/CYearView.h"

#include "dates/DateText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int kCell = 13;
constexpr int kGap = 3;
// In such a year 1 January takes slot 6 and 31 December slot 6 + 365 = 371; 371 / 7 = 53 is the
// 54th column, counted from 0.
constexpr int kWeeks = 54; // the most columns a year needs: 1 January on a Sunday of a leap year

// Blends each channel in a straight line: 0 gives from, 1 gives to. The amount must lie between 0
// and 1 to stay within the range of a colour.
QColor Mix(const QColor& from, const QColor& to, qreal amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QString WordsText(long long words)
{
    return words == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(QLocale().toString(words));
}

} // namespace

CYearView::CYearView(QWidget* parent) : QWidget(parent)
{
    InstallPaintedItemsAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Days of the year"));
    setMouseTracking(true);
    // m_year is still 0, so this counts as a new year, and Refill gives m_words its size before
    // anything is painted.
    SetCurrentDay(JournalDate::Today());
}

// Only the pointer is kept, but the words are copied into m_words. A later change to the vector
// does not show until SetDays is called again or the year changes.
void CYearView::SetDays(const std::vector<ReviewDay>* days)
{
    m_days = days;
    Refill();
}

// From 29 February 2024 to 2023 the day becomes 28 February, and it stays the 28th on the way back
// to 2024. SetCurrentDay ignores a year outside the journal's range.
void CYearView::SetYear(int year)
{
    JournalDate day(year, m_current.Month(), m_current.Day());
    if (!day.IsValid())
        day = JournalDate(year, m_current.Month(), 28); // 29 February in a year without one
    SetCurrentDay(day);
}

// A refused day leaves everything unchanged and sends no signal, which is how the arrow keys stop
// at the ends of the journal's range. The day, the year and the figures are all set before the
// first signal, so a slot can read them; yearChanged comes before currentDayChanged.
void CYearView::SetCurrentDay(const JournalDate& day)
{
    if (!day.IsValid() || !day.IsInJournalRange() || day == m_current)
        return;
    const bool newYear = day.Year() != m_year;
    m_current = day;
    if (newYear) {
        m_year = day.Year();
        Refill();
        emit yearChanged(m_year);
    }
    update();
    NotifyPaintedItemFocus(this);
    emit currentDayChanged(m_current);
}

void CYearView::Refill()
{
    // Every day starts as having no entry, and only days found in the list are overwritten. The
    // size follows the year, 365 or 366.
    m_words.assign(std::size_t(ItemCount()), -1);
    m_mostWords = 0;
    if (!m_days)
        return;
    const JournalDate first(m_year, 1, 1);
    // The binary search relies on the list being in date order, as does the loop, which stops at
    // the first day of another year.
    auto it = std::lower_bound(m_days->begin(), m_days->end(), first,
                               [](const ReviewDay& d, const JournalDate& day) { return d.day < day; });
    for (; it != m_days->end() && it->day.Year() == m_year; ++it) {
        const auto index = std::size_t(JournalDate::DaysBetween(first, it->day));
        // An entry with no words is stored as 0 and so stays distinct from a missing one (-1).
        // Damaged days don't count towards the maximum that sets the shading.
        m_words[index] = it->damaged ? -2 : it->words;
        if (!it->damaged)
            m_mostWords = std::max(m_mostWords, it->words);
    }
    update();
}

// The index is not checked here: 365 in a common year gives 1 January of the next.
JournalDate CYearView::DayAt(int index) const
{
    return JournalDate(m_year, 1, 1) + index;
}

QString CYearView::DayText(int index) const
{
    if (index < 0 || index >= ItemCount())
        return {};
    QString date;
    FormatDisplayDate(date, FormatDateKey(DayAt(index)), kTitleDisplayFormat);
    const long long words = m_words[std::size_t(index)];
    if (words == -1)
        return date + QStringLiteral(": no entry");
    if (words == -2)
        return date + QStringLiteral(": the entry is damaged");
    return date + QStringLiteral(": ") + WordsText(words);
}

int CYearView::ItemCount() const
{
    return IsLeapYear(m_year) ? 366 : 365;
}

int CYearView::CurrentItem() const
{
    return m_current.Year() == m_year ? int(JournalDate::DaysBetween(JournalDate(m_year, 1, 1), m_current)) : -1;
}

// DayOfWeek counts from Sunday as 1, so Sunday gives (1 + 5) % 7 = 6 and Monday (2 + 5) % 7 = 0.
int CYearView::FirstWeekday() const
{
    return (JournalDate(m_year, 1, 1).DayOfWeek() + 5) % 7;
}

int CYearView::Step() const
{
    return kCell + kGap;
}

// Makes room for the weekday names on the left and the month names above, so the grid shifts with
// the font.
QPoint CYearView::GridOrigin() const
{
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(QStringLiteral("Wed")) + 8, fm.height() + 4};
}

// Slots count from the Monday of the first week. In 2024, which began on a Monday, 1 February has
// index 31 and slot 31, so column 4 and row 3, a Thursday.
QRect CYearView::ItemRect(int index) const
{
    const int slot = index + FirstWeekday();
    const QPoint origin = GridOrigin();
    return {origin.x() + (slot / 7) * Step(), origin.y() + (slot % 7) * Step(), kCell, kCell};
}

int CYearView::IndexAt(const QPoint& pos) const
{
    const QPoint p = pos - GridOrigin();
    // Negative offsets must go first, since division rounds towards zero and would put -3 in
    // column 0. With a step of 16, remainders 13 to 15 lie in the gap between boxes.
    if (p.x() < 0 || p.y() < 0 || p.x() % Step() >= kCell || p.y() % Step() >= kCell)
        return -1;
    const int week = p.x() / Step();
    const int weekday = p.y() / Step();
    // A point below Sunday's row would otherwise count as a Monday of the following week.
    if (weekday > 6 || week >= kWeeks)
        return -1;
    const int index = week * 7 + weekday - FirstWeekday();
    // Slots before 1 January give a negative index and those after 31 December one that is too
    // large; neither is a day.
    return index >= 0 && index < ItemCount() ? index : -1;
}

// Uses the full 54 columns for any year, so the size does not jump when the year changes.
QSize CYearView::sizeHint() const
{
    const QPoint origin = GridOrigin();
    return {origin.x() + kWeeks * Step() + 4, origin.y() + 7 * Step() + 4};
}

bool CYearView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const int index = IndexAt(help->pos());
        // Given the box as its area, the tooltip goes away once the mouse leaves that day.
        if (index >= 0)
            QToolTip::showText(help->globalPos(), DayText(index), this, ItemRect(index));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void CYearView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor base = pal.color(QPalette::Base);
    const QColor mark = pal.color(QPalette::Highlight);
    const QColor text = pal.color(QPalette::WindowText);
    const QPoint origin = GridOrigin();

    // Weekday names on Monday, Wednesday and Friday; month names over the week of each month's first day.
    p.setPen(text);
    const QFontMetrics fm(font());
    for (int weekday : {0, 2, 4}) {
        const QRect row(0, origin.y() + weekday * Step(), origin.x() - 6, kCell);
        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, QLocale::c().dayName(weekday + 1, QLocale::ShortFormat));
    }
    for (int month = 1; month <= 12; ++month) {
        const int index = int(JournalDate::DaysBetween(JournalDate(m_year, 1, 1), JournalDate(m_year, month, 1)));
        const QRect cell = ItemRect(index);
        p.drawText(QPoint(cell.x(), fm.ascent()), QLocale::c().monthName(month, QLocale::ShortFormat));
    }

    for (int i = 0; i < ItemCount(); ++i) {
        const QRect cell = ItemRect(i);
        const long long words = m_words[std::size_t(i)];
        if (words == -1) {
            // No entry: an empty box.
            p.setPen(Mix(base, text, 0.25));
            p.setBrush(base);
            // An outline one pixel wide is drawn one pixel beyond the rectangle's size, so the box
            // is shrunk by one to stay within its cell.
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        } else if (words == -2) {
            p.setPen(Mix(base, text, 0.6));
            p.setBrush(QBrush(text, Qt::DiagCrossPattern));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        } else {
            // Four shades by the share of the year's longest entry; an entry without words has the lightest.
            const int level = m_mostWords > 0 ? std::min(3, int(words * 4 / (m_mostWords + 1))) : 0;
            // The + 1 keeps the longest entry below 4. With a maximum of 400, 100 words give 400 /
            // 401 = 0, 101 words give 1 and 400 words give 3. Level 0 still has 35% of the
            // highlight colour, so it differs from an empty day, and level 3 has all of it.
            const QColor fill = Mix(base, mark, 0.35 + 0.65 * level / 3.0);
            p.setPen(Mix(fill, text, 0.2));
            p.setBrush(fill);
            p.drawRect(cell.adjusted(0, 0, -1, -1));
        }
    }

    // Drawn after all the boxes so that none paints over the frame, which is paler while the view
    // lacks the keyboard focus.
    const int current = CurrentItem();
    if (current >= 0) {
        QPen pen(hasFocus() ? text : Mix(base, text, 0.6), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(ItemRect(current).adjusted(-1, -1, 0, 0));
    }
}

void CYearView::mousePressEvent(QMouseEvent* e)
{
    const int index = IndexAt(e->position().toPoint());
    if (e->button() != Qt::LeftButton || index < 0) {
        QWidget::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The current day moves before dayActivated is sent with it. A click on the day that is
    // already current changes nothing here but still opens it.
    SetCurrentDay(DayAt(index));
    emit dayActivated(m_current);
}

// Up and Down go by date, not by box, so Up on 1 January leads into the previous year. Keys not
// handled here go to the base class, so that the dialog around the view can still react to them.
void CYearView::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Up:
        SetCurrentDay(m_current - 1);
        break;
    case Qt::Key_Down:
        SetCurrentDay(m_current + 1);
        break;
    case Qt::Key_Left:
        SetCurrentDay(m_current - 7);
        break;
    case Qt::Key_Right:
        SetCurrentDay(m_current + 7);
        break;
    case Qt::Key_PageUp:
        SetYear(m_year - 1);
        break;
    case Qt::Key_PageDown:
        SetYear(m_year + 1);
        break;
    case Qt::Key_Home:
        SetCurrentDay(JournalDate(m_year, 1, 1));
        break;
    case Qt::Key_End:
        SetCurrentDay(JournalDate(m_year, 12, 31));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit dayActivated(m_current);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void CYearView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // The frame's colour depends on the focus, so gaining or losing it needs a repaint.
    update();
    NotifyPaintedItemFocus(this);
}

void CYearView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}
