#pragma once

// Merging the entries of other versions of a journal into it: the versions a sync program left as conflict copies
// beside its files, or another journal altogether. Per day: a day only there is added; a day alike in both is left;
// a day whose texts differ keeps ours and gets theirs below a line "From the other copy (saved DATE TIME):". Topic
// and bookmark lists become the sorted union of both. Conflict copies that were merged go into
// BASE.merged-YYYYMMDD-HHMMSS/ beside the journal; nothing is deleted.

#include <QDateTime>
#include <QString>
#include <QStringList>

class CJournalStore;

struct MergeReport
{
    QStringList added;  // keys of days only in another version, now in the journal
    QStringList joined; // keys of days whose other text was added below ours
    int alike = 0;      // days in both with the same text (or whose text ours holds already)
    int versions = 0;   // versions merged in
    int topicsAdded = 0;
    int bookmarksAdded = 0;
    QStringList skipped;    // days of another version that could not be read
    QStringList incomplete; // conflict copies that form no version with one stamp: left as they are
    QString folder;         // where the merged copies went; empty for a dry run or when none were moved
    bool dryRun = false;

    bool Changes() const { return !added.isEmpty() || !joined.isEmpty() || topicsAdded > 0 || bookmarksAdded > 0; }
    // What was (or, for a dry run, would be) done, a line for each kind.
    QString Summary() const;
};

// The line above a text from the other copy.
QString OtherCopyLine(const QDateTime& saved);

// Merges the conflict copies beside the journal of store into the newest version. The journal must be held for
// writing (TakeJournal), unless dryRun, which reads copies of the files and writes nothing. False with error set
// when something could not be done; what was written by then stays, and the copies stay beside the journal.
bool MergeConflictCopies(CJournalStore& store, bool dryRun, MergeReport& report, QString& error);

// Merges the entries, topics and bookmarks of the journal other has open (read only) into store's. Entries of an
// encrypted journal go into an encrypted target only, sealed under its key.
bool MergeOtherJournal(CJournalStore& store, const CJournalStore& other, bool dryRun, MergeReport& report,
                       QString& error);

class CJournalDoc;
class CUserPrompts;

// At open: when a sync program left conflict copies of the journal's files, says so and offers to merge them.
void OfferConflictMerge(CJournalDoc& doc, CUserPrompts& prompts);
// Tools > Merge another journal...: the journal chosen is opened read-only (its password asked) and merged into the
// document's, the day in view saved first and shown again after.
void MergeAnotherJournal(CJournalDoc& doc, CUserPrompts& prompts);
