/*
 * Presents the calendar to assistive tools as a pane whose children are its child widgets first,
 * then one list item for each painted day cell. The cells are not widgets, so their names,
 * rectangles and states are worked out from the calendar at each query. The day objects are
 * created together on first demand, kept in m_days and deleted with the pane.
 */
#include "dates/CalendarAccessible.h"

#include "base/AccessibleLeaf.h"
#include "dates/CCalendarWnd.h"
#include "dates/DateText.h"

#include <QPushButton>

namespace {

// Holds a cell number and not a date, so the same object describes another day once the displayed
// month changes. The parent owns it and outlives it.
class DayAccessible : public CAccessibleLeaf
{
public:
    DayAccessible(const CalendarAccessible* parent, int cell) : m_parent(parent), m_cell(cell) {}

    bool isValid() const override { return m_parent->isValid(); }
    QAccessibleInterface* parent() const override { return const_cast<CalendarAccessible*>(m_parent); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return {};
        const CCalendarWnd* calendar = m_parent->Calendar();
        const JournalDate day = calendar->FirstCell().AddDays(m_cell);
        return CalendarDayName(day, calendar->Marks()[static_cast<size_t>(m_cell)], day == calendar->Today());
    }

    QRect rect() const override
    {
        const CCalendarWnd* calendar = m_parent->Calendar();
        const QRect cell = calendar->CellRect(m_cell);
        // Only the corner needs mapping from window to screen coordinates; the size stays the
        // same.
        return QRect(calendar->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const CCalendarWnd* calendar = m_parent->Calendar();
        s.selectable = true;
        s.focusable = true;
        s.invisible = !calendar->isVisible();
        const bool selected = calendar->FirstCell().AddDays(m_cell) == calendar->SelectedDay();
        s.selected = selected;
        // Keyboard focus stays on the calendar window, so the selected day stands in as the
        // focused item while the window has it.
        s.focused = selected && calendar->hasFocus();
        return s;
    }

private:
    const CalendarAccessible* m_parent;
    int m_cell;
};

} // namespace

QString CalendarDayName(const JournalDate& day, bool hasEntry, bool today)
{
    QString name;
    FormatDisplayDate(name, day, 0);
    name += hasEntry ? QStringLiteral(": has an entry") : QStringLiteral(": no entry");
    if (today)
        name += QStringLiteral(", today");
    return name;
}

CalendarAccessible::CalendarAccessible(CCalendarWnd* calendar) : QAccessibleWidget(calendar, QAccessible::Pane) {}

CalendarAccessible::~CalendarAccessible()
{
    // Deleting through the id also removes the interface from Qt's registry, which a plain delete
    // would leave pointing at freed memory.
    for (QAccessibleInterface* day : m_days)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(day));
}

QAccessibleInterface* CalendarAccessible::Create(const QString&, QObject* object)
{
    if (auto* calendar = qobject_cast<CCalendarWnd*>(object))
        return new CalendarAccessible(calendar);
    // Null lets Qt try its other factories for this object.
    return nullptr;
}

CCalendarWnd* CalendarAccessible::Calendar() const
{
    return static_cast<CCalendarWnd*>(widget());
}

int CalendarAccessible::ButtonCount() const
{
    // The base class is named explicitly because the override of childCount() calls this method
    // and would recurse without end.
    return QAccessibleWidget::childCount();
}

// With four child widgets, cell 0 has index 4 and cell 41 has index 45, the last of 46 children.
int CalendarAccessible::DayIndex(int cell) const
{
    return ButtonCount() + cell;
}

int CalendarAccessible::childCount() const
{
    return ButtonCount() + kCalendarCells;
}

QAccessibleInterface* CalendarAccessible::child(int index) const
{
    const int buttons = ButtonCount();
    if (index < buttons)
        return QAccessibleWidget::child(index);
    const int cell = index - buttons;
    if (cell >= kCalendarCells)
        return nullptr;
    // The list is either empty or complete and in cell order, so a cell number is also its
    // position in m_days.
    if (m_days.empty()) {
        for (int i = 0; i < kCalendarCells; ++i) {
            auto* day = new DayAccessible(this, i);
            QAccessible::registerAccessibleInterface(day);
            m_days.push_back(day);
        }
    }
    return m_days[static_cast<size_t>(cell)];
}

int CalendarAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Before the first day is requested the list is empty and the search falls through to the
    // child widgets.
    for (size_t i = 0; i < m_days.size(); ++i)
        if (m_days[i] == child)
            return ButtonCount() + static_cast<int>(i);
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* CalendarAccessible::childAt(int x, int y) const
{
    const CCalendarWnd* calendar = Calendar();
    const QPoint local = calendar->mapFromGlobal(QPoint(x, y));
    // Points outside the grid, such as those over a button, are left to the base class.
    for (int cell = 0; cell < kCalendarCells; ++cell)
        if (calendar->CellRect(cell).contains(local))
            return child(DayIndex(cell));
    return QAccessibleWidget::childAt(x, y);
}

QString CalendarAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name)
        return QStringLiteral("Calendar");
    return QAccessibleWidget::text(t);
}
