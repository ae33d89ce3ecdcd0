#include "locate/LocateSearch.h"
#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "locate/SearchResultTable.h"
#include "rtf/RtfPlainTextScan.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/StoreErrors.h"

#include <QFileInfo>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The wait window lets input through, and shows the count, every this many entries.
constexpr long long kWaitEvery = 10;

void Inform(CUserPrompts& prompts, const QString& text)
{
    prompts.ShowMessage(text, CUserPrompts::Icon::Information);
}

QString UnreadableText(long long count)
{
    if (count == 1)
        return QStringLiteral("1 entry could not be read and was not searched.");
    return QStringLiteral("%1 entries could not be read and were not searched.").arg(count);
}

// The number of rows of the result table; nullopt when it cannot be opened.
std::optional<std::uint32_t> ResultCount(const QString& path)
{
    SearchResultTable table;
    if (!table.Open(path))
        return std::nullopt;
    const std::uint32_t count = table.Table()->RecordCount();
    (void)table.Close();
    return count;
}

void ShowResults(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts)
{
    if (const std::optional<JournalDate> day = dialogs.ChooseSearchResult(doc.ResultTableName()))
        (void)doc.GoToDay(*day, prompts);
}

} // namespace

LocateRange RangeOf(const LocateCriteria& criteria)
{
    if (criteria.range != 1)
        return {};
    return {FormatDateKey(criteria.startDate), FormatDateKey(criteria.endDate)};
}

