/*
 * Runs two commands: bringing in entries from another program's export, and writing the journal as
 * a Markdown folder or an HTML book. The import reads the whole source first, tries it on the open
 * entries table as a dry run, shows the preview and writes only after the user agrees. The book
 * export gathers its options and target, then passes the open table to the writer for the chosen
 * kind. Both save the open entry before opening the table, close the table before reporting the
 * outcome, and finally load the current entry again.
 */
#include "transfer/ForeignCommands.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "dates/TextHelpers.h"
#include "doc/CJournalDoc.h"
#include "doc/JournalFont.h"
#include "store/CJournalStore.h"
#include "store/StoreErrors.h"
#include "topics/TopicFilter.h"
#include "transfer/BookExport.h"
#include "transfer/ImportFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString TableError(const xbase::Status& status)
{
    return QStringLiteral("The entries of the journal could not be opened.\n%1").arg(NoteFailure(status));
}

// Puts the number before the fitting word: 1 gives "1 day", while 0 and 3 give "0 days" and "3
// days".
QString Count(qsizetype n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

// The first line is there even when nothing was written; the others appear only if they have
// something to tell. With 3 days written and 1 skipped, the text reads "3 days imported." and then
// "1 day already had an entry and was left as it was; see" followed by listPath.
QString ForeignImportResult(const ForeignImportSummary& summary, const QString& listPath)
{
    QStringList lines;
    lines << QStringLiteral("%1 imported.").arg(Count(summary.written, "day", "days"));
    if (!summary.skipped.isEmpty())
        lines << QStringLiteral("%1 already had an entry and %2 left as %3; see %4.")
                     .arg(Count(summary.skipped.size(), "day", "days"),
                          QLatin1String(summary.skipped.size() == 1 ? "was" : "were"),
                          QLatin1String(summary.skipped.size() == 1 ? "it was" : "they were"), listPath);
    if (!summary.notes.isEmpty())
        lines << QStringLiteral("%1 in part or not at all; see %2.")
                     .arg(Count(summary.notes.size(), "thing came", "things came"), listPath);
    if (!summary.newTopics.isEmpty())
        lines << QStringLiteral("New topics: %1.").arg(summary.newTopics.join(QStringLiteral(", ")));
    return lines.join(QLatin1Char('\n'));
}

void ImportFromAnotherProgram(CJournalDoc& doc, CUserPrompts& prompts, CForeignTransferDialogs& dialogs)
{
    const std::optional<ForeignImportChoice> choice = dialogs.AskForeignImport(prompts);
    if (!choice)
        return;
    const ForeignSource source = ReadForeignSource(choice->format, choice->source);
    // An unreadable source ends the command here, before the journal is saved or its table opened.
    if (!source.error.isEmpty()) {
        prompts.ShowMessage(source.error);
        return;
    }
    if (!doc.OnSaveDocument(prompts))
        return;
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        prompts.ShowMessage(TableError(store.LastTableStatus()));
        return;
    }
    const QTextCharFormat font = doc.JournalCharFormat();
    const QTextCharFormat topicFont = JournalFontFormat(store.Header().topicFont);
    ForeignImportRequest request;
    request.existing = choice->existing;
    // The first pass only counts and checks, so it gets neither a topic file path nor a progress
    // callback. The same request is used again for the real pass, which keeps the preview and the
    // import on the same rule for existing entries.
    request.dryRun = true;
    const ForeignImportSummary preview =
        ImportForeignEntries(*store.Entries(), source, request, *doc.Scratch(), font, topicFont, {});
    // The table is open from here on, so each early return has to close it first.
    if (!preview.error.isEmpty() || preview.days == 0) {
        (void)store.CloseEntriesTable();
        prompts.ShowMessage(preview.error.isEmpty()
                                ? QStringLiteral("%1 holds no entries to import.").arg(choice->source)
                                : preview.error);
        return;
    }
    if (!prompts.ConfirmYesNo(ForeignImportPreview(preview, choice->existing).join(QLatin1Char('\n')) +
                              QStringLiteral("\n\nImport these entries?"))) {
        (void)store.CloseEntriesTable();
        return;
    }
    ForeignImportSummary summary;
    {
        std::unique_ptr<CWaitWindow> wait = prompts.OpenWait(QStringLiteral("Importing..."));
        request.dryRun = false;
        // Set for the real pass only. What the wait window returns is passed straight back to the
        // import as the answer of the callback.
        request.progress = [&](int, int, const QDate& day) { return wait->UpdateWaitText(ListDate(day)); };
        summary = ImportForeignEntries(*store.Entries(), source, request, *doc.Scratch(), font, topicFont,
                                       TopicFilePath(store));
    }
    (void)store.CloseEntriesTable();
    // An error does not hold back the result below, so the user still learns how many days were
    // written. Only a cancelled import goes without it.
    if (!summary.error.isEmpty())
        prompts.ShowMessage(summary.error);
    if (!summary.cancelled)
        prompts.ShowMessage(ForeignImportResult(summary, QDir(source.listFolder).filePath(kImportListName)),
                            CUserPrompts::Icon::Information);
    (void)doc.LoadEntry(CJournalDoc::TableUse::OpenHere);
}

