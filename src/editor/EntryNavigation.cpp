/*
 * Moves the journal's current day: to a neighbouring, first or last entry, by a number of days, or
 * to a typed date. Searches for an entry open the entries table, position it by date key and read
 * the day from the record reached. Once the table is open, every way out of FindFilledEntry passes
 * through TakeCurrent or Fail, which close it. The document changes day only afterwards, through
 * GoToDay.
 */
#include "editor/EntryNavigation.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"

namespace {

const char kCannotRead[] = "The entries of this journal cannot be read, so the entry cannot be found.";

// Reads the DATE of the current record, closes the table and turns the key into a day.
std::optional<JournalDate> TakeCurrent(CJournalStore& store)
{
    // The key is copied before the table is closed, since the record can no longer be read after
    // that. A key that is no valid day gives nullopt without a message.
    const std::string key = store.Entries()->Table().FieldText(store.Entries()->DateField());
    (void)store.CloseEntriesTable();
    const JournalDate day = DateFromKey(std::string_view(key));
    if (!day.IsValid())
        return std::nullopt;
    return day;
}

std::optional<JournalDate> Fail(CJournalStore& store, CUserPrompts* prompts, const char* message)
{
    (void)store.CloseEntriesTable();
    if (prompts)
        prompts->ShowMessage(QString::fromLatin1(message), CUserPrompts::Icon::Exclamation);
    return std::nullopt;
}

} // namespace

std::optional<JournalDate> FindFilledEntry(CJournalStore& store, const JournalDate& current, EntryStep step,
                                           CUserPrompts& prompts)
{
    // The table did not open, so this path shows the message itself and has nothing to close.
    if (!store.OpenEntriesTable()) {
        prompts.ShowMessage(QString::fromLatin1(kCannotRead), CUserPrompts::Icon::Exclamation);
        return std::nullopt;
    }
    xbase::Table& table = store.Entries()->Table();

    if (step == EntryStep::First || step == EntryStep::Last) {
        const xbase::Result<bool> found = step == EntryStep::First ? table.Top() : table.Bottom();
        if (!found)
            return Fail(store, &prompts, kCannotRead);
        if (!*found)
            return Fail(store, &prompts, kNoEntriesYet);
        return TakeCurrent(store);
    }

    const QString key = FormatDateKey(current);
    // The current day need not have an entry. With entries on the 3rd and 7th, seeking the 5th
    // gives After and stands on the 7th: Next takes that record as it is, while Previous skips
    // back to the 3rd.
    const xbase::Result<xbase::SeekResult> sought = table.Seek(key.toStdString());
    if (!sought)
        return Fail(store, &prompts, kCannotRead);

    if (step == EntryStep::Next) {
        switch (*sought) {
        case xbase::SeekResult::Exact: {
            // Only an exact hit stands on the current day itself and has to be skipped.
            const xbase::Result<xbase::SkipResult> skipped = table.Skip(1);
            if (!skipped)
                return Fail(store, &prompts, kCannotRead);
            if (*skipped != xbase::SkipResult::Moved)
                return Fail(store, &prompts, kNoMoreEntries);
            return TakeCurrent(store);
        }
        case xbase::SeekResult::After:
            return TakeCurrent(store);
        case xbase::SeekResult::Eof:
            return Fail(store, &prompts, kNoMoreEntries);
        }
        return Fail(store, &prompts, kCannotRead);
    }

    // Previous: from the day or the next greater key one record back; past every key, the last record.
    if (*sought == xbase::SeekResult::Eof) {
        // Past the last key there is no record to step back from. With entries on the 3rd and 7th
        // and the 9th as current day, Previous lands on the 7th.
        const xbase::Result<bool> found = table.Bottom();
        if (!found)
            return Fail(store, &prompts, kCannotRead);
        if (!*found)
            return Fail(store, &prompts, kNoEntriesYet);
        return TakeCurrent(store);
    }
    const xbase::Result<xbase::SkipResult> skipped = table.Skip(-1);
    if (!skipped)
        return Fail(store, &prompts, kCannotRead);
    if (*skipped != xbase::SkipResult::Moved)
        return Fail(store, &prompts, kNoMoreEntries);
    return TakeCurrent(store);
}

bool GoToFilledEntry(CJournalDoc& doc, EntryStep step, CUserPrompts& prompts)
{
    const std::optional<JournalDate> day = FindFilledEntry(doc.Store(), doc.CurrentDay(), step, prompts);
    return day && doc.GoToDay(*day, prompts);
}

// Counts calendar days whether or not they have entries; a negative delta goes back.
bool StepDay(CJournalDoc& doc, int delta, CUserPrompts& prompts)
{
    return doc.GoToDay(doc.CurrentDay().AddDays(delta), prompts);
}

bool JumpToTypedDate(CJournalDoc& doc, CUserPrompts& prompts)
{
    // What cannot be read goes nowhere without a word, so the dialog shows what can.
    const std::optional<QString> text =
        prompts.PromptTextWithHint(QString::fromLatin1(kJumpCaption), kJumpMaxLength, QString(),
                                   UserDateFormsHint(QDate::currentDate(), QLocale()));
    if (!text)
        return false;
    // Cancel and text that is no date both end in false, as does a GoToDay that fails.
    const std::optional<JournalDate> day = ParseUserDate(*text);
    return day && doc.GoToDay(*day, prompts);
}
