#pragma once

#include <functional>

class CCalendarWnd;
class CJournalDoc;
class CUserPrompts;
class QWidget;

// The Calendar command: the month calendar at the top-left corner of the entry view's client area, starting from
// the current day, with the journal's entries marked; a day picked becomes the current day. The document may go
// away while the calendar is open; then nothing happens. beforePick runs once the calendar is made (for tests).
// Returns true when the day changed hands.
bool RunCalendarCommand(CJournalDoc* doc, QWidget* clientArea, CUserPrompts& prompts,
                        const std::function<void(CCalendarWnd&)>& beforePick = {});
