/*
 * Merges journals by reading each version into a map from day key to entry, planning the
 * differences in memory and then writing only the days that changed. For conflict copies the
 * newest version is the target: its files take the journal's place if they are not there already,
 * the planned days are written into them, the topic and bookmark lists are united, and only then
 * are the merged copies moved aside. Another journal goes through the same planning and writing,
 * with no files moved. A dry run fills the same report but stops short of each write to the
 * journal. The last functions put the questions and results to the user.
 */
#include "doc/JournalMerge.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/AtomicFile.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "store/JournalFiles.h"
#include "store/StoreErrors.h"
#include "store/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <map>

namespace {

using Entries = std::map<QString, QByteArray>; // day key -> the entry as the editor reads it

// One version held in memory, apart from its files. The time it was saved is needed only for the
// line above a joined text.
struct Version
{
    Entries entries;
    QDateTime saved;
};

// The form in which texts are compared: formatting and outer white space drop out, so two entries
// that differ only in bold type count as alike. RTF that cannot be converted is compared as its
// raw source.
QString PlainTextOf(const QByteArray& entry)
{
    if (LooksLikeRtf(entry)) {
        bool ok = false;
        const QString text = RtfToPlainText(entry, &ok);
        if (ok)
            return text.trimmed();
    }
    return QString::fromUtf8(entry).trimmed();
}

// Ours, then the line, then theirs: as rich text when both are, as text otherwise.
QByteArray Joined(const QByteArray& ours, const QByteArray& theirs, const QDateTime& saved)
{
    const QString line = OtherCopyLine(saved);
    if (LooksLikeRtf(ours) && LooksLikeRtf(theirs)) {
        QTextDocument document;
        if (ReadRtf(document, ours)) {
            QTextCursor cursor(&document);
            // A new cursor stands at the start of the document; without this move the other text
            // would go above ours.
            cursor.movePosition(QTextCursor::End);
            cursor.insertBlock();
            cursor.insertText(line);
            cursor.insertBlock();
            if (InsertRtf(cursor, theirs))
                return WriteRtf(document);
        }
    }
    return ours + "\n\n" + line.toUtf8() + "\n" + PlainTextOf(theirs).toUtf8();
}

// A damaged entry costs only its own day, which is noted in skipped while the walk goes on. Any
// other failure ends the reading and returns false, and out may then hold part of the entries, so
// callers must not go on to plan with it.
bool ReadEntries(EntriesTable& table, Entries& out, QStringList& skipped, QString& error)
{
    QString failure;
    const xbase::Status walked = table.Walk([&](const QString& key) {
        auto entry = table.CurrentEntry();
        if (entry)
            out[key] = *entry;
        else if (entry.status().code() == xbase::StatusCode::Damaged)
            skipped << key;
        else
            failure = QString::fromStdString(entry.status().message());
        // False once an entry failed for a reason other than damage, so that the first such
        // failure is the one kept.
        return failure.isEmpty();
    });
    if (!walked)
        failure = QString::fromStdString(walked.message());
    if (!failure.isEmpty()) {
        error = failure;
        return false;
    }
    return true;
}

// A version's DBF and FPT copied into a folder of their own with an index that fits them, built afresh.
bool ReadVersion(const SetVersion& v, const QString& anyIndex, const SecretKey* key, Version& out, QStringList& skipped,
                 QString& error)
{
    // Declared before the table, so it is destroyed after it: the table has let go of the files
    // before the folder is removed, on every way out. The version's own files are only read.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString base = dir.filePath(QStringLiteral("version"));
    if (!QFile::copy(v.dbf, base + ".DBF") || !QFile::copy(v.fpt, base + ".FPT") ||
        !QFile::copy(anyIndex, base + ".CDX")) {
        error = QStringLiteral("%1 could not be copied").arg(v.dbf);
        return false;
    }
    // QFile::copy carries over the permissions of its source, and an index copied from a read-only
    // file could not be rebuilt in a table opened for writing.
    QFile::setPermissions(base + ".CDX", QFile::ReadOwner | QFile::WriteOwner);
    auto table = EntriesTable::Open(base, xbase::Access::ReadWrite, true);
    if (!table) {
        error = QStringLiteral("%1: %2").arg(v.dbf, QString::fromStdString(table.status().message()));
        return false;
    }
    (*table)->SetJournalKey(key);
    out.saved = v.saved;
    const bool read = ReadEntries(**table, out.entries, skipped, error);
    (void)(*table)->Close();
    return read;
}

// The days to write so that ours holds every text of theirs.
// A day of ours that does not open (kept) is never written over.
void Plan(Entries& ours, const QStringList& kept, const Version& theirs, Entries& writes, MergeReport& report)
{
    // Run once for each other version, against the same ours and writes, so each round sees what
    // earlier rounds added. If ours has "a" and two versions both have "b", the first round joins
    // "b" below "a" and the second finds it there and counts it as alike.
    for (const auto& [key, text] : theirs.entries) {
        // An empty text must be left out here: it would add an empty day, or count as alike, since
        // every string contains the empty one.
        if (PlainTextOf(text).isEmpty() || kept.contains(key))
            continue;
        const auto mine = ours.find(key);
        if (mine == ours.end() || PlainTextOf(mine->second).isEmpty()) {
            // Both maps take the text: writes for the table, ours so that the next version is
            // compared with it.
            ours[key] = text;
            writes[key] = text;
            if (!report.added.contains(key))
                report.added << key;
        } else if (PlainTextOf(mine->second).contains(PlainTextOf(text))) {
            // The same text, or one a merge already added below ours.
            ++report.alike;
        } else {
            mine->second = Joined(mine->second, text, theirs.saved);
            writes[key] = mine->second;
            // A day stays in one list of the report: one that an earlier version added and this
            // one extends is still reported as added only.
            if (!report.joined.contains(key) && !report.added.contains(key))
                report.joined << key;
        }
    }
}

// Blank lines are dropped and a closing CR is cut, so the same topic matches between a CRLF file
// and an LF file. A file that cannot be opened gives an empty list, which lets a journal without
// such a list take part.
QList<QByteArray> ListLines(const QString& path)
{
    QList<QByteArray> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            lines << line;
    }
    return lines;
}

