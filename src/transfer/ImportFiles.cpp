/*
 * Brings text and RTF files into the journal, either as whole entries or into the entry being
 * edited. ImportBatch takes many files, each named by the date key of its day, and feeds them in a
 * fixed order to ImportFilesIntoTable, which stores each as that day's entry and reports what
 * became of it. ImportIntoEntry inserts one file of any name at the cursor and writes nothing to
 * the journal. Both rely on ReadInto to turn away files that do not read or hold no text. The
 * batch saves the day in view before it opens the table and loads it again after closing it.
 */
#include "transfer/ImportFiles.h"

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
#include "transfer/TransferDialogs.h"
#include "transfer/TransferFiles.h"
#include "transfer/TransferText.h"

#include <QFileInfo>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace {

// Both spellings of the extensions are listed for platforms where file name patterns heed case.
const QString kBatchFilter = QStringLiteral("Text (*.txt) and Rich text (*.rtf) (*.txt *.TXT *.rtf *.RTF)");
const QString kEntryFilter = QStringLiteral("Text (*.txt) or Rich text (*.rtf) (*.txt *.TXT *.rtf *.RTF)");
// ImportBatch also compares sizes with this to see whether any file was added to the list.
const QByteArray kListHead = QByteArrayLiteral("Files not imported because entries already existed.\r\n\r\n");

// Reads the file into text (emptied first); false with *reason when it gives no sound entry.
bool ReadInto(const QString& path, bool asRtf, QTextDocument& text, const QTextCharFormat& format, QString* reason)
{
    QByteArray bytes;
    if (!ReadTransferFile(path, &bytes, reason))
        return false;
    // Done only after the file has been read, so a file that cannot be read leaves text untouched.
    PrepareEntryText(text, format);
    if (asRtf) {
        QString error;
        if (!ReadRtf(text, bytes, &error)) {
            *reason = error.isEmpty() ? QStringLiteral("it is no readable RTF") : error;
            return false;
        }
    } else {
        ReadPlainText(text, bytes);
    }
    // Without this test an empty file would replace a day's entry by nothing when overwriting.
    if (!HasEntryText(text)) {
        *reason = QStringLiteral("it holds no text");
        return false;
    }
    return true;
}

// Whether the current record's entry does not open.
bool IsDamaged(EntriesTable& table)
{
    // Speaks of the record the table stands on, so Seek must have found the day just before.
    const xbase::Result<QByteArray> memo = table.CurrentEntry();
    return !memo.ok() && memo.status().code() == xbase::StatusCode::Damaged;
}

// Tells the user of a failure itself; callers only decide whether to go on.
bool WriteImportList(const QString& path, const QByteArray& bytes, CUserPrompts& prompts)
{
    int error = 0;
    QString reason;
    if (WriteTransferFile(path, bytes, &error, &reason))
        return true;
    prompts.ShowMessage(
        QStringLiteral("The list of files not imported, %1, could not be written (%2).").arg(path, reason));
    return false;
}

// The files that could not be imported, for one message at the end.
struct ImportFailures
{
    int count = 0;
    QString first;
    QString reason;

    // Keeps path and reason of the first failure only and counts the rest, so a batch with many
    // bad files ends in one message.
    void Add(const ImportFileResult& r)
    {
        if (count++ == 0) {
            first = r.path;
            reason = r.reason;
        }
    }
    QString Message() const
    {
        if (count == 1)
            return QStringLiteral("%1 could not be imported (%2).").arg(first, reason);
        // The two texts go in with one call, so a "%1" inside a file path is not taken for a place
        // marker.
        return QStringLiteral("%1 files could not be imported; the first: %2 (%3).").arg(count).arg(first, reason);
    }
};

} // namespace

bool ReadImportFile(const QString& path, bool asRtf, QTextDocument& text, const QTextCharFormat& format,
                    QString* reason)
{
    return ReadInto(path, asRtf, text, format, reason);
}

bool InsertImportFile(const QString& path, bool asRtf, QTextCursor& cursor, QString* reason)
{
    // Read it apart first, so that a file that does not read leaves the entry as it was.
    QTextDocument probe;
    if (!ReadInto(path, asRtf, probe, cursor.charFormat(), reason))
        return false;
    QByteArray bytes;
    // The bytes are fetched again because ReadInto keeps only the document. This read can fail
    // too, but the cursor has not been used yet.
    if (!ReadTransferFile(path, &bytes, reason))
        return false;
    if (asRtf)
        return InsertRtf(cursor, bytes, reason);
    InsertPlainText(cursor, bytes);
    return true;
}

// Whatever is not .txt counts as RTF, a name without an extension included.
bool ImportsAsRtf(const QString& path)
{
    return GetExtension(FileNamePart(path)).compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0;
}

