#include "locate/LocateSearch.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "locate/SearchResultTable.h"
#include "rtf/RtfPlainTextScan.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"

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

LocateScanCounts ScanEntries(EntriesTable& table, const LocateMatcher& matcher, const LocateRange& range,
                             const LocateTick& tick, const LocateHit& hit)
{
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
                ++counts.unreadable;
                return true;
            }
            const QString text = ScanRtfPlainText(*memo);
            if (matcher.Matches(text))
                return hit(key, text);
            return true;
        },
        range.fromKey, range.toKey);
    return counts;
}

bool SearchJournal(CJournalDoc& doc, const LocateCriteria& criteria, CUserPrompts& prompts)
{
    doc.ChooseResultTableName();
    if (!doc.OnSaveDocument(prompts))
        return false;
    const LocateMatcher matcher(criteria);

    SearchResultTable results;
    if (!results.Create(doc.ResultTableName())) {
        prompts.ShowMessage(QStringLiteral("The search result table could not be created."));
        return false;
    }
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        (void)results.Close();
        prompts.ShowMessage(QStringLiteral("The journal's entries could not be read."));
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
            });
        written = results.Close().ok() && written;
        (void)store.CloseEntriesTable();
    }
    if (!written)
        prompts.ShowMessage(QStringLiteral("The search results could not be written; the list may be incomplete."));
    else if (!counts.status.ok())
        prompts.ShowMessage(QStringLiteral("The journal's entries could not all be read; the search stopped there."));
    if (counts.unreadable > 0)
        prompts.ShowMessage(UnreadableText(counts.unreadable));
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
    if (!doc.ResultTableNamed()) {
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