// Ignores case first and settles ties by bytes, so "Work" comes before "work" and the order does
// not depend on which file a line came from.
bool LessFolded(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0 || (a.compare(b, Qt::CaseInsensitive) == 0 && a < b);
}

// The sorted union of the list at path and the others; nullopt when nothing is new.
std::optional<QByteArray> UnitedList(const QString& path, const QStringList& others, int& added)
{
    // New lines join the list at once, so a line found in two copies counts once: own Home and
    // Work, with copies holding Work, Zoo and Zoo, gives added = 1. The comparison is exact, so
    // lines differing in case are both kept.
    QList<QByteArray> lines = ListLines(path);
    added = 0;
    for (const QString& other : others)
        for (const QByteArray& line : ListLines(other))
            if (!lines.contains(line)) {
                lines << line;
                ++added;
            }
    // Without a new line the file is left untouched, even if its lines are not sorted.
    if (added == 0)
        return std::nullopt;
    std::sort(lines.begin(), lines.end(), LessFolded);
    QFile file(path);
    // The file keeps its own line ends; one CRLF anywhere makes the whole list CRLF, and so does a
    // file that cannot be opened, such as one not there yet.
    const bool crlf = !file.open(QIODevice::ReadOnly) || file.readAll().contains("\r\n");
    const QByteArray end = crlf ? "\r\n" : "\n";
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line + end;
    return bytes;
}

// With nothing to write the table is not opened at all. Days are written one after another in key
// order, and a failure stops at that day without taking back the ones before it.
bool WriteEntries(CJournalStore& store, const Entries& writes, QString& error)
{
    if (writes.empty())
        return true;
    if (!store.OpenEntriesTable()) {
        error = NoteFailure(store.LastTableStatus());
        return false;
    }
    for (const auto& [key, text] : writes) {
        if (const xbase::Status st = store.Entries()->WriteEntry(key, text); !st) {
            (void)store.CloseEntriesTable();
            error = NoteFailure(st);
            return false;
        }
    }
    // Closing can fail too, and the entries count as written only when it succeeds.
    if (!store.CloseEntriesTable()) {
        error = NoteFailure(store.LastTableStatus());
        return false;
    }
    return true;
}

bool WriteLists(CJournalStore& store, const QStringList& topicCopies, const QStringList& bookmarkCopies, bool dryRun,
                MergeReport& report, QString& error)
{
    // Both lists go through the same steps. The references tie each row to the caller's copies and
    // to its own counter in the report.
    const struct
    {
        const char* extension;
        const QStringList& others;
        int& added;
    } lists[] = {{CJournalStore::kTopicExtension, topicCopies, report.topicsAdded},
                 {CJournalStore::kBookmarkExtension, bookmarkCopies, report.bookmarksAdded}};
    for (const auto& list : lists) {
        const QString path = store.JournalFilePath(list.extension);
        const auto united = UnitedList(path, list.others, list.added);
        // The test for a dry run comes after the union, because the union is what fills the
        // counter that the summary shows.
        if (!united || dryRun)
            continue;
        xbase::Status failure;
        if (!WriteFileAtomically(path, *united, &failure)) {
            error = QStringLiteral("%1: %2").arg(path, NoteFailure(failure));
            return false;
        }
    }
    return true;
}

