#pragma once

#include "dates/JournalDate.h"

#include <QDialog>

class CSearchResultList;
class QFrame;

// "Search Results": the rows of a search result table; OK (or Enter, or a double-click) chooses the highlighted
// row's day.
class CSearchResultsDlg : public QDialog
{
    Q_OBJECT

public:
    // The list's control id, as its notifications name it.
    static constexpr int kListId = 101;

    explicit CSearchResultsDlg(const QString& tablePath, QWidget* parent = nullptr);
    ~CSearchResultsDlg() override;

    // The day of the row chosen with OK; empty before that.
    JournalDate ChosenDay() const { return m_chosen; }
    CSearchResultList* List() const { return m_list; }

public slots:
    void accept() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CSearchResultList* m_list;
    QFrame* m_frame;
    JournalDate m_chosen;
};
