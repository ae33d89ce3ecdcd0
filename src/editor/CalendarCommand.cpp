/*
 * Opens the month calendar over the entry view and moves the document to the day picked.
 */
#include "editor/CalendarCommand.h"

#include "dates/CCalendarWnd.h"
#include "doc/CJournalDoc.h"

#include <QPointer>
#include <QWidget>

bool RunCalendarCommand(CJournalDoc* doc, QWidget* clientArea, CUserPrompts& prompts,
                        const std::function<void(CCalendarWnd&)>& beforePick)
{
    if (!doc)
        return false;
    // The QPointer turns null if the document is destroyed while the calendar is open, so the code
    // after PickDate uses guard and not doc.
    QPointer<CJournalDoc> guard(doc);
    CCalendarWnd calendar;
    if (beforePick)
        beforePick(calendar);
    const QPoint origin = clientArea ? clientArea->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
    // The document's marks hold it weakly: once it is gone they mark nothing.
    const CalendarMarksSource marks = doc->EntryMarksCallback();
    const std::optional<JournalDate> picked = calendar.PickDate(origin, doc->CurrentDay(), marks);
    if (!picked || !guard)
        return false;
    return guard->GoToDay(*picked, prompts);
}