namespace {

// One entry of a batch: read by the scanning thread, decoded and tested by a worker.
struct BatchEntry
{
    QString key;
    std::string memo; // as stored, under the scramble or sealed; empty when unreadable
    bool readable = true;
    bool damaged = false; // the memo does not open
    QString text;
    bool matches = false;
    EntryFigures figures{};
};

// Entries handed to the workers at once: enough that waking them is rare, few enough that a stop wastes little.
constexpr std::size_t kBatchSize = 2048;
// The memo bytes a batch holds at most: a photo journal's entries (megabytes each) go in batches of a few, so that
// the memory of one batch is used again for the next instead of fresh pages faulted in for every entry.
constexpr std::size_t kBatchBytes = 32 * 1024 * 1024;
// Entries a worker takes at a time from its batch.
constexpr std::size_t kTake = 16;

// A batch being decoded: the workers take entries from it until none are left.
struct Batch
{
    std::vector<BatchEntry> entries;
    std::size_t bytes = 0; // of the memos
    std::atomic<std::size_t> next{0};
};

// The entry's plain text, decoded by the table where the memo lies. False for a memo that does not open.
bool DecodeText(BatchEntry& e, const EntriesTable& table)
{
    const xbase::Result<QByteArrayView> rtf = table.DecodeMemoInPlace(e.memo, e.key);
    if (!rtf.ok())
        return false;
    e.text = ScanRtfPlainText(*rtf);
    return true;
}

// What the scanning thread hands each matching entry to: its text, or with a measure, its figures.
using ScanHit = std::function<bool(const QString& key, const QString& text, const EntryFigures& figures)>;

void Decode(Batch& batch, const LocateMatcher& matcher, const LocateMeasure* measure, const EntriesTable& table)
{
    const std::size_t n = batch.entries.size();
    for (std::size_t from = batch.next.fetch_add(kTake); from < n; from = batch.next.fetch_add(kTake)) {
        for (std::size_t i = from; i < std::min(n, from + kTake); ++i) {
            BatchEntry& e = batch.entries[i];
            if (!e.readable)
                continue;
            if (!DecodeText(e, table)) {
                e.damaged = true;
                continue;
            }
            e.matches = matcher.Matches(e.text);
            if (e.matches && measure)
                e.figures = (*measure)(e.text);
            // Memory goes back to the thread that took it: the memo to the scanning thread (with the batch), the
            // text of an entry that does not match, or that was measured, to this one.
            if (!e.matches || measure)
                e.text = QString();
        }
    }
}

// The scanning thread reads the next batch from the table while the workers decode the one before; it goes through
// each decoded batch in date order, as the single-thread scan goes through the table, while they decode the next.
LocateScanCounts ScanInBatches(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                               const LocateTick& tick, const LocateMeasure* measure, const ScanHit& hit, int workers,
                               std::size_t batchSize)
{
    LocateScanCounts counts;
    QThreadPool pool;
    pool.setMaxThreadCount(workers);
    auto reading = std::make_unique<Batch>();
    auto decoding = std::make_unique<Batch>();
    bool busy = false; // decoding holds a batch the workers have
    bool stopped = false;

    // Goes through a decoded batch in date order, and empties it for the next read.
    const auto report = [&](Batch& batch) {
        for (BatchEntry& e : batch.entries) {
            ++counts.searched;
            if (tick && !tick(counts.searched)) {
                counts.cancelled = true;
                stopped = true;
                break;
            }
            if (!e.readable) {
                ++counts.unreadable;
                continue;
            }
            if (e.damaged) {
                counts.damaged.Add(e.key);
                continue;
            }
            if (e.matches && !hit(e.key, e.text, e.figures)) {
                stopped = true;
                break;
            }
        }
        batch.entries.clear();
        batch.bytes = 0;
        return !stopped;
    };
    // The workers get the batch just read as soon as they are done with theirs; the one they finished is gone
    // through (the wait window's ticks, the hits) while they decode, not while they wait.
    const auto handOver = [&] {
        if (busy)
            pool.waitForDone();
        std::swap(reading, decoding);
        decoding->next = 0;
        for (int w = 0; w < workers; ++w)
            pool.start([&batch = *decoding, &matcher, measure, &table] { Decode(batch, matcher, measure, table); });
        busy = true;
        return report(*reading);
    };
    const xbase::Field entry = table.EntryField();
    counts.status = table.Walk(
        [&](const QString& key) {
            BatchEntry e;
            e.key = key;
            xbase::Result<std::string> memo = table.Table().MemoRead(entry);
            if (memo.ok())
                e.memo = std::move(memo).value();
            else
                e.readable = false;
            reading->bytes += e.memo.size();
            reading->entries.push_back(std::move(e));
            if (reading->entries.size() < batchSize && reading->bytes < kBatchBytes)
                return true;
            return handOver();
        },
        range.fromKey, range.toKey);
    if (!stopped && !reading->entries.empty())
        (void)handOver();
    if (busy) {
        pool.waitForDone();
        if (!stopped)
            (void)report(*decoding);
    }
    pool.waitForDone();
    return counts;
}

LocateScanCounts Scan(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                      const LocateTick& tick, const LocateMeasure* measure, const ScanHit& hit, int workers,
                      std::size_t batchSize)
{
    if (workers > 1)
        return ScanInBatches(table, matcher, range, tick, measure, hit, workers,
                             batchSize > 0 ? batchSize : kBatchSize);
    LocateScanCounts counts;
    counts.status = table.Walk(
        [&](const QString& key) {
            ++counts.searched;
            if (tick && !tick(counts.searched)) {
                counts.cancelled = true;
                return false;
            }
            const xbase::Result<QByteArray> memo = table.CurrentEntry();
            if (!memo.ok()) {
                if (memo.status().code() == xbase::StatusCode::Damaged)
                    counts.damaged.Add(key);
                else
                    ++counts.unreadable;
                return true;
            }
            const QString text = ScanRtfPlainText(*memo);
            if (matcher.Matches(text))
                return hit(key, text, measure ? (*measure)(text) : EntryFigures{});
            return true;
        },
        range.fromKey, range.toKey);
    return counts;
}

} // namespace

int LocateWorkers()
{
    // Past a few workers the scanning thread's own walk through the table is what the scan waits for.
    constexpr int kMostWorkers = 6;
    return std::clamp(QThread::idealThreadCount(), 1, kMostWorkers);
}

LocateScanCounts ScanEntries(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                             const LocateTick& tick, const LocateHit& hit, int workers, std::size_t batchSize)
{
    return Scan(
        table, matcher, range, tick, nullptr,
        [&hit](const QString& key, const QString& text, const EntryFigures&) { return hit(key, text); }, workers,
        batchSize);
}

