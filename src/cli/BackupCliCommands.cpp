// Backing a journal up into a zip archive and restoring it: backup, restore.
#include "cli/CliCommand.h"
#include "store/CJournalStore.h"
#include "store/JournalFiles.h"
#include "store/JournalLock.h"
#include "store/RestorePlan.h"
#include "store/StoreErrors.h"
#include "transfer/BackupArchive.h"
#include "transfer/RestoreArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// 65536 bytes. "64K" is just accepted; "63K" is 64512 and refused.
constexpr quint64 kMinimumPartSize = 64 * 1024;

// The same object declares the option to the command and looks it up in the parser, so the two
// cannot disagree on its name.
const QCommandLineOption
    kSplitSize(QStringLiteral("split-size"),
               QStringLiteral("Split the archive into parts of at most SIZE bytes (K, M, G: powers of 1024; at "
                              "least 64K), named ARCHIVE's name with .z01, .z02, ... and the archive last."),
               QStringLiteral("SIZE"));
const QCommandLineOption kOverwrite(QStringLiteral("overwrite"),
                                    QStringLiteral("Replace a journal of that name in DIR."));

// A part size on the command line: bytes, or a number with K, M or G (powers of 1024); nullopt when it is none.
std::optional<quint64> ParsePartSize(const QString& text)
{
    // At most 15 digits, so the conversion to 64 bits below cannot overflow. "700m" matches
    // because case is ignored; "1.5G", "-1" and an empty text do not.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,15})([KMG]?)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    quint64 size = m.captured(1).toULongLong();
    const QString unit = m.captured(2).toUpper();
    const int shift = unit == QLatin1String("K")   ? 10
                      : unit == QLatin1String("M") ? 20
                      : unit == QLatin1String("G") ? 30
                                                   : 0;
    // Checked before the shift, which would otherwise drop high bits silently. The result is at
    // most 2^62: with G the number may be up to 2^32, since 2^32 shifted by 30 is 2^62.
    if (size > (quint64(1) << (62 - shift)))
        return std::nullopt;
    // "700M" becomes 700 shifted by 20, which is 734003200 bytes.
    return size << shift;
}

// backup PATH ARCHIVE [--split-size SIZE]: the journal's files into a zip archive, read back before it counts.
class BackupCommand : public JournalCommand
{
public:
    BackupCommand()
        : JournalCommand({.name = QStringLiteral("backup"),
                          .summary = QStringLiteral("Back the journal up into a zip archive."),
                          .syntax = QStringLiteral("PATH ARCHIVE"),
                          .minArguments = 2,
                          .maxArguments = 2,
                          .options = {kSplitSize}},
                         CliJournal::Access::Read, QStringLiteral("The backup could not be made"))
    {}

protected:
    // Turns a bad size into a usage error. "0" is a well-formed size but falls below the minimum,
    // so a part size of 0 can only mean that the option was not given; Body() relies on this.
    int Prepare(const QCommandLineParser& parser, CliIo& io) override
    {
        if (parser.isSet(kSplitSize)) {
            const std::optional<quint64> size = ParsePartSize(parser.value(kSplitSize));
            if (!size || *size < kMinimumPartSize) {
                io.PrintError(QStringLiteral("The part size must be a number of bytes of at least 64K, such as 700M."));
                return kExitUsage;
            }
            m_partSize = *size;
        }
        return kExitOk;
    }

