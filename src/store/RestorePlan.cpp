/*
 * Carries a restore's file renames through an interruption. The plan is saved as a text marker
 * before the first rename and is not updated afterwards; how far the restore came is read from
 * which names exist on disk. If the sources of all remaining steps are there, the steps go
 * forward, otherwise the finished ones are renamed back. FinishInterruptedRestore looks for
 * leftovers, takes the journal's lock and calls TidyAfterRestoresAndBackups, which reads the
 * marker, carries out its plan and then clears the temporaries.
 */
#include "store/RestorePlan.h"

#include "store/AtomicFile.h"
#include "store/JournalFiles.h"
#include "store/JournalLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kMarkerHead = "quillora restore 1";

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Whether a name exists, a link leading nowhere included.
bool Exists(const QString& path)
{
    struct stat st
    {
    };
    return ::lstat(Native(path).constData(), &st) == 0;
}

// Replaces an existing target, which QFile::rename would refuse to do.
bool Rename(const QString& from, const QString& to)
{
    return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

// These letters must stay the ones ReadRestorePlan accepts, or it refuses the whole marker.
QChar KindLetter(RestoreStep::Kind kind)
{
    switch (kind) {
    case RestoreStep::Kind::Aside:
        return QLatin1Char('A');
    case RestoreStep::Kind::Keep:
        return QLatin1Char('K');
    case RestoreStep::Kind::Member:
        break;
    }
    return QLatin1Char('M');
}

// A name a plan may touch: a file of the journal (BASE.EXT) or one of its hidden temporaries, in the folder itself,
// or, for a kept file, in the keep folder.
bool IsPlanName(const RestorePlan& plan, const QString& name, bool inKeepFolder)
{
    // For base "diary", "diary.DBF" and ".diary-restore-x" pass, while "other.DBF" and
    // "../diary.DBF" do not. In the keep folder the prefix is cut off first, so the slash test
    // still allows only one level below it.
    QString file = name;
    if (inKeepFolder) {
        const QString prefix = plan.keepFolder + QLatin1Char('/');
        if (plan.keepFolder.isEmpty() || !name.startsWith(prefix))
            return false;
        file = name.mid(prefix.size());
    }
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file == QLatin1String(".."))
        return false;
    return file.startsWith(plan.base + QLatin1Char('.')) ||
           file.startsWith(QLatin1Char('.') + plan.base + QLatin1Char('-'));
}

std::optional<RestorePlan> ReadRestorePlan(const QString& folder, const QString& base)
{
    QFile file(RestoreMarkerPath(folder, base));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A marker longer than 1 MiB is cut before its end line and is therefore refused.
    const QStringList lines = QString::fromUtf8(file.read(1 << 20)).split(QLatin1Char('\n'));
    // The shortest marker is the head, "end" and the empty piece after the last line break, so a
    // plan without steps can be read.
    if (lines.size() < 3 || lines.front() != QLatin1String(kMarkerHead))
        return std::nullopt;
    RestorePlan plan;
    plan.folder = folder;
    plan.base = base;
    bool ended = false;
    for (qsizetype i = 1; i < lines.size() && !ended; ++i) {
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        if (cells.size() == 1 && cells[0] == QLatin1String("end")) {
            ended = true;
        } else if (cells.size() == 2 && cells[0] == QLatin1String("keep")) {
            // This name is later created, made private and perhaps removed, so it must belong to
            // this journal and lie directly in its folder.
            if (!cells[1].startsWith(base + QLatin1String(".before-restore-")) || cells[1].contains(QLatin1Char('/')))
                return std::nullopt;
            plan.keepFolder = cells[1];
        } else if (cells.size() == 3 && cells[0].size() == 1 && QStringLiteral("AKM").contains(cells[0])) {
            RestoreStep step;
            step.kind = cells[0] == QLatin1String("A")   ? RestoreStep::Kind::Aside
                        : cells[0] == QLatin1String("K") ? RestoreStep::Kind::Keep
                                                         : RestoreStep::Kind::Member;
            step.from = cells[1];
            step.to = cells[2];
            // One bad name refuses the whole plan before anything is renamed. A K line needs the
            // keep folder known by now, so the keep line has to come before it.
            if (!IsPlanName(plan, step.from, false) || !IsPlanName(plan, step.to, step.kind == RestoreStep::Kind::Keep))
                return std::nullopt;
            plan.steps.push_back(step);
        } else {
            return std::nullopt;
        }
    }
    if (!ended)
        return std::nullopt;
    return plan;
}

QString InFolder(const RestorePlan& plan, const QString& name)
{
    return QDir(plan.folder).filePath(name);
}

// Judges by the disk alone. An Aside whose name a Member has since taken reads as not done,
// because its source exists again.
bool IsDone(const RestorePlan& plan, const RestoreStep& step)
{
    return !Exists(InFolder(plan, step.from)) && Exists(InFolder(plan, step.to));
}

// The hidden files of folder whose names begin with prefix.
QStringList HiddenFiles(const QString& folder, const QString& prefix)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix))
            out << QDir(folder).filePath(name);
    return out;
}

