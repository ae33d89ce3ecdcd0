/*
 * Runs the menu commands as conversations: questions go through CUserPrompts and CBackupDialogs,
 * the work goes to the archive, restore and store functions, and the outcome that comes back picks
 * the message. Backing up loops until an archive is made or the user gives up, carrying the last
 * choice into the next round. Restoring passes its checks in a fixed order, from inspecting the
 * archive to taking the journal's lock, and unpacks only after all of them have let it through.
 * Progress windows live in inner blocks, so they are gone before the command reports its own
 * result.
 */
#include "transfer/BackupMenuActions.h"

#include "base/CUserPrompts.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/JournalFiles.h"
#include "store/JournalLock.h"
#include "store/RestorePlan.h"
#include "store/StoreErrors.h"
#include "transfer/BackupArchive.h"
#include "transfer/RestoreArchive.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace {

// Both spellings are listed because a file dialog may match its patterns by case.
const QString kBackupFilter = QStringLiteral("Quillora backup (*.zip *.ZIP)");
// The 64-bit type makes the part size product 64-bit as well: 4096 MiB is 4294967296 bytes, one
// more than 32 bits can hold.
constexpr quint64 kMiB = 1024 * 1024;

void Tell(CUserPrompts& prompts, const QString& text)
{
    prompts.ShowMessage(text, CUserPrompts::Icon::Exclamation);
}

QString NotABackupText()
{
    return QStringLiteral("The file you selected does not contain a Quillora backup");
}

QString EncryptedText()
{
    return QStringLiteral("The backup is encrypted with a zip password; Quillora cannot restore it.");
}

QString RefusedText(const QString& name)
{
    return QStringLiteral("The backup contains files that Quillora will not restore (%1); nothing was restored.")
        .arg(name);
}

// The repair's steps (pack, memos, copy) shown as the two steps of packing.
class TwoStepProgress : public CProgressWindow
{
public:
    // The window is borrowed and must outlive this object. It may be null, in which case captions
    // and positions are dropped.
    explicit TwoStepProgress(CProgressWindow* window) : m_window(window) {}
    void SetCaption(const QString& caption) override
    {
        if (m_window)
            m_window->SetCaption(caption);
    }
    // The total is kept here and not passed on, since the window's own range has to stay 2. A
    // total of zero or less becomes 1, so that SetProgressPos never divides by zero.
    void SetProgressRange(long long total) override { m_total = total > 0 ? total : 1; }
    void SetProgressPos(long long position) override
    {
        // Multiplying before dividing keeps the integer steps: with a total of 3, positions 1, 2
        // and 3 show as 0, 1 and 2. The minimum holds the bar at 2 if the position runs past the
        // total.
        if (m_window)
            m_window->SetProgressPos(std::min<long long>(2, position * 2 / m_total));
    }

private:
    CProgressWindow* m_window;
    long long m_total = 2;
};

// Why packing failed, in the user's words.
QString PackFailureReason(const xbase::Status& status)
{
    // Codes not named here fall to the general reason at the end, so a failed status always gives
    // some text.
    switch (status.code()) {
    case xbase::StatusCode::DiskFull:
        return QStringLiteral("the disk is full");
    case xbase::StatusCode::Locked:
        return QStringLiteral("the entries table is in use");
    case xbase::StatusCode::Corrupt:
    case xbase::StatusCode::IndexOutOfDate:
        return QStringLiteral("the journal's files are damaged");
    case xbase::StatusCode::NotFound:
        return QStringLiteral("a file of the journal is missing");
    default:
        return QStringLiteral("a file of the journal could not be read or written");
    }
}

} // namespace

