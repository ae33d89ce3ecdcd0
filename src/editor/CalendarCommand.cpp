#include "editor/CalendarCommand.h"

#include "dates/CCalendarWnd.h"
#include "doc/CJournalDoc.h"

#include <QPointer>
#include <QWidget>

#include <vector>

bool RunCalendarCommand(CJournalDoc* doc, QWidget* clientArea, CUserPrompts& prompts,
                        const std::function<void(CCalendarWnd&)>& beforePick)
{
    if (!doc)
        return false;
    QPointer<CJournalDoc> guard(doc);
    CCalendarWnd calendar;
    if (beforePick)
        beforePick(calendar);
    const QPoint origin = clientArea ? clientArea->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    const CalendarMarksSource marks = [guard](const CalendarDays& days) {
        CalendarMarks flags{};
        if (!guard)
            return flags;
        const std::vector<bool> found = guard->DaysWithEntries(std::vector<JournalDate>(days.begin(), days.end()));
        for (size_t i = 0; i < flags.size() && i < found.size(); ++i)
            flags[i] = found[i];
        return flags;
    };
    const std::optional<JournalDate> picked = calendar.PickDate(origin, doc->CurrentDay(), marks);
    if (!picked || !guard)
        return false;
    return guard->GoToDay(*picked, prompts);
}
