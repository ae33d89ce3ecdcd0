/*
 * Walks through the days of 2000 and switches to the information page and back. The year doubles
 * as the mode: while it is 1999 the steps are refused, and the saved month and day hold the way
 * back.
 */
#include "thought/ThoughtPage.h"

#include "dates/DateText.h"
#include "dates/JournalDate.h"

ThoughtPage::ThoughtPage(int month, int day)
{
    // A pair that is no day of 2000, such as 30 February, leaves the defaults, 1 January.
    if (month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, 2000)) {
        m_month = month;
        m_day = day;
    }
}

QString ThoughtPage::Key() const
{
    return FormatDateKey(JournalDate(m_year, m_month, m_day));
}

QString ThoughtPage::Caption() const
{
    if (ShowsInformation())
        return QStringLiteral("Theme Information");
    return QStringLiteral("Thought of the Day for ") + FormatDatePattern(JournalDate(m_year, m_month, m_day), "%B %#d");
}

bool ThoughtPage::Back()
{
    if (ShowsInformation())
        return false;
    if (m_day > 1) {
        --m_day;
        return true;
    }
    if (m_month == 1)
        return false;
    --m_month;
    // Uses the month already lowered: back from 1 March gives 29 February.
    m_day = DaysInMonth(m_month, 2000);
    return true;
}

bool ThoughtPage::Ahead()
{
    if (ShowsInformation())
        return false;
    if (m_day < DaysInMonth(m_month, 2000)) {
        ++m_day;
        return true;
    }
    if (m_month == 12)
        return false;
    ++m_month;
    m_day = 1;
    return true;
}

void ThoughtPage::ShowInformation()
{
    // A second call would save 31 December over the day to return to.
    if (ShowsInformation())
        return;
    m_savedMonth = m_month;
    m_savedDay = m_day;
    m_year = 1999;
    m_month = 12;
    m_day = 31;
}

void ThoughtPage::ReturnToThought()
{
    if (!ShowsInformation())
        return;
    m_year = 2000;
    m_month = m_savedMonth;
    m_day = m_savedDay;
}