bool BackUpJournal(const QString& basePath, CUserPrompts& prompts, CBackupDialogs& dialogs)
{
    // Outlives a round of the loop, so that the dialog opens with what was chosen for the attempt
    // that failed.
    std::optional<BackupChoice> last;
    // False only in the first round. It decides what backing out of a later question means:
    // leaving the command at first, returning to the choice dialog once an attempt has failed.
    for (bool failed = false;; failed = true) {
        // Cancelling this dialog ends the command in any round; it is the way out after a failure.
        const std::optional<BackupChoice> choice = dialogs.ChooseBackup(last);
        if (!choice)
            return false;
        last = choice;
        // The suffix is added before the extension is normalised, so a dot in the journal's name
        // survives: Diary.2024 is offered as Diary.2024.zip and not as Diary.zip.
        const QString chosen = prompts.SaveFileName(
            QStringLiteral("Backup file name?"), BackupArchivePath(basePath + QStringLiteral(".zip")), kBackupFilter);
        if (chosen.isEmpty()) {
            if (!failed)
                return false;
            continue;
        }
        // Normalised before the question about replacing, so that the question is about the name
        // really written: typing Diary checks for Diary.zip.
        const QString archive = BackupArchivePath(chosen);
        if (!ExistingArchiveSet(archive).isEmpty() &&
            !prompts.ConfirmYesNo(
                QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(archive)),
                CUserPrompts::Icon::Exclamation)) {
            if (!failed)
                return false;
            continue;
        }
        BackupRequest request;
        request.basePath = basePath;
        request.archivePath = archive;
        request.removeLeftovers = true; // the program holds the journal's lock
        // A spanning choice of 700 gives 734003200 bytes. The lower bound of 1 keeps a zero or
        // negative size from turning into 0, which would mean a single archive, or into a huge
        // unsigned number.
        request.partSize = choice->spanning ? static_cast<quint64>(std::max(1, choice->partSizeMiB)) * kMiB : 0;
        // Declared outside the callback, which captures it by reference: the folder picked for one
        // part is where the dialog for the next part starts.
        QString folder = QFileInfo(archive).absolutePath();
        request.folderForPart = [&](int number) {
            folder = prompts.ChooseFolder(
                QStringLiteral("Part %1 of the backup: choose a folder on another disk.").arg(number), folder);
            // An empty answer, from a cancelled dialog, tells the writer to give up; it comes back
            // as Cancelled below.
            return folder;
        };
        BackupOutcome outcome;
        {
            // A journal of photos is gigabytes: the window shows how much of it is packed.
            const std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(QStringLiteral("Backing up journal"));
            // No real total equals -1, so the first call sets the range even when the total is 0.
            // Later calls set it again only when the total changes.
            long long range = -1;
            // This callback refers to the window and the range of this block, while the request
            // outlives them. It may only be called while WriteBackup runs.
            request.progress = [&](quint64 done, quint64 total) {
                if (!window)
                    return;
                if (range != static_cast<long long>(total))
                    window->SetProgressRange(range = static_cast<long long>(total));
                window->SetProgressPos(static_cast<long long>(done));
            };
            outcome = WriteBackup(request);
        }
        switch (outcome.code) {
        case BackupOutcome::Code::Completed: {
            // A damaged index does not make the backup fail: the files were copied as they are,
            // and the user is told that the copy carries the damage.
            const QString index = DamagedIndexOf(basePath);
            Tell(prompts, index.isEmpty() ? QStringLiteral("Backup completed")
                                          : QStringLiteral("Backup completed\n\nThe backup holds the journal with its "
                                                           "damaged index. ") +
                                                DamagedIndexText(index));
            return true;
        }
        case BackupOutcome::Code::DiskFull:
            // Leaving the switch here or after Failed starts another round, with the choice dialog
            // showing the same settings.
            Tell(prompts, QStringLiteral("Disk full.  Try using the disk spanning option."));
            break;
        case BackupOutcome::Code::Failed:
            Tell(prompts, QStringLiteral("Error creating backup"));
            break;
        case BackupOutcome::Code::Cancelled:
            return false;
        }
    }
}

