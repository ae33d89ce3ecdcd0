#pragma once

#include <QString>

// Which page the Thought of the Day dialog shows: a day of the year 2000, or the theme's information (the record
// of 31 December 1999), remembering the day to return to. Back and Ahead stay within 1 January to 31 December.
class ThoughtPage
{
public:
    // A month and day of any year; 29 February is kept (the year 2000 has it).
    ThoughtPage(int month, int day);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    bool ShowsInformation() const { return m_year == 1999; }

    // The key of the record to show ("20000105", or "19991231" for the information).
    QString Key() const;
    // "Thought of the Day for January 5", or "Theme Information".
    QString Caption() const;

    // False, with nothing changed, on 1 January (Back) or 31 December (Ahead), or while the information is shown.
    bool Back();
    bool Ahead();
    // To the information page and back to the day shown before it.
    void ShowInformation();
    void ReturnToThought();

private:
    int m_year = 2000;
    int m_month = 1;
    int m_day = 1;
    int m_savedMonth = 1;
    int m_savedDay = 1;
};