// The name carries local time to the second. Callers make it once per merge and keep it in the
// report, so that all files of one merge land in the same folder.
QString MergedFolderFor(const QString& basePath)
{
    return basePath + QStringLiteral(".merged-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// Creating a folder that exists already succeeds, so this can be called for file after file.
// QFile::rename does not overwrite: a file of the same name in the folder makes the move fail
// rather than be lost.
bool MoveInto(const QString& folder, const QString& file, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("The folder %1 cannot be created.").arg(folder);
        return false;
    }
    if (!QFile::rename(file, QDir(folder).filePath(QFileInfo(file).fileName()))) {
        error = QStringLiteral("%1 cannot be moved to %2.").arg(file, folder);
        return false;
    }
    return true;
}

// The newest version's files in place of the journal's own DBF and FPT where they are copies; the journal's own
// that they replace go into the folder, with a copy of its index.
bool PutInPlace(CJournalStore& store, const SetVersion& newest, const QString& folder, QString& error)
{
    const QString dbf = store.JournalFilePath(CJournalStore::kTableExtension);
    const QString fpt = store.JournalFilePath(CJournalStore::kMemoExtension);
    const QString cdx = store.JournalFilePath(CJournalStore::kIndexExtension);
    // The index is saved before anything moves, because the repair at the end rebuilds it for the
    // other records.
    if (!QDir().mkpath(folder) || !QFile::copy(cdx, QDir(folder).filePath(QFileInfo(cdx).fileName()))) {
        error = QStringLiteral("%1 cannot be copied to %2.").arg(cdx, folder);
        return false;
    }
    for (const auto& [from, to] : {std::pair{newest.dbf, dbf}, std::pair{newest.fpt, fpt}}) {
        // A version may pair the journal's own file with a conflict copy, for instance its own
        // memo file with a copied table; the half already in place stays.
        if (from == to)
            continue;
        // The old file must be out of the way first, since QFile::copy refuses to overwrite. The
        // version's file is copied, not moved, so the conflict copy stays where it is until the
        // whole merge has succeeded.
        if (QFile::exists(to) && !MoveInto(folder, to, error))
            return false;
        if (!QFile::copy(from, to)) {
            error = QStringLiteral("%1 cannot be put in place of %2.").arg(from, to);
            return false;
        }
    }
    // The index rebuilt from the version's records.
    return store.RepairJournal();
}

} // namespace

