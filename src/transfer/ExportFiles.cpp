/*
 * Writes journal entries out as RTF or plain text files, either a range of days into a folder or
 * the current entry into one file. ExportEntries gathers the choices, saves the open entry, opens
 * the entries table and hands it to ExportTableToFolder, which walks the days, filters each one by
 * topic and turns it into bytes through ExportBytes. What goes wrong on the way is gathered in an
 * ExportSummary, and ExportFailureMessages words it once the table is closed. ExportCurrentEntry
 * does without the table and takes the text straight from the editor. Both commands save the
 * document before they write.
 */
#include "transfer/ExportFiles.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "doc/CJournalDoc.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/StoreErrors.h"
#include "topics/TopicFilter.h"
#include "topics/TopicSections.h"
#include "transfer/TransferDialogs.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferText.h"

#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextDocument>

namespace {

// The order matters: ExportCurrentEntry takes filter index 1 for text and any other index for RTF.
const QString kEntryFilter = QStringLiteral("Rich text (*.rtf *.RTF);;Text (*.txt *.TXT)");

QString TableError(const xbase::Status& status)
{
    return QStringLiteral("The entries of the journal could not be opened.\n%1").arg(NoteFailure(status));
}

} // namespace

TopicSectionFilter ProgramTopicFilter()
{
    return &FilterTopicSections;
}

// The two forms judge emptiness differently. Text looks at the plain text it would write, while
// RTF looks at the length of the entry, because RTF output carries markup even when there is
// nothing to show. Callers can therefore take empty bytes to mean there is no file to write.
QByteArray ExportBytes(const QTextDocument& text, ExportOptions::Format format)
{
    if (format == ExportOptions::Format::Text) {
        const QString plain = EntryPlainText(text);
        return plain.isEmpty() ? QByteArray() : plain.toUtf8();
    }
    return EntryTextLength(text) == 0 ? QByteArray() : WriteRtf(text);
}

// Handles one record per call of the walk's callback. Returning true goes on to the next record
// and returning false ends the walk, so a problem with a single day is counted and passed over,
// while a cancel or a failing folder ends everything. The work document is reused for each day.
ExportSummary ExportTableToFolder(EntriesTable& table, const QString& fromKey, const QString& toKey,
                                  const ExportOptions& options, const QString& folder, QTextDocument& text,
                                  const QTextCharFormat& format, const TopicSectionFilter& filter,
                                  const std::function<bool(const QString& key)>& cancelled)
{
    ExportSummary summary;
    const QString extension =
        options.format == ExportOptions::Format::Text ? QStringLiteral(".txt") : QStringLiteral(".rtf");
    // With All the filter still runs: it gets no topic text and is told to exclude, so no topic is
    // named for dropping, but headings are still removed when topicNames is off.
    const bool exclude = options.topics != ExportOptions::Topics::Only;
    const QString filterText = options.topics == ExportOptions::Topics::All ? QString() : options.topicFilter;
    // Counts each failed file but keeps the path and reason of the first alone: after three
    // failures, failed is 3 and firstFailed is still the first path.
    const auto fail = [&](const QString& path, const QString& reason) {
        if (summary.failed++ == 0) {
            summary.firstFailed = path;
            summary.firstReason = reason;
        }
    };
    const xbase::Status walked = table.Walk(
        [&](const QString& key) {
            // Counted before the date check, so a range holding nothing but invalid dates is not
            // reported as having no entries.
            ++summary.records;
            // Only a real day's key ever becomes part of a path.
            if (!IsEntryKey(key)) {
                ++summary.badDates;
                return true;
            }
            // Asked after the key check and before the read, so the wait window names a valid day
            // while its entry is being worked on.
            if (cancelled && cancelled(key))
                return false;
            const QString path = folder + key + extension;
            const xbase::Result<QByteArray> memo = table.CurrentEntry();
            // Must come before the general failure test below, which would otherwise count a
            // damaged entry as unreadable.
            if (!memo.ok() && memo.status().code() == xbase::StatusCode::Damaged) {
                summary.damaged.Add(key);
                return true;
            }
            if (!memo.ok()) {
                // A read failure of that day, not of the file it would have gone to.
                if (summary.unreadable++ == 0) {
                    summary.firstUnreadable = key;
                    summary.unreadableSentence = NoteFailure(memo.status());
                }
                return true;
            }
            // Prepared anew for each day, since the document still holds the previous one. An
            // empty memo skips ReadRtf and leaves the document as prepared.
            PrepareEntryText(text, format);
            if (!memo->isEmpty())
                (void)ReadRtf(text, *memo); // a damaged entry goes out as far as it reads, as the editor shows it
            if (filter)
                filter(text, filterText, exclude, !options.topicNames);
            const QByteArray bytes = ExportBytes(text, options.format);
            // A day without text, or one the topic filter emptied, gets no file. It counts in
            // records but not in written, and is no failure.
            if (bytes.isEmpty())
                return true;
            int error = 0;
            QString reason;
            if (!WriteTransferFile(path, bytes, &error, &reason)) {
                fail(path, reason);
                // A failure of the folder would meet each later file as well, so it ends the walk.
                // Any other write failure costs this one file and the walk goes on.
                summary.stopped = IsFolderFailure(error);
                return !summary.stopped;
            }
            ++summary.written;
            return true;
        },
        fromKey, toKey);
    text.clear();
    // After a stop the write failure is already in the summary, so the outcome of the walk is not
    // reported as a read error on top of it.
    if (!walked.ok() && !summary.stopped) {
        summary.readError = QString::fromStdString(walked.message());
        summary.damagedIndex = DamagedIndexPath(walked, {});
    }
    return summary;
}

