/*
 * Restores a journal from a ZIP backup, whole or split into parts, so that a failure while
 * unpacking leaves the journal's files as they were. InspectBackup finds the parts and checks the
 * directory; its BackupSource then feeds ExistingJournalFiles, RestoreMembers and RestoredSummary.
 * RestoreMembers checks the room, joins a split set, unpacks every member into a temporary in the
 * journal's folder, takes the lock, writes the plan of renames and only then carries it out.
 * Temporaries removes what was made on each early return, until the written plan takes the files
 * over.
 */
#include "transfer/RestoreArchive.h"

#include "base/CUserPrompts.h"
#include "store/AtomicFile.h"
#include "store/JournalFiles.h"
#include "store/JournalLock.h"
#include "store/RestorePlan.h"
#include "transfer/SplitZipSet.h"
#include "transfer/ZipFileAccess.h"
#include "transfer/ZipLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <variant>

namespace {

constexpr std::size_t kPiece = 1 << 20;
// Room kept free beyond what the members declare (the folder's own bookkeeping).
constexpr quint64 kSpareBytes = 1 << 20;

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The file in folder named name, or differing from it in the case of its extension only.
QString FindBeside(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = name.left(dot + 1);
    for (const QString& candidate : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (candidate.size() == name.size() && candidate.startsWith(stem) &&
            candidate.mid(dot + 1).compare(name.mid(dot + 1), Qt::CaseInsensitive) == 0)
            return dir.filePath(candidate);
    return {};
}

QString PartName(const QString& lastPart, quint32 number)
{
    const QString name = QFileInfo(lastPart).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    // Two digits are the least, not the most: for "diary.zip" part 3 is "diary.z03" and part 100
    // is "diary.z100".
    return QStringLiteral("%1.z%2").arg(stem).arg(number, 2, 10, QLatin1Char('0'));
}

// mkstemp writes the random letters into name itself, creates the file and returns it open, so no
// other process can take the name in between. On failure the result is negative and *path is left
// alone. The file lies in the target folder so that it can later be renamed into place without
// copying, and PlanRenames reuses the part after the last hyphen.
int MakeTemporary(const QString& folder, const QString& base, const char* kind, QString* path)
{
    QByteArray name =
        QFile::encodeName(QDir(folder).filePath(QStringLiteral(".%1-%2-XXXXXX").arg(base, QLatin1String(kind))));
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        *path = QFile::decodeName(name);
    return fd;
}

quint64 FreeSpace(const QString& folder)
{
    struct statvfs st
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &st) != 0)
        return 0;
    // Counts the blocks open to ordinary users, not those kept for root: 1000 blocks of 4096 bytes
    // give 4,096,000. A failed call gives 0, which HasRoom takes as no room.
    return static_cast<quint64>(st.f_bavail) * static_cast<quint64>(st.f_frsize);
}

// files owns the readers and view lends them out as plain pointers in the order of the parts. The
// pointers stay good while files grows, since each reader has its own allocation, but not beyond
// the life of this object.
struct Readers
{
    std::vector<std::unique_ptr<splitzip::FileReader>> files;
    std::vector<splitzip::Reader*> view;
    bool Open(const QStringList& parts)
    {
        for (const QString& p : parts) {
            files.push_back(std::make_unique<splitzip::FileReader>(Native(p)));
            if (!files.back()->Ok())
                return false;
            view.push_back(files.back().get());
        }
        return true;
    }
};