    // Takes the backup lock, writes the archive and translates the outcome into messages and an
    // exit code. The lock is a local object, so it lives until the result has been reported.
    int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) override
    {
        const quint64 partSize = m_partSize;
        // Writers are held off while the files are copied one after another; other backups are not.
        JournalLock lock;
        bool alone = false;
        QString why;
        const QString basePath = journal.Store().BasePath();
        switch (lock.TakeForBackup(ExistingOrAsGiven(basePath, JournalLock::kExtension), &alone, &why)) {
        // Another backup only reads the journal too, so both outcomes go on; the remaining ones
        // stop before anything is written.
        case JournalLock::Outcome::Taken:
        case JournalLock::Outcome::BeingBackedUp:
            break;
        case JournalLock::Outcome::HeldByProgram:
            io.PrintError(QStringLiteral("The journal is open in Quillora; close it there first."));
            return kExitFailure;
        case JournalLock::Outcome::HeldByCommandLine:
            io.PrintError(QStringLiteral("The journal is being changed by quillora-cli; try again in a moment."));
            return kExitFailure;
        case JournalLock::Outcome::Failed:
            io.PrintError(QStringLiteral("The backup could not be made (%1).").arg(why));
            return kExitFailure;
        }
        BackupRequest request;
        // Leftovers are removed only when the lock reported this backup as the only one; otherwise
        // they could be files that another backup is still writing.
        request.removeLeftovers = alone;
        request.basePath = journal.Store().BasePath();
        // The second positional argument is there because the command declares a minimum of two.
        request.archivePath = QFileInfo(parser.positionalArguments().at(1)).absoluteFilePath();
        request.partSize = partSize;
        const BackupOutcome outcome = WriteBackup(request);
        switch (outcome.code) {
        // The files written go to normal output, one a line, while the warning about a damaged
        // index goes to the error channel. The warning does not change the exit code: the backup
        // itself succeeded.
        case BackupOutcome::Code::Completed:
            for (const QString& file : outcome.files)
                io.Print(QDir::toNativeSeparators(file));
            // A copy before a repair is what a damaged journal wants; the user learns what it holds.
            if (const QString index = DamagedIndexOf(request.basePath); !index.isEmpty())
                io.PrintError(QStringLiteral("The backup holds the journal with its damaged index. ") +
                              DamagedIndexText(index));
            return kExitOk;
        case BackupOutcome::Code::DiskFull:
        case BackupOutcome::Code::Cancelled:
            // Splitting is suggested only when the archive was to be a single file; with a part
            // size set, the advice would be pointless.
            io.PrintError(partSize == 0 ? QStringLiteral("Disk full: the archive does not fit; try --split-size.")
                                        : QStringLiteral("Disk full: a part does not fit."));
            return kExitFailure;
        case BackupOutcome::Code::Failed:
            break;
        }
        io.PrintError(QStringLiteral("The backup could not be made (%1).").arg(outcome.detail));
        return kExitFailure;
    }

private:
    // The size in bytes set by Prepare() for Body(); 0 means one unsplit archive.
    quint64 m_partSize = 0;
};

// restore ARCHIVE DIR [--overwrite]
class RestoreCommand : public CliCommand
{
public:
    RestoreCommand()
        : CliCommand({.name = QStringLiteral("restore"),
                      .summary = QStringLiteral("Restore a journal from a backup archive."),
                      .syntax = QStringLiteral("ARCHIVE DIR"),
                      .minArguments = 2,
                      .maxArguments = 2,
                      .options = {kOverwrite}})
    {}

protected:
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

} // namespace

