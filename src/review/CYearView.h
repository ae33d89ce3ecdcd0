#pragma once

#include "dates/JournalDate.h"
#include "review/JournalFigures.h"
#include "review/PaintedItems.h"

#include <QWidget>

#include <vector>

// A year at a glance: the year's days in a grid of weeks (columns) by weekday (rows, Monday first), each day with an
// entry shaded by its words, a day without one left empty. The arrow keys move the current day (up and down a
// day, left and right a week, Page Up and Page Down a year), Home and End go to the year's first and last day, a
// click or Enter opens a day; the tooltip gives the date and the words.
class CYearView : public QWidget, public CPaintedItems
{
    Q_OBJECT

public:
    explicit CYearView(QWidget* parent = nullptr);

    // The days with an entry, in date order; they must outlive the view.
    void SetDays(const std::vector<ReviewDay>* days);
    // Shows year, keeping the current day's month and day where the year has them.
    void SetYear(int year);
    int Year() const { return m_year; }
    // Makes day current, showing its year.
    void SetCurrentDay(const JournalDate& day);
    JournalDate CurrentDay() const { return m_current; }

    // The day of the year at index (0 for 1 January), and what the tooltip says of it.
    JournalDate DayAt(int index) const;
    QString DayText(int index) const;
    int IndexAt(const QPoint& pos) const; // -1 outside the days

    int ItemCount() const override;
    QString ItemText(int index) const override { return DayText(index); }
    QRect ItemRect(int index) const override;
    int CurrentItem() const override;
    QAccessible::Role WidgetRole() const override { return QAccessible::List; }
    QAccessible::Role ItemRole() const override { return QAccessible::ListItem; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void currentDayChanged(const JournalDate& day);
    void yearChanged(int year);
    void dayActivated(const JournalDate& day);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Refill();
    int Step() const;
    QPoint GridOrigin() const;
    int FirstWeekday() const; // of 1 January, 0 for Monday

    const std::vector<ReviewDay>* m_days = nullptr;
    int m_year = 0;
    JournalDate m_current;
    std::vector<long long> m_words; // a day of the year: its words, -1 without an entry, -2 damaged
    long long m_mostWords = 0;
};
