#pragma once

#include "dates/JournalDate.h"
#include "review/JournalFigures.h"

#include <QDialog>

#include <optional>
#include <vector>

class CMonthChart;
class CYearView;
class QLabel;
class QToolButton;

// "Journal overview": the journal's figures, the year view of one year (chosen with the arrows beside its number)
// and the entries and words per month of that year. Opening a day in the year view closes the window with it.
class CJournalOverviewDlg : public QDialog
{
    Q_OBJECT

public:
    // days (in date order) must outlive the dialog; the year view opens on day.
    CJournalOverviewDlg(const std::vector<ReviewDay>& days, const JournalFigures& figures, const JournalDate& day,
                        QWidget* parent = nullptr);

    std::optional<JournalDate> ChosenDay() const { return m_chosen; }
    CYearView* YearView() const { return m_yearView; }
    CMonthChart* MonthChart() const { return m_chart; }
    QToolButton* PreviousYearButton() const { return m_previous; }
    QToolButton* NextYearButton() const { return m_next; }
    QLabel* YearLabel() const { return m_yearLabel; }

private:
    void ShowYear(int year);

    const std::vector<ReviewDay>& m_days;
    CYearView* m_yearView;
    CMonthChart* m_chart;
    QToolButton* m_previous;
    QToolButton* m_next;
    QLabel* m_yearLabel;
    std::optional<JournalDate> m_chosen;
};