void RestoreBackup(CUserPrompts& prompts, const std::function<bool(const QString& headerPath)>& isOpen)
{
    const QString path = prompts.OpenFileName(QStringLiteral("Restore which backup?"), QString(), kBackupFilter);
    if (path.isEmpty())
        return;
    // The callback is asked for the folder of a part that is not found. It starts each time from
    // the folder of the chosen archive.
    const BackupSource source = InspectBackup(path, [&](const QString& partName) {
        return prompts.ChooseFolder(
            QStringLiteral("Choose the folder that holds %1, a part of the backup.").arg(partName),
            QFileInfo(path).absolutePath());
    });
    switch (source.status) {
    case BackupSource::Status::Ok:
        break;
    case BackupSource::Status::NotABackup:
        Tell(prompts, NotABackupText());
        return;
    case BackupSource::Status::Missing:
        Tell(prompts,
             QStringLiteral("The backup is incomplete: %1 is missing; nothing was restored.").arg(source.offender));
        return;
    case BackupSource::Status::Refused:
        Tell(prompts, RefusedText(source.offender));
        return;
    case BackupSource::Status::Encrypted:
        Tell(prompts, EncryptedText());
        return;
    }

    const QString folder = prompts.ChooseFolder(QStringLiteral("Restore to which directory?"), QString());
    if (folder.isEmpty())
        return;
    // The journal's name comes from the archive, not from the user: a backup of Diary restored to
    // a folder goes to Diary in that folder.
    const QString basePath = QDir(folder).filePath(source.Base());
    const QString openText = QStringLiteral("The journal %1 is open; close it before restoring over it.")
                                 .arg(QDir::toNativeSeparators(basePath));
    // The questions about an open journal and overwriting arise only when the folder already holds
    // files that the backup would replace.
    if (!ExistingJournalFiles(folder, source).isEmpty()) {
        const QString header = QDir(folder).filePath(source.HeaderName());
        // Asked before the overwrite question, so that the user does not confirm something that
        // cannot be done. The result can be out of date once that question is answered, which is
        // why the lock is still taken below. An empty isOpen is allowed.
        if ((isOpen && isOpen(header)) || IsJournalLocked(basePath)) {
            Tell(prompts, openText);
            return;
        }
        if (!prompts.ConfirmYesNo(QStringLiteral("Overwrite existing journal?")))
            return;
    }
    // The restore holds the journal's lock, so that the journal is not opened while it is replaced. A lock file
    // that is not there yet is made only once every member is whole.
    JournalLock lock;
    std::optional<QString> lockFile = FindJournalFile(basePath, JournalLock::kExtension);
    if (!lockFile && QFileInfo::exists(RestoreMarkerPath(folder, source.Base())))
        lockFile = basePath + QLatin1String(JournalLock::kExtension); // a stopped restore is finished under it
    // With no lock file and no marker nothing is locked yet, and the case counts as Taken. The
    // lock object is then not held and goes to RestoreMembers in that state.
    switch (lockFile ? lock.Take(*lockFile) : JournalLock::Outcome::Taken) {
    case JournalLock::Outcome::Taken:
        break;
    case JournalLock::Outcome::BeingBackedUp:
        Tell(prompts, QStringLiteral("The journal is being backed up; try again in a moment."));
        return;
    case JournalLock::Outcome::HeldByProgram:
    case JournalLock::Outcome::HeldByCommandLine:
        Tell(prompts, openText);
        return;
    case JournalLock::Outcome::Failed:
        Tell(prompts, QStringLiteral("The backup was not fully restored"));
        return;
    }
    // Tidying changes files beside the journal, so it is done only under the lock. A marker found
    // above always leads to taking the lock, so a stopped restore gets its tidying before the
    // marker is looked at again.
    if (lock.IsHeld())
        if (const QString told = TidyAfterRestoresAndBackups(basePath); !told.isEmpty())
            Tell(prompts, told);
    // A stopped restore that could be neither finished nor undone keeps its marker: nothing is put over it.
    if (QFileInfo::exists(RestoreMarkerPath(folder, source.Base())))
        return;
    RestoreOutcome outcome;
    {
        // Photo journals unpack for a while: the bar follows the bytes.
        const std::unique_ptr<CProgressWindow> window = prompts.OpenProgress(QStringLiteral("Restoring journal"));
        // The lock is passed on and stays in this function's scope, so it lasts until the result
        // has been told.
        outcome = RestoreMembers(source, folder, lock, {}, window.get());
    }
    switch (outcome.code) {
    case RestoreOutcome::Code::Restored:
        Tell(prompts, RestoredSummary(outcome, source));
        break;
    case RestoreOutcome::Code::Refused:
        Tell(prompts, RefusedText(outcome.offender));
        break;
    case RestoreOutcome::Code::Locked:
        Tell(prompts, openText);
        break;
    case RestoreOutcome::Code::NoRoom:
        Tell(prompts, QStringLiteral("There is not enough room in %1 for the backup; nothing was restored.")
                          .arg(QDir::toNativeSeparators(folder)));
        break;
    case RestoreOutcome::Code::NothingWritten:
    // Both outcomes share one text; it does not say whether any file was replaced.
    case RestoreOutcome::Code::Partial:
        Tell(prompts, QStringLiteral("The backup was not fully restored"));
        break;
    }
}

void RebuildIndex(CJournalDoc& doc, CUserPrompts& prompts, CBackupDialogs& dialogs)
{
    const CUserPrompts::Answer answer = prompts.Message(
        QStringLiteral("Create a backup first?\n\nIf a problem occurs during packing (such as a power outage or "
                       "crash) your data could be permanently corrupted."),
        CUserPrompts::Icon::Question, CUserPrompts::Buttons::YesNoCancel, CUserPrompts::Answer::Yes);
    if (answer == CUserPrompts::Answer::Cancel)
        return;
    CJournalStore& store = doc.Store();
    if (answer == CUserPrompts::Answer::Yes)
        (void)BackUpJournal(store.BasePath(), prompts, dialogs);

    // Set on both paths below, from the table's opening or from the packing, before it is read
    // after the block.
    xbase::Status packed;
    {
        const std::unique_ptr<CProgressWindow> progress =
            prompts.OpenProgress(QStringLiteral("Packing Journal Files..."));
        // Packing reports two steps, and TwoStepProgress relies on the same range for the repair.
        if (progress)
            progress->SetProgressRange(2);
        // A journal found damaged when it was opened, and not repaired then, is packed by the store's repair,
        // which also takes back its writes; it tells of what it did itself.
        if (store.WritesRefused()) {
            TwoStepProgress steps(progress.get());
            (void)store.RepairJournal(&steps);
            return;
        }
        if (!store.OpenEntriesTable()) {
            packed = store.LastTableStatus();
        } else {
            // Entries() is used only after OpenEntriesTable has succeeded.
            packed = store.Entries()->PackAndCompress(progress.get());
            // The table is closed whether or not packing worked. A failed close counts only when
            // packing itself was fine, so the first cause is the one reported.
            const bool closed = store.CloseEntriesTable();
            if (packed.ok() && !closed)
                packed = store.LastTableStatus();
        }
    }
    if (!packed.ok())
        Tell(prompts, QStringLiteral("The journal could not be packed (%1).").arg(PackFailureReason(packed)));
}
