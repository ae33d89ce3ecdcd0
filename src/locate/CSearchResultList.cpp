/*
 * Feeds a search result table to the general list: the base class moves the table from record to
 * record, and the overrides here read the columns from wherever it stands.
 */
#include "locate/CSearchResultList.h"

#include "dates/DateText.h"

CSearchResultList::CSearchResultList(QWidget* parent) : CDataList(parent) {}

// The base class lets go of the table before it is closed, so it keeps no pointer into a closed
// one.
CSearchResultList::~CSearchResultList()
{
    SetTable(nullptr);
    (void)m_results.Close();
}

void CSearchResultList::AttachTable()
{
    SetTable(m_results.Open(m_path).ok() ? m_results.Table() : nullptr);
    // The longest date of the column's format: every month name with every weekday name, a two-digit day.
    QStringList dates;
    // Seven days in a row meet every weekday, and 22 to 28 exist in every month: 12 * 7 = 84
    // samples.
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            QString text;
            dates << FormatDisplayDate(text, JournalDate(2000, month, day), kSearchResultDisplayFormat);
        }
    }
    AddColumn(QStringLiteral("DATE"), 20, dates);
    AddColumn(QStringLiteral("ENTRY"), -1);
}

// Drawing leaves the table on other records, so it is first moved to the highlighted one.
QString CSearchResultList::CurrentKey()
{
    return GoToCurrentRecord() ? m_results.CurrentKey() : QString();
}

void CSearchResultList::GetCellText(QString& text, int column)
{
    text.clear();
    if (column == 1)
        FormatDisplayDate(text, m_results.CurrentKey(), kSearchResultDisplayFormat);
    else if (column == 2)
        text = m_results.CurrentContext();
}