QString OtherCopyLine(const QDateTime& saved)
{
    return QStringLiteral("From the other copy (saved %1):").arg(saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString MergeReport::Summary() const
{
    QStringList lines;
    // Turns day keys into display dates, parted by semicolons.
    const auto days = [](const QStringList& keys) {
        QStringList out;
        for (const QString& key : keys) {
            QString day;
            FormatDisplayDate(day, key, kTitleDisplayFormat);
            out << day;
        }
        return out.join(QStringLiteral("; "));
    };
    // One set of sentences serves both cases: with three new topics a dry run says "Topics would
    // be added: 3." and a real merge "Topics added: 3."
    const QString verb = dryRun ? QStringLiteral("would be ") : QString();
    if (!added.isEmpty())
        lines << QStringLiteral("Days %1added: %2.").arg(verb, days(added));
    if (!joined.isEmpty())
        lines << QStringLiteral("Days with the other text %1added below: %2.").arg(verb, days(joined));
    if (topicsAdded > 0)
        lines << QStringLiteral("Topics %1added: %2.").arg(verb).arg(topicsAdded);
    if (bookmarksAdded > 0)
        lines << QStringLiteral("Bookmarks %1added: %2.").arg(verb).arg(bookmarksAdded);
    // Skipped days and incomplete copies are not changes, so this line can stand together with the
    // two below it.
    if (!Changes())
        lines << QStringLiteral("Nothing to add: the journal holds every entry of the other versions.");
    if (!skipped.isEmpty())
        lines << QStringLiteral("Damaged entries left out: %1.").arg(days(skipped));
    if (!incomplete.isEmpty())
        lines << QStringLiteral("Left as they are (no matching table and memo file): %1.")
                     .arg(incomplete.join(QStringLiteral(", ")));
    if (!folder.isEmpty())
        lines << QStringLiteral("The conflict copies are in %1.").arg(QDir::toNativeSeparators(folder));
    return lines.join(QLatin1Char('\n'));
}

bool MergeConflictCopies(CJournalStore& store, bool dryRun, MergeReport& report, QString& error)
{
    report = MergeReport{};
    report.dryRun = dryRun;
    const QString base = store.BasePath();
    const QList<ConflictCopy> copies = FindConflictCopies(base);
    const SetVersions grouped = GroupSetVersions(base, copies);
    // The journal's own table or memo file can be among the incomplete ones; it is no conflict
    // copy and is not reported as one.
    for (const QString& file : grouped.incomplete)
        if (file != store.JournalFilePath(CJournalStore::kTableExtension) &&
            file != store.JournalFilePath(CJournalStore::kMemoExtension))
            report.incomplete << QFileInfo(file).fileName();
    // aside collects what is moved away at the end. Copies other than tables and memo files go
    // there at once; those two wait until it is known whether they belong to a version.
    QStringList topicCopies, bookmarkCopies, aside;
    for (const ConflictCopy& c : copies) {
        if (c.extension == QLatin1String(CJournalStore::kTopicExtension))
            topicCopies << c.path;
        else if (c.extension == QLatin1String(CJournalStore::kBookmarkExtension))
            bookmarkCopies << c.path;
        if (c.extension != QLatin1String(CJournalStore::kTableExtension) &&
            c.extension != QLatin1String(CJournalStore::kMemoExtension))
            aside << c.path;
    }
    // Only files found as conflict copies are added, which keeps the journal's own table and memo
    // file from being moved away when they form a version. Copies that form none stay beside the
    // journal.
    for (const SetVersion& v : grouped.versions)
        for (const QString& file : {v.dbf, v.fpt})
            if (!aside.contains(file) && copies.end() != std::find_if(copies.begin(), copies.end(),
                                                                      [&](const auto& c) { return c.path == file; }))
                aside << file;
    if (aside.isEmpty())
        return true;

    // An index that fits the entries layout, for copies that come without one.
    QString anyIndex = store.JournalFilePath(CJournalStore::kIndexExtension);
    // Which index is taken does not matter for its content, as it is rebuilt for each version
    // read.
    if (!QFile::exists(anyIndex))
        for (const ConflictCopy& c : copies)
            if (c.extension == QLatin1String(CJournalStore::kIndexExtension))
                anyIndex = c.path;

    Entries writes;
    if (!grouped.versions.isEmpty()) {
        const SetVersion& newest = grouped.versions.first();
        Version target;
        // Days of the target that cannot be read. Plan needs them apart from the other versions'
        // damaged days, so that a day missing from the map is not taken for one that is free to
        // fill.
        QStringList kept;
        if (!ReadVersion(newest, anyIndex, store.JournalKey(), target, kept, error))
            return false;
        report.skipped << kept;
        // Starts at 1 because the first version is the target itself; report.versions therefore
        // counts only the others, and a single version gives 0.
        for (qsizetype i = 1; i < grouped.versions.size(); ++i) {
            Version other;
            if (!ReadVersion(grouped.versions.at(i), anyIndex, store.JournalKey(), other, report.skipped, error))
                return false;
            Plan(target.entries, kept, other, writes, report);
            ++report.versions;
        }
        if (!dryRun) {
            report.folder = MergedFolderFor(base);
            // This must come before the entries are written: the planned days are differences
            // against the newest version, so that version has to be the journal by then.
            if (!newest.current && !PutInPlace(store, newest, report.folder, error))
                return false;
            if (!WriteEntries(store, writes, error))
                return false;
        }
    }
    if (!WriteLists(store, topicCopies, bookmarkCopies, dryRun, report, error))
        return false;
    if (dryRun)
        return true;
    if (report.folder.isEmpty())
        report.folder = MergedFolderFor(base);
    // Last of all, so that a failure in an earlier step leaves the conflict copies beside the
    // journal. A file that has gone in the meantime is passed over.
    for (const QString& file : aside)
        if (QFile::exists(file) && !MoveInto(report.folder, file, error))
            return false;
    return true;
}

bool MergeOtherJournal(CJournalStore& store, const CJournalStore& other, bool dryRun, MergeReport& report,
                       QString& error)
{
    report = MergeReport{};
    report.dryRun = dryRun;
    // Checked before anything is read, since merging would otherwise store entries unsealed that
    // were encrypted until now.
    if (other.IsEncrypted() && !store.IsEncrypted()) {
        error = QStringLiteral("The entries of %1 are encrypted; they are merged only into an encrypted journal.")
                    .arg(QDir::toNativeSeparators(other.BasePath()));
        return false;
    }
    Version theirs;
    // The table's file time stands in for the moment the other journal was saved, and appears in
    // the line above each joined text.
    theirs.saved = QFileInfo(other.JournalFilePath(CJournalStore::kTableExtension)).lastModified();
    {
        auto table = other.OpenEntriesForReading();
        if (!table) {
            error = NoteFailure(table.status());
            return false;
        }
        if (!ReadEntries(**table, theirs.entries, report.skipped, error))
            return false;
    }
    Entries ours;
    // Our own unreadable days only hold Plan back from them; the report's skipped list names the
    // other journal's days alone.
    QStringList kept;
    {
        // The block ends the reading table's life before WriteEntries opens the table for writing.
        auto table = store.OpenEntriesForReading();
        if (!table) {
            error = NoteFailure(table.status());
            return false;
        }
        if (!ReadEntries(**table, ours, kept, error))
            return false;
    }
    Entries writes;
    Plan(ours, kept, theirs, writes, report);
    report.versions = 1;
    if (!dryRun && !WriteEntries(store, writes, error))
        return false;
    return WriteLists(store, {other.JournalFilePath(CJournalStore::kTopicExtension)},
                      {other.JournalFilePath(CJournalStore::kBookmarkExtension)}, dryRun, report, error);
}

namespace {

// True while a companion file is younger than the limit, a sign that a sync may still be going on.
// A time ahead of this computer's clock gives negative seconds and so counts as fresh too; an
// invalid time is ignored.
bool CopyUnderWay(const QString& basePath)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const SyncCompanion& c : FindSyncCompanions(basePath))
        if (c.changed.isValid() && c.changed.secsTo(now) < kFreshCompanionSeconds)
            return true;
    return false;
}

// After a failure only the error is shown, not the report, although some days may have been
// written by then.
void TellMerge(CUserPrompts& prompts, bool merged, const MergeReport& report, const QString& error)
{
    prompts.ShowMessage(merged ? report.Summary() : QStringLiteral("The entries could not be merged (%1).").arg(error),
                        merged ? CUserPrompts::Icon::Information : CUserPrompts::Icon::Exclamation);
}

} // namespace

