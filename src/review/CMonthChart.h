#pragma once

#include "review/JournalFigures.h"
#include "review/PaintedItems.h"

#include <QWidget>

#include <array>

// Entries and words per month of one year as bars, two a month (entries, then words), each kind scaled to its own
// busiest month, painted in the palette's colours. Screen readers read one item a month.
class CMonthChart : public QWidget, public CPaintedItems
{
    Q_OBJECT

public:
    explicit CMonthChart(QWidget* parent = nullptr);

    void SetMonths(int year, const std::array<ReviewTally, 12>& months);

    int ItemCount() const override { return 12; }
    QString ItemText(int index) const override;
    QRect ItemRect(int index) const override;
    int CurrentItem() const override { return -1; }
    QAccessible::Role WidgetRole() const override { return QAccessible::Chart; }
    QAccessible::Role ItemRole() const override { return QAccessible::StaticText; }

    QSize sizeHint() const override { return {640, 180}; }
    QSize minimumSizeHint() const override { return {360, 140}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QRect PlotArea() const;

    int m_year = 0;
    std::array<ReviewTally, 12> m_months{};
};