// Goes from checks that change nothing to steps that do: inspect the archive, prepare the folder,
// refuse an unwanted overwrite, take the lock, tidy up after earlier runs, then restore. Each
// failed stage prints its reason and returns, so a later stage can count on the earlier ones.
int RestoreCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QStringList args = parser.positionalArguments();
    const QString folder = args.at(1);
    // Inspected before the folder is touched, so an unusable archive does not leave a new empty
    // folder behind.
    const BackupSource source = InspectBackup(args.at(0), {});
    switch (source.status) {
    case BackupSource::Status::Ok:
        break;
    case BackupSource::Status::NotABackup:
        io.PrintError(QStringLiteral("%1 does not contain a Quillora backup.").arg(args.at(0)));
        return kExitFailure;
    case BackupSource::Status::Missing:
        io.PrintError(
            QStringLiteral("The backup is incomplete: %1 is missing; nothing was restored.").arg(source.offender));
        return kExitFailure;
    case BackupSource::Status::Refused:
        io.PrintError(QStringLiteral("The backup contains files that Quillora will not restore (%1); nothing was "
                                     "restored.")
                          .arg(source.offender));
        return kExitFailure;
    case BackupSource::Status::Encrypted:
        io.PrintError(QStringLiteral("The backup is encrypted with a zip password; Quillora cannot restore it."));
        return kExitFailure;
    }
    // A folder that is not there is made, as unzip -d does.
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir()) {
        io.PrintError(QStringLiteral("%1 is not a folder.").arg(folder));
        return kExitFailure;
    }
    // mkpath also makes missing parent folders.
    if (!QFileInfo(folder).exists() && !QDir().mkpath(folder)) {
        io.PrintError(QStringLiteral("The folder %1 cannot be made.").arg(folder));
        return kExitFailure;
    }
    // The journal's path without an extension: a folder /tmp/j and a base name "diary" give
    // /tmp/j/diary. The lock's extension is appended to it below.
    const QString basePath = QDir(folder).filePath(source.Base());
    const QString openText = QStringLiteral("The journal %1 is open; close it before restoring over it.").arg(basePath);
    // Files of the same journal in the folder stop the restore unless the user asked for
    // replacement; other files there do not matter to this check.
    if (!ExistingJournalFiles(folder, source).isEmpty()) {
        if (!parser.isSet(kOverwrite)) {
            io.PrintError(
                QStringLiteral("%1 already holds the journal %2; --overwrite replaces it.").arg(folder, source.Base()));
            return kExitFailure;
        }
    }
    // Held while the journal is replaced, so that nothing opens it meanwhile.
    JournalLock lock;
    QString why;
    std::optional<QString> lockFile = FindJournalFile(basePath, JournalLock::kExtension);
    if (!lockFile && QFileInfo::exists(RestoreMarkerPath(folder, source.Base())))
        lockFile = basePath + QLatin1String(JournalLock::kExtension); // a stopped restore is finished under it
    // With neither a lock file nor a restore marker there is nothing to lock, and the case counts
    // as Taken although the lock is not held. That is why IsHeld() is asked below instead of
    // relying on this outcome.
    switch (lockFile ? lock.Take(*lockFile, &why) : JournalLock::Outcome::Taken) {
    case JournalLock::Outcome::Taken:
        break;
    case JournalLock::Outcome::BeingBackedUp:
        io.PrintError(QStringLiteral("The journal is being backed up; try again in a moment."));
        return kExitFailure;
    case JournalLock::Outcome::HeldByProgram:
    case JournalLock::Outcome::HeldByCommandLine:
        io.PrintError(openText);
        return kExitFailure;
    case JournalLock::Outcome::Failed:
        io.PrintError(QStringLiteral("The backup was not fully restored (%1).").arg(why));
        return kExitFailure;
    }
    // Tidying touches the journal's files, so it is done only under a lock that is really held. It
    // may finish or undo a stopped restore and remove its marker, so it has to come before the
    // marker is tested.
    if (lock.IsHeld())
        if (const QString told = TidyAfterRestoresAndBackups(basePath); !told.isEmpty())
            io.PrintError(told);
    // A stopped restore that could be neither finished nor undone keeps its marker: nothing is put over it.
    if (QFileInfo::exists(RestoreMarkerPath(folder, source.Base())))
        return kExitFailure;
    // The lock is handed on even when it is not held. The restore can still find the journal
    // locked, which is reported with the same text as above.
    const RestoreOutcome outcome = RestoreMembers(source, folder, lock);
    switch (outcome.code) {
    case RestoreOutcome::Code::Restored:
        // A successful restore stays silent unless there is something to tell: files kept aside or
        // members of the archive that were skipped. The exit code is 0 either way.
        if (!outcome.keptIn.isEmpty() || !source.check.skipped.empty())
            io.PrintError(RestoredSummary(outcome, source));
        return kExitOk;
    case RestoreOutcome::Code::Refused:
        io.PrintError(QStringLiteral("The backup contains files that Quillora will not restore (%1); nothing was "
                                     "restored.")
                          .arg(outcome.offender));
        return kExitFailure;
    case RestoreOutcome::Code::Locked:
        io.PrintError(openText);
        return kExitFailure;
    case RestoreOutcome::Code::NoRoom:
        io.PrintError(
            QStringLiteral("There is not enough room in %1 for the backup; nothing was restored.").arg(folder));
        return kExitFailure;
    // Both share the general message after the switch, where the detail tells what went wrong.
    case RestoreOutcome::Code::NothingWritten:
    case RestoreOutcome::Code::Partial:
        break;
    }
    io.PrintError(QStringLiteral("The backup was not fully restored (%1).").arg(outcome.detail));
    return kExitFailure;
}

// Appends to the list, which takes ownership of the two commands.
void AddBackupCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<RestoreCommand>());
}