LocateScanCounts MeasureEntries(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                                const LocateMeasure& measure, const LocateMeasuredHit& hit, int workers,
                                std::size_t batchSize)
{
    return Scan(
        table, matcher, range, {}, &measure,
        [&hit](const QString& key, const QString&, const EntryFigures& figures) { return hit(key, figures); }, workers,
        batchSize);
}

bool SearchJournal(CJournalDoc& doc, const LocateCriteria& criteria, CUserPrompts& prompts)
{
    if (!doc.ChooseResultTableName()) {
        prompts.ShowMessage(QStringLiteral("There is no private folder for the search results."));
        return false;
    }
    if (!doc.OnSaveDocument(prompts))
        return false;
    const LocateMatcher matcher(criteria);

    SearchResultTable results;
    // A journal's folder that cannot take the table (a full or read-only disk) leaves the search to a private one.
    if (!results.Create(doc.ResultTableName()) &&
        (!doc.ChoosePrivateResultTableName() || !results.Create(doc.ResultTableName()))) {
        prompts.ShowMessage(QStringLiteral("The search result table could not be created."));
        return false;
    }
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        (void)results.Close();
        const QString index = DamagedIndexPath(store.LastTableStatus(), store.BasePath());
        prompts.ShowMessage(index.isEmpty() ? QStringLiteral("The journal's entries could not be read.")
                                            : DamagedIndexText(index));
        return false;
    }

    LocateScanCounts counts;
    bool written = true;
    {
        std::unique_ptr<CWaitWindow> wait = prompts.OpenWait(QStringLiteral("Searching..."));
        counts = ScanEntries(
            *store.Entries(), matcher, RangeOf(criteria),
            [&](long long count) {
                return count % kWaitEvery != 0 ||
                       !wait->UpdateWaitText(QStringLiteral("Entries searched: %1").arg(count));
            },
            [&](const QString& key, const QString& text) {
                written = results.Append(key, ContextSnippet(text)).ok();
                return written;
            },
            LocateWorkers());
        written = results.Close().ok() && written;
        (void)store.CloseEntriesTable();
    }
    if (!written)
        prompts.ShowMessage(QStringLiteral("The search results could not be written; the list may be incomplete."));
    else if (const QString index = DamagedIndexPath(counts.status, store.BasePath()); !index.isEmpty())
        prompts.ShowMessage(DamagedIndexText(index));
    else if (!counts.status.ok())
        prompts.ShowMessage(QStringLiteral("The journal's entries could not all be read; the search stopped there."));
    if (counts.unreadable > 0)
        prompts.ShowMessage(UnreadableText(counts.unreadable));
    if (counts.damaged.Any())
        prompts.ShowMessage(counts.damaged.Summary());
    return true;
}

bool RunLocate(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts)
{
    const std::optional<LocateCriteria> criteria = dialogs.EditCriteria(prompts);
    if (!criteria)
        return false;
    return SearchJournal(doc, *criteria, prompts);
}

void LocateEntries(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts)
{
    if (!RunLocate(doc, dialogs, prompts))
        return;
    const std::optional<std::uint32_t> count = ResultCount(doc.ResultTableName());
    if (!count || *count == 0) {
        Inform(prompts, QStringLiteral("No matching entries were found."));
        return;
    }
    ShowResults(doc, dialogs, prompts);
}

void RepeatLastLocate(CJournalDoc& doc, CLocateDialogs& dialogs, CUserPrompts& prompts)
{
    // A name chosen for a search that never ran names no table: no search was made.
    if (!doc.ResultTableNamed() || !QFileInfo::exists(doc.ResultTableName())) {
        Inform(prompts, QStringLiteral("You must do a locate first."));
        return;
    }
    const std::optional<std::uint32_t> count = ResultCount(doc.ResultTableName());
    if (!count || *count == 0) {
        Inform(prompts, QStringLiteral("There were no matching entries with the last locate command."));
        return;
    }
    ShowResults(doc, dialogs, prompts);
}
