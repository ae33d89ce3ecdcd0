#pragma once

#include "dates/JournalDate.h"

#include <optional>

class CJournalDoc;
class CJournalStore;
class CUserPrompts;

// Moving between days and filled entries. A filled entry is a day with a record in the entries table as it is on
// disk: text typed on the day in view and not yet saved does not count, and a day whose text was emptied and saved
// has no record. Each search opens the entries table and closes it before the move.

inline constexpr char kNoEntriesYet[] = "There are no entries in this journal yet.";
inline constexpr char kNoMoreEntries[] = "There are no more entries in that direction.";
inline constexpr char kJumpCaption[] = "Enter date to jump to";
inline constexpr int kJumpMaxLength = 30;

enum class EntryStep
{
    First,
    Last,
    Next,
    Previous
};

// The filled entry that the step reaches from current, or nothing after showing why (kNoEntriesYet or
// kNoMoreEntries), or after saying that the entries cannot be read.
std::optional<JournalDate> FindFilledEntry(CJournalStore& store, const JournalDate& current, EntryStep step,
                                           CUserPrompts& prompts);

// First, last, next and previous entry: the search, then GoToDay. Return true when the day changed hands.
bool GoToFilledEntry(CJournalDoc& doc, EntryStep step, CUserPrompts& prompts);
// Previous day and Next day: the current day plus delta, through GoToDay (which refuses days outside the range).
bool StepDay(CJournalDoc& doc, int delta, CUserPrompts& prompts);
// Jump to a date: asks for the day; Cancel, empty or unreadable text does nothing and shows nothing.
bool JumpToTypedDate(CJournalDoc& doc, CUserPrompts& prompts);
