/*
 * Runs the two commands for looking back: each opens the entries table, reads what it needs,
 * closes the table and only then shows a dialog. The dialogs work on the copied results, so the
 * table is not held open while the user looks. A day chosen there is handed to the document to go
 * to.
 */
#include "review/ReviewCommands.h"

#include "base/CUserPrompts.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"

namespace {

const QString kCannotRead = QStringLiteral("The journal's entries could not be read.");

} // namespace

void ShowJournalOverview(CJournalDoc& doc, CReviewDialogs& dialogs, CUserPrompts& prompts, const JournalDate& today)
{
    // The figures come from the table, so text still in the editor has to be saved first to be
    // counted.
    if (!doc.OnSaveDocument(prompts))
        return;
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        prompts.ShowMessage(kCannotRead);
        return;
    }
    const ReviewScan scan = ReadReviewDays(*store.Entries());
    (void)store.CloseEntriesTable();
    // A scan that broke off still has the days before the failure, so the overview is shown with
    // those after the message.
    if (!scan.status.ok())
        prompts.ShowMessage(QStringLiteral("The journal's entries could not all be read; the figures stop there."));
    const JournalFigures figures = SummarizeDays(scan.days, today);
    const JournalDate start = doc.CurrentDay().IsValid() ? doc.CurrentDay() : today;
    if (const std::optional<JournalDate> day = dialogs.ShowOverview(scan.days, figures, start))
        (void)doc.GoToDay(*day, prompts);
}

void ShowOnThisDay(CJournalDoc& doc, CReviewDialogs& dialogs, CUserPrompts& prompts, bool onlyWhenAny)
{
    const JournalDate inView = doc.CurrentDay();
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        if (!onlyWhenAny)
            prompts.ShowMessage(kCannotRead);
        return;
    }
    // Only years before the one in view are read, so unsaved text of the day in view makes no
    // difference here.
    const OnThisDayList list = FindOnThisDay(*store.Entries(), inView);
    (void)store.CloseEntriesTable();
    // onlyWhenAny silences failures too. Entries found before a failure are still offered below.
    if (!list.status.ok() && !onlyWhenAny)
        prompts.ShowMessage(kCannotRead);
    if (list.entries.empty()) {
        if (!onlyWhenAny && list.status.ok())
            prompts.ShowMessage(QStringLiteral("There are no entries of this day in earlier years."),
                                CUserPrompts::Icon::Information);
        return;
    }
    if (const std::optional<JournalDate> day = dialogs.ChooseOnThisDay(inView, list.entries))
        (void)doc.GoToDay(*day, prompts);
}