// Orders by file name without case, then by full path, so the result does not depend on the order
// of selection. This matters when two files name the same day: X.rtf comes before X.txt, so
// without overwrite the RTF file is stored and the text file left out, while with overwrite the
// text file has the last word.
QStringList ImportOrder(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        const int c = FileNamePart(a).compare(FileNamePart(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return paths;
}

// Calls report once for each file it gets to. A failed file does not stop the run; false comes
// back only for a cancel, and the files stored before it stay. The table must be open.
bool ImportFilesIntoTable(EntriesTable& table, const QStringList& paths, bool overwrite, QTextDocument& text,
                          const QTextCharFormat& format, const ImportResultSink& report,
                          const ImportCancelCheck& cancelled)
{
    using Outcome = ImportFileResult::Outcome;
    bool complete = true;
    for (const QString& path : paths) {
        ImportFileResult result{path, Outcome::NoDateName, {}};
        const QString name = RemoveExtension(FileNamePart(path));
        // The name is checked as a key before it is converted; anything else becomes an invalid
        // date and is reported as NoDateName.
        const JournalDate day = IsValidDateKey(name) ? DateFromKey(name) : JournalDate::Invalid();
        if (!day.IsValid() || !day.IsInJournalRange()) {
            report(result);
            continue;
        }
        // The day as read names the entry both for the existence test and for the stored text.
        const QString key = FormatDateKey(day);
        if (cancelled && cancelled(path)) {
            complete = false;
            break;
        }
        // Failed is assumed from here on, so the branches below only set a reason, except for the
        // two that end well or leave the file out.
        result.outcome = Outcome::Failed;
        const xbase::Result<bool> exists = table.Seek(key);
        if (!exists.ok()) {
            result.reason = NoteFailure(exists.status());
        } else if (*exists && !overwrite) {
            result.outcome = Outcome::LeftOut;
        } else if (*exists && IsDamaged(table)) {
            // Its text may yet be had back (with the journal's right header, say); it is not replaced unseen.
            result.reason = QStringLiteral("the entry of that day is damaged and is kept as it is");
        } else if (ReadInto(path, ImportsAsRtf(path), text, format, &result.reason)) {
            const xbase::Status written = table.WriteEntry(key, WriteRtf(text));
            if (written.ok())
                result.outcome = Outcome::Imported;
            else
                result.reason = NoteFailure(written);
        }
        report(result);
    }
    // The work document is the caller's and is handed back empty.
    text.clear();
    return complete;
}

void ImportBatch(CJournalDoc& doc, CUserPrompts& prompts, CTransferDialogs& dialogs)
{
    // No value means the question was cancelled; false is an answer and keeps existing entries.
    const std::optional<bool> overwrite = dialogs.AskImportOverwrite();
    if (!overwrite)
        return;
    QStringList files = prompts.OpenFileNames(QStringLiteral("Select all files to import"), QString(), kBatchFilter);
    if (files.isEmpty())
        return;
    // The day in view goes into the journal first; an import may then replace it.
    if (!doc.OnSaveDocument(prompts))
        return;
    files = ImportOrder(files);
    // The list goes beside the file that comes first in import order, even when the files are from
    // several folders.
    const QString listPath = QFileInfo(files.first()).absolutePath() + QLatin1Char('/') + kImportListName;
    QByteArray list = kListHead;
    // Writing the bare head first shows whether the folder takes the list; if not, the import ends
    // before an entry is changed.
    if (!WriteImportList(listPath, list, prompts))
        return;

    ImportFailures failures;
    {
        // Lives only inside this block, so the wait window is gone before the closing messages
        // appear.
        std::unique_ptr<CWaitWindow> wait = prompts.OpenWait(QStringLiteral("Importing..."));
        CJournalStore& store = doc.Store();
        if (!store.OpenEntriesTable()) {
            prompts.ShowMessage(QStringLiteral("The entries of the journal could not be opened.\n%1")
                                    .arg(NoteFailure(store.LastTableStatus())));
            return;
        }
        // Files without a date name end up neither in the list nor among the failures.
        const auto report = [&](const ImportFileResult& r) {
            if (r.outcome == ImportFileResult::Outcome::LeftOut)
                list += r.path.toUtf8() + "\r\n";
            else if (r.outcome == ImportFileResult::Outcome::Failed)
                failures.Add(r);
        };
        (void)ImportFilesIntoTable(*store.Entries(), files, *overwrite, *doc.Scratch(), doc.JournalCharFormat(), report,
                                   [&](const QString& path) { return wait->UpdateWaitText(FileNamePart(path)); });
        (void)store.CloseEntriesTable();
    }
    // The file already holds the head, so it is written again only when left-out files were added.
    if (list.size() != kListHead.size())
        (void)WriteImportList(listPath, list, prompts);
    if (failures.count > 0)
        prompts.ShowMessage(failures.Message());
    (void)doc.LoadEntry(CJournalDoc::TableUse::OpenHere);
}

void ImportIntoEntry(CJournalDoc& doc, QTextCursor& cursor, CUserPrompts& prompts)
{
    const QString path = prompts.OpenFileName(QStringLiteral("Select file to import"), QString(), kEntryFilter);
    if (path.isEmpty())
        return;
    // Here only .rtf is read as RTF and anything else as plain text, the reverse of ImportsAsRtf,
    // where only .txt is plain.
    const bool asRtf = GetExtension(FileNamePart(path)).compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0;
    QString reason;
    if (!InsertImportFile(path, asRtf, cursor, &reason)) {
        prompts.ShowMessage(QStringLiteral("%1 could not be imported (%2).").arg(path, reason));
        return;
    }
    // The text is only in the editor so far; the mark shows that the entry has changes to save.
    doc.Editor()->setModified(true);
}
