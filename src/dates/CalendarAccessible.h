#pragma once

#include <QAccessibleWidget>

#include <vector>

class CCalendarWnd;
class JournalDate;

// What a screen reader says for one day of the calendar: the full date, whether it holds an entry, and today.
QString CalendarDayName(const JournalDate& day, bool hasEntry, bool today);

// The calendar draws its days itself, so a screen reader would see only the four buttons: this interface adds one
// child a day of the grid after them, each named with CalendarDayName and selected when it is the selected day.
class CalendarAccessible : public QAccessibleWidget
{
public:
    explicit CalendarAccessible(CCalendarWnd* calendar);
    ~CalendarAccessible() override;

    // The factory for QAccessible::installFactory.
    static QAccessibleInterface* Create(const QString& className, QObject* object);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

    CCalendarWnd* Calendar() const;
    // The child index of a grid cell.
    int DayIndex(int cell) const;

private:
    int ButtonCount() const;
    mutable std::vector<QAccessibleInterface*> m_days;
};
