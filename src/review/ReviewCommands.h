#pragma once

#include "dates/JournalDate.h"
#include "review/JournalFigures.h"
#include "review/OnThisDay.h"

#include <optional>
#include <vector>

class CJournalDoc;
class CUserPrompts;

// The windows of looking back, so that the commands' logic never touches a widget. The Qt implementation lives in
// quillora_review_dialogs; tests script it.
class CReviewDialogs
{
public:
    virtual ~CReviewDialogs() = default;
    // The Journal overview over the days read, its year view opening on day: the day the user opened, or nothing.
    virtual std::optional<JournalDate> ShowOverview(const std::vector<ReviewDay>& days, const JournalFigures& figures,
                                                    const JournalDate& day) = 0;
    // On this day for the day in view over its entries (never empty): the one the user opened, or nothing.
    virtual std::optional<JournalDate> ChooseOnThisDay(const JournalDate& inView,
                                                       const std::vector<OnThisDayEntry>& entries) = 0;
};

// Journal overview: saves the day in view (a failed save is told as moving to another day tells it, and nothing is
// shown), reads the figures of the whole journal with today as given, shows them and goes to the day opened there.
void ShowJournalOverview(CJournalDoc& doc, CReviewDialogs& dialogs, CUserPrompts& prompts, const JournalDate& today);

// On this day: the entries of the day in view's month and day in earlier years, and the day opened there. With none,
// "There are no entries of this day in earlier years." unless onlyWhenAny, which shows nothing then (the start).
void ShowOnThisDay(CJournalDoc& doc, CReviewDialogs& dialogs, CUserPrompts& prompts, bool onlyWhenAny = false);