QStringList ExportFailureMessages(const ExportSummary& summary, const QString& fromKey, const QString& toKey)
{
    QStringList messages;
    // Both keys must be given, and a failed read rules the message out, because the walk may have
    // broken off before it reached a record.
    if (summary.records == 0 && summary.readError.isEmpty() && !fromKey.isEmpty() && !toKey.isEmpty())
        messages << NoEntriesBetweenText(fromKey, toKey);
    if (summary.unreadable > 0) {
        QString day;
        FormatDisplayDate(day, summary.firstUnreadable, kTitleDisplayFormat);
        const QString what = summary.unreadable == 1
                                 ? QStringLiteral("The entry for %1 could not be read.").arg(day)
                                 : QStringLiteral("%1 entries could not be read; the first is the entry for %2.")
                                       .arg(summary.unreadable)
                                       .arg(day);
        messages << what + QLatin1Char('\n') + summary.unreadableSentence;
    }
    // A damaged index also sets readError, so it is tested first and the more exact message
    // replaces the general one.
    if (!summary.damagedIndex.isEmpty())
        messages << DamagedIndexText(summary.damagedIndex);
    else if (!summary.readError.isEmpty())
        messages << QStringLiteral("The entries of the journal could not all be read (%1).").arg(summary.readError);
    // A stop implies at least one failed file, so it has to be tested before the counts. Path and
    // reason go into one arg call, which keeps a %2 inside a path from being taken for a
    // placeholder.
    if (summary.stopped)
        messages << QStringLiteral("The export stopped: %1 could not be written (%2).")
                        .arg(summary.firstFailed, summary.firstReason);
    else if (summary.failed == 1)
        messages << QStringLiteral("%1 could not be written (%2).").arg(summary.firstFailed, summary.firstReason);
    else if (summary.failed > 1)
        messages << QStringLiteral("%1 files could not be written; the first: %2 (%3).")
                        .arg(summary.failed)
                        .arg(summary.firstFailed, summary.firstReason);
    if (summary.damaged.Any())
        messages << summary.damaged.Summary();
    if (summary.badDates == 1)
        messages << QStringLiteral("1 entry was not exported because its date is not valid.");
    else if (summary.badDates > 1)
        messages
            << QStringLiteral("%1 entries were not exported because their dates are not valid.").arg(summary.badDates);
    return messages;
}

QString ExportFileName(const QString& typed, ExportOptions::Format format)
{
    const QString wanted = format == ExportOptions::Format::Text ? QStringLiteral("TXT") : QStringLiteral("RTF");
    const qsizetype dot = FindExtensionDot(typed);
    // For Text, "day.Txt" is returned as typed, while "day.rtf" and "day" go on to ChangeExtension
    // with TXT.
    if (dot >= 0 && typed.mid(dot + 1).compare(wanted, Qt::CaseInsensitive) == 0)
        return typed;
    return ChangeExtension(typed, wanted);
}