void RemoveLeftovers(const QString& folder, const QString& base)
{
    const QString marker = RestoreMarkerPath(folder, base);
    // The marker's own name begins with this prefix too, so it has to be left out.
    for (const QString& path : HiddenFiles(folder, QLatin1Char('.') + base + QLatin1String("-restore-")))
        if (path != marker)
            QFile::remove(path);
    RemoveBackupLeftovers(folder, base);
}

} // namespace

QString RestoreMarkerPath(const QString& folder, const QString& base)
{
    return QDir(folder).filePath(QStringLiteral(".%1-restore-in-progress").arg(base));
}

QString FreeKeepFolderName(const QString& folder, const QString& base)
{
    const QString stem = QStringLiteral("%1.before-restore-%2")
                             .arg(base, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = stem;
    // The name is only looked up, not reserved; the folder is made by the first Keep step in
    // CarryOutRestorePlan.
    for (int n = 2; Exists(QDir(folder).filePath(name)); ++n)
        name = stem + QStringLiteral("-%1").arg(n);
    return name;
}

bool WriteRestorePlan(const RestorePlan& plan)
{
    QByteArray text = QByteArray(kMarkerHead) + '\n';
    // Written ahead of the steps because ReadRestorePlan checks K lines against the keep folder it
    // has already read.
    if (!plan.keepFolder.isEmpty())
        text += "keep\t" + plan.keepFolder.toUtf8() + '\n';
    for (const RestoreStep& step : plan.steps)
        text += QString(KindLetter(step.kind)).toUtf8() + '\t' + step.from.toUtf8() + '\t' + step.to.toUtf8() + '\n';
    text += "end\n";
    // Written whole under a temporary name, then named: a marker is either complete or not there.
    QByteArray temp = Native(QDir(plan.folder).filePath(QStringLiteral(".%1-restore-XXXXXX").arg(plan.base)));
    // mkstemp fills in the X's in place and creates the file readable by its owner only. The name
    // lies in the same folder, so the rename stays within one file system, and it begins with the
    // prefix that RemoveLeftovers sweeps up if a stop leaves it behind.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    // A short write counts as failure. In the next two lines ok stands last, so that fsync and
    // close run even after a failed write and the descriptor is not leaked.
    bool ok = ::write(fd, text.constData(), static_cast<std::size_t>(text.size())) == text.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.constData(), Native(RestoreMarkerPath(plan.folder, plan.base)).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    // The renames that follow rely on the marker surviving a crash, so a folder that cannot be
    // synced counts as failure.
    return SyncFolder(plan.folder).ok();
}

RestoreEnd CarryOutRestorePlan(const RestorePlan& plan)
{
    const std::vector<RestoreStep>& steps = plan.steps;
    // The steps are done in order: the last one done tells how far the restore came.
    std::size_t done = 0;
    // Searched from the end, since earlier steps can look undone. Take step 1 as Aside diary.DBF
    // to .diary-restore-a and step 2 as Member .diary-restore-m to diary.DBF: after both,
    // diary.DBF exists again and step 1 reads as not done, but step 2 is found first and done
    // becomes 2.
    for (std::size_t i = steps.size(); i > 0; --i)
        if (IsDone(plan, steps[i - 1])) {
            done = i;
            break;
        }
    // All remaining sources are checked before the first rename, so a restore known to lack a file
    // does not go further. When every step is done the loop is empty and only the cleaning up is
    // left.
    bool canFinish = true;
    for (std::size_t i = done; i < steps.size(); ++i)
        canFinish = canFinish && Exists(InFolder(plan, steps[i].from));

    const QString keepFolder = plan.keepFolder.isEmpty() ? QString() : InFolder(plan, plan.keepFolder);
    RestoreEnd end = RestoreEnd::Finished;
    if (canFinish) {
        for (std::size_t i = done; i < steps.size(); ++i) {
            const RestoreStep& step = steps[i];
            // Made at the first Keep step that needs it. Returning here or below leaves the marker
            // in place, so a later call can work out the progress afresh.
            if (step.kind == RestoreStep::Kind::Keep && !QFileInfo(keepFolder).isDir() &&
                ::mkdir(Native(keepFolder).constData(), 0700) != 0)
                return RestoreEnd::Failed;
            if (!Rename(InFolder(plan, step.from), InFolder(plan, step.to)))
                return RestoreEnd::Failed;
        }
        // Private, also when a stop came between a move and this.
        if (!keepFolder.isEmpty() && QFileInfo(keepFolder).isDir()) {
            (void)::chmod(Native(keepFolder).constData(), 0700);
            for (const RestoreStep& step : steps)
                if (step.kind == RestoreStep::Kind::Keep)
                    (void)::chmod(Native(InFolder(plan, step.to)).constData(), 0600);
            (void)SyncFolder(keepFolder);
        }
        (void)SyncFolder(plan.folder);
        // Until the renames are through, the asides are the only copies of the replaced files and
        // the way back depends on them, so they go last.
        for (const RestoreStep& step : steps)
            if (step.kind == RestoreStep::Kind::Aside)
                QFile::remove(InFolder(plan, step.to));
    } else {
        // Undone in reverse, so that a Member gives up its name before the Aside that held it
        // returns. In the example above, diary.DBF first goes back to .diary-restore-m, then
        // .diary-restore-a becomes diary.DBF.
        for (std::size_t i = done; i > 0; --i) {
            const RestoreStep& step = steps[i - 1];
            const QString from = InFolder(plan, step.from);
            // A source name that is already there is left alone, since renaming onto it would
            // replace that file.
            if (!Exists(from) && !Rename(InFolder(plan, step.to), from))
                return RestoreEnd::Failed;
        }
        // The unpacked members are back under their temporary names, or never left them, and are
        // of no more use.
        for (const RestoreStep& step : steps)
            if (step.kind == RestoreStep::Kind::Member)
                QFile::remove(InFolder(plan, step.from));
        if (!keepFolder.isEmpty())
            (void)::rmdir(Native(keepFolder).constData()); // only when nothing is in it
        (void)SyncFolder(plan.folder);
        end = RestoreEnd::RolledBack;
    }
    // Removed only after either way has run to its end: without the marker, nothing would tell the
    // next opening that files were half moved.
    QFile::remove(RestoreMarkerPath(plan.folder, plan.base));
    (void)SyncFolder(plan.folder);
    return end;
}

QString TidyAfterRestoresAndBackups(const QString& basePath)
{
    const QFileInfo info(basePath);
    const QString folder = info.absolutePath();
    const QString base = info.fileName();
    QString told;
    if (Exists(RestoreMarkerPath(folder, base))) {
        const std::optional<RestorePlan> plan = ReadRestorePlan(folder, base);
        // A marker that cannot be read or fails its checks is treated like a failed restore, and
        // no file is touched.
        const RestoreEnd end = plan ? CarryOutRestorePlan(*plan) : RestoreEnd::Failed;
        const QString journal = QDir::toNativeSeparators(QDir(folder).filePath(base));
        switch (end) {
        case RestoreEnd::Finished:
            told =
                QStringLiteral("A restore of the journal %1 from a backup was interrupted; it has now been finished.")
                    .arg(journal);
            if (plan && !plan->keepFolder.isEmpty() && QFileInfo(InFolder(*plan, plan->keepFolder)).isDir())
                told += QStringLiteral(" Files of the journal that the backup did not hold were moved to %1.")
                            .arg(QDir::toNativeSeparators(InFolder(*plan, plan->keepFolder)));
            break;
        case RestoreEnd::RolledBack:
            told = QStringLiteral("A restore of the journal %1 from a backup was interrupted and could not be "
                                  "finished; it has been undone, and the journal is as it was before.")
                       .arg(journal);
            break;
        case RestoreEnd::Failed:
            // Returns before RemoveLeftovers, because the hidden files may be the asides and
            // members that a further attempt needs.
            return QStringLiteral("A restore of the journal %1 from a backup was interrupted and could be neither "
                                  "finished nor undone; its files are left as they are in %2.")
                .arg(journal, QDir::toNativeSeparators(folder));
        }
    }
    // Also reached without a marker, which clears the temporaries of a restore that stopped before
    // its marker was written.
    RemoveLeftovers(folder, base);
    return told;
}

QString FinishInterruptedRestore(const QString& basePath)
{
    const QFileInfo info(basePath);
    const QString folder = info.absolutePath();
    const QString base = info.fileName();
    if (base.isEmpty())
        return {};
    // One look at the folder: most opens find nothing to do.
    const QString restores = QLatin1Char('.') + base + QLatin1String("-restore-");
    const QString backups = QLatin1Char('.') + base + QLatin1String("-backup-");
    const QStringList hidden = QDir(folder).entryList({QLatin1Char('.') + base + QLatin1String("-*")},
                                                      QDir::Files | QDir::Hidden | QDir::System);
    // The filter above also lets through other hidden files of the journal, such as ".diary-x";
    // only the two prefixes call for the lock. The marker matches the first of them.
    if (std::none_of(hidden.begin(), hidden.end(),
                     [&](const QString& name) { return name.startsWith(restores) || name.startsWith(backups); }))
        return {};
    JournalLock lock;
    // A lock that cannot be had is no error here: nothing is told and the files stay for a later
    // opening. The lock object must outlive the call below, which expects its caller to hold the
    // lock.
    if (lock.Take(ExistingOrAsGiven(QDir(folder).filePath(base), JournalLock::kExtension)) !=
        JournalLock::Outcome::Taken)
        return {};
    return TidyAfterRestoresAndBackups(QDir(folder).filePath(base));
}

void RemoveBackupLeftovers(const QString& folder, const QString& base)
{
    // The closing hyphen keeps journals apart: for "diary", ".diary-backup-1" goes and
    // ".diary2-backup-1" stays.
    for (const QString& path : HiddenFiles(folder, QLatin1Char('.') + base + QLatin1String("-backup-")))
        QFile::remove(path);
}