// The files of the journal's own set in folder, the extension in any case.
QStringList OwnSetFiles(const QString& folder, const QString& base)
{
    // The pattern is anchored at both ends, so "diary.qlb.bak" is not part of the set, while
    // "diary.qlb" and "diary.QLB" both are if they stand side by side.
    static const QRegularExpression own(QStringLiteral("^(qlb|dbf|fpt|cdx|tpc|bmk)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QString prefix = base + QLatin1Char('.');
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (name.startsWith(prefix) && own.match(name.mid(prefix.size())).hasMatch())
            out << QDir(folder).filePath(name);
    return out;
}

// Gives a restored file the time its member records.
void SetModified(const QString& path, std::optional<std::int64_t> seconds)
{
    if (!seconds)
        return;
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(*seconds);
    times[0].tv_nsec = 0;
    // Access and modification time are set alike. The result is ignored on purpose: a file whose
    // time cannot be set is still a good restore.
    times[1] = times[0];
    (void)::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

RestoreOutcome Outcome(RestoreOutcome::Code code, const QString& detail = {}, const QString& offender = {})
{
    RestoreOutcome o;
    o.code = code;
    o.detail = detail;
    o.offender = offender;
    return o;
}

} // namespace

// Works from the last part, the file the user names, since it holds the end of the directory.
// Early returns without a status of their own leave the one BackupSource starts with. For a
// missing part, offender is the name to look for.
BackupSource InspectBackup(const QString& path, const std::function<QString(const QString& partName)>& folderForPart)
{
    BackupSource source;
    splitzip::FileReader last(Native(path));
    if (!last.Ok())
        return source;
    const std::optional<std::uint32_t> lastDisk = splitzip::LastDiskOf(last);
    if (!lastDisk)
        return source;
    const QString folder = QFileInfo(path).absolutePath();
    // Disks count from 0 and the last one is the .zip itself. A last disk of 2 means diary.z01,
    // diary.z02 and then diary.zip; for a backup in one file it is 0, the loop does not run and
    // path is the only part.
    for (quint32 n = 1; n <= *lastDisk; ++n) {
        const QString name = PartName(path, n);
        QString found = FindBeside(folder, name);
        // The callback is asked only for a part that is not beside the last one, and its answer is
        // a folder, in which the part must still be found. An empty answer ends the search with
        // Missing.
        if (found.isEmpty() && folderForPart) {
            const QString elsewhere = folderForPart(name);
            if (!elsewhere.isEmpty())
                found = FindBeside(elsewhere, name);
        }
        if (found.isEmpty()) {
            source.status = BackupSource::Status::Missing;
            source.offender = name;
            return source;
        }
        source.parts << found;
    }
    source.parts << path;

    Readers readers;
    if (!readers.Open(source.parts))
        return source;
    // The directory gives places as disk and offset; position turns them into offsets in the
    // joined stream. It refers to joined, which in turn reads through readers, so all three must
    // live until the members are checked.
    splitzip::JoinedReader joined(readers.view);
    const splitzip::PositionOf position = [&](std::uint32_t d, std::uint64_t o) { return joined.PositionOf(d, o); };
    std::string why;
    const std::optional<splitzip::Directory> dir = splitzip::ReadDirectory(joined, position, &why, 65535);
    // The directory read through the joined parts must name the same last disk as the first look
    // at path did; otherwise the parts do not make up this set.
    if (!dir || dir->lastDisk != *lastDisk)
        return source;
    source.check = splitzip::CheckBackupMembers(joined, *dir, position);
    switch (source.check.verdict) {
    case splitzip::MemberCheck::Verdict::Ok:
        source.status = BackupSource::Status::Ok;
        break;
    case splitzip::MemberCheck::Verdict::NotABackup:
        source.status = BackupSource::Status::NotABackup;
        break;
    case splitzip::MemberCheck::Verdict::Refused:
        source.status = BackupSource::Status::Refused;
        source.offender = QString::fromUtf8(source.check.offender);
        break;
    case splitzip::MemberCheck::Verdict::Encrypted:
        source.status = BackupSource::Status::Encrypted;
        break;
    }
    return source;
}

QStringList ExistingJournalFiles(const QString& folder, const BackupSource& source)
{
    // Starts with the journal's own set and adds what the members would replace besides. Both
    // lookups build paths from folder in the same way, so a file found twice is recognised by its
    // path and listed once.
    QStringList out = OwnSetFiles(folder, source.Base());
    for (const splitzip::BackupMember& m : source.check.members) {
        const QString found = FindBeside(folder, QString::fromUtf8(m.name));
        if (!found.isEmpty() && !out.contains(found))
            out << found;
    }
    return out;
}

QString RestoredSummary(const RestoreOutcome& outcome, const BackupSource& source)
{
    QString text = QStringLiteral("Backup restored");
    if (!outcome.keptIn.isEmpty())
        text += QStringLiteral(". Files of the journal that the backup did not hold were moved to %1.")
                    .arg(QDir::toNativeSeparators(outcome.keptIn));
    if (!source.check.skipped.empty()) {
        QStringList names;
        for (const std::string& name : source.check.skipped)
            names << QString::fromUtf8(name);
        // The full stop depends on what came before: the sentence about moved files already ends
        // in one, while the bare "Backup restored" needs it here. With neither addition the text
        // stays without a stop.
        text += QStringLiteral("%1 These files of the backup are not the journal's and were not restored: %2.")
                    .arg(outcome.keptIn.isEmpty() ? QStringLiteral(".") : QString(), names.join(QStringLiteral(", ")));
    }
    return text;
}

// The lock file's mere presence proves nothing, as it may be left over; what counts is a lock held
// on it.
bool IsJournalLocked(const QString& basePath)
{
    const QFileInfo info(basePath);
    const QString lock = FindBeside(info.absolutePath(), info.fileName() + QStringLiteral(".LCK"));
    if (lock.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock fl
    {
    };
    // Asks whether a write lock over the whole file could be had, without taking it: start and
    // length of 0 mean all of it. The kernel sets l_type to F_UNLCK if nothing stands in the way,
    // and otherwise describes the lock that does.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

namespace {

// A restored member, whole and checked, under its temporary name.
struct Extracted
{
    QString temporary;
    QString name;
};

// The temporaries a step made; removed when the restore stops before they are handed to its plan.
struct Temporaries
{
    QStringList paths;
    ~Temporaries()
    {
        for (const QString& p : paths)
            QFile::remove(p);
    }
};

// Room is needed for the members and, for a split set, also for the joined copy made in the same
// folder. With 50 MiB declared and parts of 20 MiB in all, 71 MiB must be free. The first
// comparison fails if the sum wraps past 64 bits. An empty freeSpace means asking the file system.
bool HasRoom(const BackupSource& source, const QString& folder, const std::function<quint64(const QString&)>& freeSpace)
{
    quint64 joinedSize = 0;
    if (source.parts.size() > 1)
        for (const QString& p : source.parts)
            joinedSize += static_cast<quint64>(QFileInfo(p).size());
    const quint64 needed = source.check.declaredTotal + joinedSize + kSpareBytes;
    return needed >= source.check.declaredTotal && (freeSpace ? freeSpace(folder) : FreeSpace(folder)) >= needed;
}

// libzip reads one file: a split set is joined into a temporary first. The archive's path, or the failure.
std::variant<QString, RestoreOutcome> JoinedArchive(const BackupSource& source, const QString& folder,
                                                    Temporaries& temporaries)
{
    if (source.parts.size() <= 1)
        return source.parts.value(0);
    QString joined;
    const int fd = MakeTemporary(folder, source.Base(), "restore", &joined);
    if (fd < 0)
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("cannot write in %1").arg(folder));
    // Noted at once, so that each return from here on removes the file, finished or not.
    temporaries.paths << joined;
    splitzip::FileSink out(fd);
    Readers readers;
    if (!readers.Open(source.parts))
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("cannot read the parts"));
    const splitzip::JoinResult join = splitzip::JoinParts(readers.view, out);
    // Finish runs only after a good join. A full disk is told apart from other failures, so that
    // the user can be told to make room.
    if (!join.ok || out.Finish() != 0)
        return Outcome(splitzip::IsSpaceError(join.errorNumber) ? RestoreOutcome::Code::NoRoom
                                                                : RestoreOutcome::Code::NothingWritten,
                       QString::fromStdString(join.error));
    return joined;
}

// Unpacks one member into a temporary beside the journal, checking its size and CRC as it goes.
std::variant<Extracted, RestoreOutcome> ExtractMember(zip_t* za, const splitzip::BackupMember& m, const QString& folder,
                                                      const QString& base, std::vector<char>& buffer,
                                                      Temporaries& temporaries, CProgressWindow* progress,
                                                      quint64& unpacked)
{
    const QString name = QString::fromUtf8(m.name);
    // The raw name at this index must still be the one seen when the backup was inspected. This
    // ties the size and CRC in m to the entry that is about to be unpacked.
    const char* stored = ZipGetName(za, m.index, ZIP_FL_ENC_RAW);
    if (!stored || m.stored != stored)
        return Outcome(RestoreOutcome::Code::Refused, {}, name);
    zip_file_t* member = ZipFopenIndex(za, m.index, 0);
    if (!member)
        return Outcome(RestoreOutcome::Code::Refused, {}, name);
    QString temp;
    const int fd = MakeTemporary(folder, base, "restore", &temp);
    if (fd < 0) {
        ZipFclose(member);
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("cannot write in %1").arg(folder));
    }
    temporaries.paths << temp;
    splitzip::FileSink out(fd);
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;
    bool broken = false;
    int writeError = 0;
    // For a member of 10 bytes the first read asks for 11. After 10 bytes the next asks for 1: 0
    // bytes back is the proper end, while 1 byte makes the size 11 and the member broken. The
    // extra byte is what shows data beyond the declared size.
    for (;;) {
        // Never more than one byte past the declared size is asked for.
        const std::size_t want =
            static_cast<std::size_t>(std::min<quint64>(buffer.size(), m.size - std::min<quint64>(m.size, size) + 1));
        const zip_int64_t n = ZipFread(member, buffer.data(), want);
        if (n < 0) {
            broken = true;
            break;
        }
        if (n == 0)
            break;
        size += static_cast<quint64>(n);
        // Tested before the write, so the temporary never grows past the declared size, which is
        // all that HasRoom allowed for.
        if (size > m.size) {
            broken = true;
            break;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
        if ((writeError = out.Write(buffer.data(), static_cast<std::size_t>(n))) != 0)
            break;
        // Counts over all the members, since the progress range is the total that the backup
        // declares.
        unpacked += static_cast<quint64>(n);
        if (progress)
            progress->SetProgressPos(static_cast<long long>(unpacked));
    }
    ZipFclose(member);
    if (writeError == 0 && !broken)
        writeError = out.Finish();
    // Tested before the size and CRC: a write that failed also cuts the member short, and a full
    // disk must not be reported as a bad backup.
    if (writeError != 0)
        return Outcome(splitzip::IsSpaceError(writeError) ? RestoreOutcome::Code::NoRoom
                                                          : RestoreOutcome::Code::NothingWritten,
                       QStringLiteral("cannot write %1").arg(name));
    if (broken || size != m.size || static_cast<quint32>(crc) != m.crc)
        return Outcome(RestoreOutcome::Code::Refused, {}, name);
    // Set only after the last write, which would otherwise put the current time back.
    SetModified(temp, m.modified);
    return Extracted{temp, name};
}

// The renames that put the members in place, written down before the first: the files the members replace go
// aside, header first, so that no header ever stands over a mixed set; the journal's files that the backup lacks
// go into a folder of their own; then the members come in, header last.
RestorePlan PlanRenames(std::vector<Extracted> written, const QString& folder, const QString& base)
{
    RestorePlan plan;
    plan.folder = folder;
    plan.base = base;
    // Headers come to the front and the others keep their order. With header H and files A and B,
    // H, A and B go aside in that order; reversed further down, the members come in as B, A and H.
    std::stable_sort(written.begin(), written.end(), [](const Extracted& a, const Extracted& b) {
        return splitzip::IsHeaderMemberName(Native(a.name)) && !splitzip::IsHeaderMemberName(Native(b.name));
    });
    std::vector<RestoreStep> members;
    QStringList targets;
    for (const Extracted& w : written) {
        const QString existing = FindBeside(folder, w.name);
        // The member takes the name of the file it replaces, so a "diary.dbf" from the backup goes
        // in as "diary.DBF" if that is what the folder has. Otherwise both spellings would stand
        // side by side.
        const QString target = existing.isEmpty() ? w.name : QFileInfo(existing).fileName();
        targets << target;
        if (!existing.isEmpty()) {
            // The temporary's random letters make the aside name: ".diary-restore-a1B2c3" leads to
            // ".diary-replaced-a1B2c3". If that is taken, "-2", "-3" and so on are tried.
            const QString suffix = QFileInfo(w.temporary).fileName().section(QLatin1Char('-'), -1);
            QString aside = QStringLiteral(".%1-replaced-%2").arg(base, suffix);
            for (int n = 2; QFileInfo::exists(QDir(folder).filePath(aside)); ++n)
                aside = QStringLiteral(".%1-replaced-%2-%3").arg(base, suffix).arg(n);
            plan.steps.push_back({RestoreStep::Kind::Aside, target, aside});
        }
        members.push_back({RestoreStep::Kind::Member, QFileInfo(w.temporary).fileName(), target});
    }
    for (const QString& path : OwnSetFiles(folder, base)) {
        const QString name = QFileInfo(path).fileName();
        if (targets.contains(name))
            continue;
        // The folder's name is chosen at the first file to be kept and shared by the rest. It
        // stays empty when nothing is kept, and RestoreMembers relies on that for keptIn.
        if (plan.keepFolder.isEmpty())
            plan.keepFolder = FreeKeepFolderName(folder, base);
        plan.steps.push_back({RestoreStep::Kind::Keep, name, plan.keepFolder + QLatin1Char('/') + name});
    }
    std::reverse(members.begin(), members.end()); // the header last
    plan.steps.insert(plan.steps.end(), members.begin(), members.end());
    return plan;
}

} // namespace

// Needs a source whose members have passed InspectBackup. The lock is taken only after unpacking,
// so the journal is closed to others just for the renames; a lock the caller already holds is used
// as it is. It is not released here.
RestoreOutcome RestoreMembers(const BackupSource& source, const QString& folderIn, JournalLock& lock,
                              const std::function<quint64(const QString&)>& freeSpace, CProgressWindow* progress)
{
    const QString folder = QFileInfo(folderIn).absoluteFilePath();
    const QString base = source.Base();
    if (!HasRoom(source, folder, freeSpace))
        return Outcome(RestoreOutcome::Code::NoRoom);

    // Declared before the archive's closer and so destroyed after it: the archive is closed before
    // a joined temporary is removed.
    Temporaries temporaries;
    const std::variant<QString, RestoreOutcome> archive = JoinedArchive(source, folder, temporaries);
    if (const auto* failed = std::get_if<RestoreOutcome>(&archive))
        return *failed;
    int code = 0;
    zip_t* za = ZipOpen(QFile::encodeName(std::get<QString>(archive)).constData(), ZIP_RDONLY, &code);
    if (!za)
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("the archive cannot be opened"));
    // The archive is only read, so it is discarded, which closes it without writing anything back.
    const std::unique_ptr<zip_t, int (*)(zip_t*)> closer(za, [](zip_t* z) {
        ZipDiscard(z);
        return 0;
    });
    std::vector<Extracted> written;
    std::vector<char> buffer(kPiece);
    quint64 unpacked = 0;
    if (progress)
        progress->SetProgressRange(static_cast<long long>(source.check.declaredTotal));
    for (const splitzip::BackupMember& m : source.check.members) {
        // One bad member ends the restore. No file of the journal has been touched by then, and
        // the members already unpacked go with temporaries.
        auto extracted = ExtractMember(za, m, folder, base, buffer, temporaries, progress, unpacked);
        if (const auto* failed = std::get_if<RestoreOutcome>(&extracted))
            return *failed;
        written.push_back(std::get<Extracted>(std::move(extracted)));
    }

    // Every member is whole. The renames are written down first, so that a restore stopped among them is finished
    // at the next open.
    const RestorePlan plan = PlanRenames(std::move(written), folder, base);
    // The journal's lock, made here when it is not there yet: nothing opens the journal while it is replaced, and
    // an interrupted restore is finished by whoever takes the lock next.
    if (!lock.IsHeld() && lock.Take(ExistingOrAsGiven(QDir(folder).filePath(base), JournalLock::kExtension)) !=
                              JournalLock::Outcome::Taken)
        return Outcome(RestoreOutcome::Code::Locked);
    // If the plan cannot be written, temporaries still holds its paths, so the unpacked members
    // are removed and the journal stays as it was.
    if (!WriteRestorePlan(plan))
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("cannot write in %1").arg(folder));
    // From here the temporaries belong to the plan: an interrupted restore needs them; only a joined set goes.
    const bool split = source.parts.size() > 1;
    temporaries.paths.clear();
    if (split)
        temporaries.paths << std::get<QString>(archive);
    // RolledBack means the old files are back, hence NothingWritten. After Failed the temporaries
    // stay on disk, because their paths were cleared above and the written plan still refers to
    // them.
    switch (CarryOutRestorePlan(plan)) {
    case RestoreEnd::Finished:
        break;
    case RestoreEnd::RolledBack:
        return Outcome(RestoreOutcome::Code::NothingWritten, QStringLiteral("a file of the restore went missing"));
    case RestoreEnd::Failed:
        return Outcome(RestoreOutcome::Code::Partial, QStringLiteral("cannot rename the files into place"));
    }
    RestoreOutcome done = Outcome(RestoreOutcome::Code::Restored);
    if (!plan.keepFolder.isEmpty())
        done.keptIn = QDir(folder).filePath(plan.keepFolder);
    return done;
}
