#pragma once

#include "dates/JournalDate.h"
#include "locate/LocateCriteria.h"
#include "store/DamagedEntries.h"
#include "xbase/Status.h"

#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

class CJournalDoc;
class CUserPrompts;
class EntriesTable;

// The dialogs of Locate, so that the commands' logic never touches a widget. The Qt implementation lives in
// quillora_locate_dialogs; tests script it.
class CLocateDialogs
{
public:
    virtual ~CLocateDialogs() = default;
    // The Locate dialog over fresh criteria; its OK runs CheckLocateCriteria. Empty optional on Cancel.
    virtual std::optional<LocateCriteria> EditCriteria(CUserPrompts& prompts) = 0;
    // The Search Results dialog over the result table at tablePath; the chosen row's day, or nothing on Cancel.
    virtual std::optional<JournalDate> ChooseSearchResult(const QString& tablePath) = 0;
};

// How a scan went.
struct LocateScanCounts
{
    long long searched = 0;   // entries counted, the one that met a cancel included
    long long unreadable = 0; // entries whose text could not be read (counted, not searched)
    DamagedEntries damaged;   // entries that do not open (counted, not searched)
    bool cancelled = false;
    xbase::Status status; // a failure of the walk itself (the entries after it were not reached)
};

// The date keys a criteria's range covers: empty bounds (the whole journal) for range 0.
struct LocateRange
{
    QString fromKey;
    QString toKey;
};
LocateRange RangeOf(const LocateCriteria& criteria);

// Called for each entry as it is counted, with the count; returning false stops the scan before that entry is
// searched.
using LocateTick = std::function<bool(long long count)>;
// Called for each matching entry with its key and plain text; returning false stops the scan.
using LocateHit = std::function<bool(const QString& key, const QString& plainText)>;

// Walks the open entries table over range in date order and tests each entry's plain text with matcher. With more
// than one worker, the entries' text is decoded (opened with the table's journal key, if it has one) and tested on
// that many threads a batch at a time, while this thread keeps the table and calls tick and hit for each entry in
// date order exactly as a single thread does (what was decoded past a stop is dropped). Damaged entries are
// counted and passed over.
// batchSize 0 is the usual size (tests pass small ones to cross batch ends).
LocateScanCounts ScanEntries(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                             const LocateTick& tick, const LocateHit& hit, int workers = 1, std::size_t batchSize = 0);
// Figures taken of a matching entry's plain text on the worker that decoded it (the words of it, say), so that the
// text need not travel back to the scanning thread.
using EntryFigures = std::array<long long, 2>;
using LocateMeasure = std::function<EntryFigures(QStringView plainText)>;
using LocateMeasuredHit = std::function<bool(const QString& key, const EntryFigures& figures)>;
// ScanEntries that hands each matching entry's figures to hit, in date order, in place of its text; measure runs on
// the workers and must be safe to call from several at once.
LocateScanCounts MeasureEntries(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                                const LocateMeasure& measure, const LocateMeasuredHit& hit, int workers = 1,
                                std::size_t batchSize = 0);
// The workers a scan on this machine uses: one a core, up to six.
int LocateWorkers();

// The search after the dialog: names the result table (an encrypted journal without a private folder for it is
// told so, and nothing is searched), saves the day in view (a failed save is told as moving to another day tells
// it, and nothing is searched), creates the table afresh, scans the range inside the "Searching..." wait window and
// appends a row per hit; damaged entries are told once at the end. The editor and its undo history are left alone.
// Returns false when no search was done.
bool SearchJournal(CJournalDoc& doc, const LocateCriteria& criteria, CUserPrompts& prompts);
// The Locate dialog, then SearchJournal. False when the dialog was cancelled or the search could not be done.
bool RunLocate(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts);

// Locate entries in journal (32791): RunLocate, then the results dialog over the hits, and the chosen day made
// current. "No matching entries were found." when there are none.
void LocateEntries(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts);
// Repeat last locate (32792): the results dialog over the last search's rows, without searching again.
void RepeatLastLocate(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts);