void ExportAsMarkdownOrHtml(CJournalDoc& doc, CUserPrompts& prompts, CForeignTransferDialogs& dialogs)
{
    const std::optional<BookExportChoice> choice = dialogs.EditBookExport(TopicFilePath(doc.Store()), prompts);
    if (!choice)
        return;
    const ExportOptions& o = choice->options;
    // Refused before a target is asked for, as in ExportEntries, because a shortened list could
    // let excluded sections through.
    if (o.topics != ExportOptions::Topics::All && o.topicFilter.size() > kMaxExportTopicFilterChars) {
        prompts.ShowMessage(QStringLiteral("The topic filter is too long."));
        return;
    }
    QString target;
    if (choice->kind == BookExportChoice::Kind::Markdown) {
        target = prompts.ChooseFolder(QStringLiteral("Select directory to export to"), QString());
        if (target.isEmpty())
            return;
        AddTrailingSeparator(target);
    } else {
        target = prompts
                     .ChooseSaveFile(QStringLiteral("Name of the HTML book"), QString(),
                                     QStringLiteral("HTML book (*.html *.htm)"))
                     .path;
        if (target.isEmpty())
            return;
        // "book" becomes "book.html", while a name that already has a suffix stays as typed. This
        // must come before the check for an existing file, so that the question is about the file
        // really written.
        if (QFileInfo(target).suffix().isEmpty())
            target += QStringLiteral(".html");
        const QFileInfo file(target);
        if ((file.exists() || file.isSymLink()) &&
            !prompts.ConfirmYesNo(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(FileNamePart(target)),
                CUserPrompts::Icon::Exclamation))
            return;
    }
    if (!doc.OnSaveDocument(prompts))
        return;
    BookExportOptions book;
    // The entire journal leaves both keys empty, and the current entry uses one key for both ends.
    switch (o.range) {
    case ExportOptions::Range::CurrentEntry:
        book.fromKey = book.toKey = FormatDateKey(doc.CurrentDay());
        break;
    case ExportOptions::Range::EntireJournal:
        break;
    case ExportOptions::Range::DateRange:
        book.fromKey = FormatDateKey(o.start);
        book.toKey = FormatDateKey(o.end);
        break;
    }
    book.topics = o.topics;
    book.topicFilter = o.topicFilter;
    book.topicNames = o.topicNames;
    book.journalName = doc.Store().Header().Name();
    // A journal without a name takes the last part of its base path, so "/home/notes/diary" gives
    // "diary".
    if (book.journalName.isEmpty())
        book.journalName = QFileInfo(doc.Store().BasePath()).fileName();
    CJournalStore& store = doc.Store();
    if (!store.OpenEntriesTable()) {
        prompts.ShowMessage(TableError(store.LastTableStatus()));
        return;
    }
    // Both writers return the same kind of summary, so one set of failure messages serves either
    // format.
    const ExportSummary summary = choice->kind == BookExportChoice::Kind::Markdown
                                      ? ExportMarkdownFolder(*store.Entries(), book, target, *doc.Scratch(),
                                                             doc.JournalCharFormat(), ProgramTopicFilter())
                                      : ExportHtmlBook(*store.Entries(), book, target, *doc.Scratch(),
                                                       doc.JournalCharFormat(), ProgramTopicFilter());
    (void)store.CloseEntriesTable();
    for (const QString& message : ExportFailureMessages(summary))
        prompts.ShowMessage(message);
    (void)doc.LoadEntry(CJournalDoc::TableUse::OpenHere);
}