void ExportEntries(CJournalDoc& doc, CUserPrompts& prompts, CTransferDialogs& dialogs, const TopicSectionFilter& filter)
{
    const std::optional<ExportOptions> options = dialogs.EditExportOptions(TopicFilePath(doc.Store()), prompts);
    if (!options)
        return;
    // A cut list would let through the very sections "except" is to leave out.
    if (options->topics != ExportOptions::Topics::All && options->topicFilter.size() > kMaxExportTopicFilterChars) {
        prompts.ShowMessage(QStringLiteral("The topic filter is too long."));
        return;
    }
    QString folder = prompts.ChooseFolder(QStringLiteral("Select directory to export to"), QString());
    if (folder.isEmpty())
        return;
    // ExportTableToFolder joins folder, key and extension directly, so the separator has to be
    // there.
    AddTrailingSeparator(folder);
    // The walk reads the stored entries, so edits still in the editor must be saved first. If
    // saving fails, nothing is exported.
    if (!doc.OnSaveDocument(prompts))
        return;

    QString from;
    QString to;
    switch (options->range) {
    case ExportOptions::Range::CurrentEntry:
        from = to = FormatDateKey(doc.CurrentDay());
        break;
    case ExportOptions::Range::EntireJournal:
        // Both keys stay empty, which leaves the range open at both ends.
        break;
    case ExportOptions::Range::DateRange:
        from = FormatDateKey(options->start);
        to = FormatDateKey(options->end);
        break;
    }
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        prompts.ShowMessage(TableError(store.LastTableStatus()));
        return;
    }
    ExportSummary summary;
    {
        // A long entry (a photo day) takes a moment: the wait window names the day being written.
        const std::unique_ptr<CWaitWindow> wait = prompts.OpenWait(QStringLiteral("Exporting..."));
        const QString extension =
            options->format == ExportOptions::Format::Text ? QStringLiteral(".txt") : QStringLiteral(".rtf");
        // The callback's result is the cancel signal: true from the wait window ends the export
        // before that day is read.
        summary = ExportTableToFolder(
            *store.Entries(), from, to, *options, folder, *doc.Scratch(), doc.JournalCharFormat(), filter,
            [&](const QString& key) { return wait && wait->UpdateWaitText(key + extension); });
    }
    (void)store.CloseEntriesTable();
    // The keys are passed on for a date range alone, so a current day without a record brings no
    // message about an empty range.
    const bool range = options->range == ExportOptions::Range::DateRange;
    for (const QString& message : ExportFailureMessages(summary, range ? from : QString(), range ? to : QString()))
        prompts.ShowMessage(message);
    (void)doc.LoadEntry(CJournalDoc::TableUse::OpenHere);
}

void ExportCurrentEntry(CJournalDoc& doc, CUserPrompts& prompts)
{
    // The editor shows nothing of an entry it could not read (a damaged one among them): an empty file would
    // pass for the entry.
    if (!doc.EntryReadable()) {
        QString day;
        FormatDisplayDate(day, doc.CurrentDay(), kTitleDisplayFormat);
        prompts.ShowMessage(QStringLiteral("The entry for %1 cannot be read; it is not exported.").arg(day));
        return;
    }
    const CUserPrompts::SaveFileChoice choice =
        prompts.ChooseSaveFile(QStringLiteral("Name of file to export"), QString(), kEntryFilter);
    if (choice.path.isEmpty())
        return;
    const ExportOptions::Format format =
        choice.filterIndex == 1 ? ExportOptions::Format::Text : ExportOptions::Format::Rtf;
    const QString path = ExportFileName(choice.path, format);
    const QFileInfo target(path);
    // Checks the final name, since the extension may have changed after the dialog closed. A link
    // whose target is gone does not count as existing, hence the separate test.
    if ((target.exists() || target.isSymLink()) &&
        !prompts.ConfirmYesNo(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(FileNamePart(path)),
                              CUserPrompts::Icon::Exclamation))
        return;
    if (!doc.OnSaveDocument(prompts))
        return;
    const QTextDocument& text = *doc.Editor();
    // Unlike the folder export, an empty entry still produces a file here, because the user asked
    // for this one by name.
    const QByteArray bytes = format == ExportOptions::Format::Text ? EntryPlainText(text).toUtf8() : WriteRtf(text);
    int error = 0;
    QString reason;
    if (!WriteTransferFile(path, bytes, &error, &reason))
        prompts.ShowMessage(QStringLiteral("%1 could not be written (%2).").arg(path, reason));
}
