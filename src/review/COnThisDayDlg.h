#pragma once

#include "dates/JournalDate.h"
#include "review/OnThisDay.h"

#include <QDialog>

#include <optional>
#include <vector>

class QTreeWidget;

// "On this day": the entries of the day in view's month and day in earlier years, newest first, with the year,
// the first line and the words. Enter, a double click or Open opens the chosen one.
class COnThisDayDlg : public QDialog
{
    Q_OBJECT

public:
    COnThisDayDlg(const JournalDate& inView, const std::vector<OnThisDayEntry>& entries, QWidget* parent = nullptr);

    std::optional<JournalDate> ChosenDay() const { return m_chosen; }
    QTreeWidget* List() const { return m_list; }

private:
    void Open();

    QTreeWidget* m_list;
    std::optional<JournalDate> m_chosen;
};
