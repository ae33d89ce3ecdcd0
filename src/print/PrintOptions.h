#pragma once

#include "dates/JournalDate.h"

#include <QString>

class CUserPrompts;

// What "Print your journal" asks; made afresh for every print run.
struct PrintOptions
{
    enum What
    {
        CurrentEntry = 0,
        EntireJournal = 1,
        DateRange = 2,
    };
    enum TopicMode
    {
        AllText = 0,
        OnlyTopics = 1,
        ExceptTopics = 2,
    };
    enum Target
    {
        Printer = 0,
        TextContinuous = 1,
        TextLines = 2,
        TextFormFeeds = 3,
        PdfFile = 4,
    };

    int what = CurrentEntry;
    QString startText;
    QString endText;
    JournalDate startDate; // set from the texts when what is DateRange
    JournalDate endDate;
    int topicMode = AllText;
    QString topicFilter;
    int startingPage = 1;
    bool printTopicNames = true;
    bool newPagePerDay = false;
    int printTo = Printer;

    bool IsTextTarget() const { return printTo >= TextContinuous && printTo <= TextFormFeeds; }
};

inline constexpr int kMinStartingPage = 1;
inline constexpr int kMaxStartingPage = 1000000;
// The arrows of the starting page field go no further than this.
inline constexpr int kStartingPageArrowMax = 32767;

// Which field a refused value came from, so the dialog can put the focus there.
enum class PrintOptionsField
{
    None,
    StartingPage,
    StartDate,
    EndDate,
};

// What "&Print" checks before the dialog closes: the starting page as typed (a whole number from 1 to 1000000)
// and, for a range, the two dates (an empty start is 1 January 100, an empty end 31 December 9999). A refused
// value is told through prompts and named in the result; None means options is complete.
PrintOptionsField CheckPrintOptions(PrintOptions& options, const QString& startingPageText, CUserPrompts& prompts);