void OfferConflictMerge(CJournalDoc& doc, CUserPrompts& prompts)
{
    CJournalStore& store = doc.Store();
    if (!store.HoldsJournal() || FindConflictCopies(store.BasePath()).isEmpty() || CopyUnderWay(store.BasePath()))
        return;
    // Damage waits for its repair, and a journal opened read-only beside another computer stays so; files of two
    // moments are what the merge puts right.
    if (store.WritesRefused() && (!store.HeldForSync() || store.SyncRefusal() != MixedSetText()))
        return;
    if (!prompts.AskYesNo(QStringLiteral("A sync program left other versions of this journal's files beside it (its "
                                         "conflict copies).\n\nMerge the other versions' entries?"),
                          CUserPrompts::Icon::Question))
        return;
    MergeReport report;
    QString error;
    const bool merged = MergeConflictCopies(store, false, report, error);
    TellMerge(prompts, merged, report, error);
}

void MergeAnotherJournal(CJournalDoc& doc, CUserPrompts& prompts)
{
    CJournalStore& store = doc.Store();
    if (store.WritesRefused()) {
        prompts.ShowMessage(store.HeldForSync() ? MixedSetText() : store.DamageReport());
        return;
    }
    const QString path = prompts.OpenFileName(QStringLiteral("Merge which journal?"), QString(),
                                              QStringLiteral("Journal files (*.qlb *.QLB)"));
    if (path.isEmpty())
        return;
    CJournalStore other(prompts);
    if (other.OpenJournal(path) != CJournalStore::OpenResult::Opened)
        return;
    // Canonical paths resolve symbolic links and relative parts, so the journal is recognised even
    // when chosen by another route.
    if (QFileInfo(other.HeaderFilePath()).canonicalFilePath() ==
        QFileInfo(store.HeaderFilePath()).canonicalFilePath()) {
        prompts.ShowMessage(QStringLiteral("That is the journal itself."));
        return;
    }
    // The merge reads our entries from the table, not from the editor. Text not saved by now would
    // be missing from the comparison and replaced when the entry is loaded again below.
    if (!doc.SaveEntry(CJournalDoc::TableUse::OpenHere, &prompts)) {
        prompts.ShowMessage(QStringLiteral("The entry in view could not be saved; nothing was merged."));
        return;
    }
    MergeReport report;
    QString error;
    // The entry is loaded again whatever the result, because even a failed merge may have changed
    // the day in view.
    const bool merged = MergeOtherJournal(store, other, false, report, error);
    (void)doc.LoadEntry(CJournalDoc::TableUse::OpenHere);
    TellMerge(prompts, merged, report, error);
}
