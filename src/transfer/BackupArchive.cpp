/*
 * Backs a journal up into one zip file or a split set. WriteBackup lists the journal's files,
 * records their sizes and checksums, writes the archive under a temporary name, reads it back
 * against those records and only then renames it into place. A split set takes a detour: the whole
 * archive is written beside the journal, cut into parts through BackupParts, and the parts are
 * joined again for the check. Errors travel up as errno values with a detail text and become a
 * BackupOutcome. Temporaries are removed on the failing paths, so the order of check, commit and
 * cleanup matters.
 */
#include "transfer/BackupArchive.h"

#include "store/AtomicFile.h"
#include "store/CJournalStore.h"
#include "store/JournalLock.h"
#include "store/RestorePlan.h"
#include "transfer/SplitZipSet.h"
#include "transfer/ZipFileAccess.h"
#include "transfer/ZipLibrary.h"
#include "transfer/ZipWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Files are read in pieces of 1048576 bytes, which bounds the memory used and keeps each length
// within zlib's uInt.
constexpr qint64 kPiece = 1 << 20;
constexpr int kDeflateLevel = 6;
constexpr std::uint32_t kPrivateFileAttributes = (S_IFREG | 0600u) << 16; // Unix mode in the high half

// Checksum fills size and crc once. WriteZip passes them to the writer and VerifyZip compares
// against them, so both work from the same record of the file.
struct SourceFile
{
    QString path;
    QString name;
    quint64 size = 0;
    quint32 crc = 0;
};

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Keeps earlier archives lying beside the journal out of a new backup: "zip", "Z01" and "z5" all
// count, whatever their case and number of digits.
bool IsArchiveExtension(const QString& ext)
{
    static const QRegularExpression part(QStringLiteral("^z[0-9]+$"), QRegularExpression::CaseInsensitiveOption);
    return ext.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0 || part.match(ext).hasMatch();
}

// The archive's name without its extension, and its folder.
QString SetBase(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "My.Diary.zip" gives "My.Diary". A name whose only dot comes first
    // is kept whole.
    return dot > 0 ? name.left(dot) : name;
}

// A new empty file of the pattern (ending in XXXXXX), 0600; its descriptor, or -1 with errno set.
int MakeTemporary(const QString& pattern, QString* path)
{
    // mkstemp writes the chosen name over the X characters, so it needs a buffer of its own, which
    // is decoded back into path on success.
    QByteArray name = QFile::encodeName(pattern);
    const int fd = ::mkstemp(name.data());
    if (fd >= 0)
        *path = QFile::decodeName(name);
    return fd;
}

// The leading dot hides the file and also keeps it out of JournalFilesForBackup, whose names must
// begin with the journal's own name and a dot.
QString TemporaryPattern(const QString& folder, const QString& base)
{
    return QDir(folder).filePath(QStringLiteral(".%1-backup-XXXXXX").arg(base));
}

void RemoveWithLeftovers(const QString& path)
{
    if (path.isEmpty())
        return;
    QFile::remove(path);
    // libzip writes through path.XXXXXX and removes it itself; a crash of ours may not.
    const QFileInfo info(path);
    const QDir dir = info.dir();
    // The Hidden flag is needed because the temporary names begin with a dot, and so do the names
    // derived from them.
    for (const QString& name : dir.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(name));
}

// The size is the count of bytes that went into the checksum, not what the folder entry says, so
// the two describe the same reading.
bool Checksum(SourceFile& file)
{
    QFile f(file.path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    uLong crc = crc32(0, nullptr, 0);
    quint64 size = 0;
    QByteArray buffer;
    for (;;) {
        buffer = f.read(kPiece);
        if (buffer.isEmpty())
            break;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), static_cast<uInt>(buffer.size()));
        size += static_cast<quint64>(buffer.size());
    }
    // An empty read means either the end of the file or an error; only this test tells them apart.
    if (f.error() != QFileDevice::NoError)
        return false;
    file.crc = static_cast<quint32>(crc);
    file.size = size;
    return true;
}

// Writes the archive into path (an existing empty file, whose mode stays). 0, an errno, or -1.
int WriteZip(const QString& path, const std::vector<SourceFile>& files, QString* detail,
             const std::function<void(quint64, quint64)>& progress)
{
    std::vector<zipwrite::Member> members;
    quint64 total = 0;
    for (const SourceFile& file : files) {
        zipwrite::Member m;
        m.path = Native(file.path);
        m.name = file.name.toStdString();
        m.size = file.size;
        m.crc = file.crc;
        // Members are private files wherever they are unpacked, whatever mode the journal's file has.
        m.externalAttributes = kPrivateFileAttributes;
        m.modified = QFileInfo(file.path).lastModified().toSecsSinceEpoch();
        total += file.size;
        members.push_back(std::move(m));
    }
    // There is no O_CREAT, so the file must exist already; it keeps the 0600 mode that mkstemp
    // gave it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        *detail = QStringLiteral("cannot create the archive");
        return errno != 0 ? errno : -1;
    }
    zipwrite::Options options;
    options.level = kDeflateLevel;
    // The writer reports only the bytes done; the total is added here. The captures by reference
    // hold because WriteArchive is called within this function.
    if (progress)
        options.progress = [&](std::uint64_t done) { progress(done, total); };
    const zipwrite::Result written = zipwrite::WriteArchive(fd, members, options);
    // Some write errors show up only at close, so its result is kept. An error from the writer
    // itself is reported first.
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (written.error != 0) {
        *detail = QString::fromStdString(written.what);
        return written.error;
    }
    if (closed != 0) {
        *detail = QStringLiteral("cannot write the archive");
        return closed;
    }
    return 0;
}

// Reads every member of the archive at path back and compares it with the journal's file of its name.
bool VerifyZip(const QString& path, const std::vector<SourceFile>& files, QString* detail)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip test the archive's structure more strictly on opening, before any
    // member is read.
    zip_t* za = ZipOpen(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        *detail = QStringLiteral("the archive cannot be read back");
        return false;
    }
    // Equal counts rule out extra members; the loop then finds a missing one by name.
    bool ok = ZipGetNumEntries(za, 0) == static_cast<zip_int64_t>(files.size());
    std::vector<char> buffer(static_cast<std::size_t>(kPiece));
    for (const SourceFile& file : files) {
        if (!ok)
            break;
        const zip_int64_t index = ZipNameLocate(za, file.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
        zip_stat_t st;
        ZipStatInit(&st);
        zip_file_t* member = index < 0 ? nullptr : ZipFopenIndex(za, static_cast<zip_uint64_t>(index), 0);
        // A member that opened but has no readable entry data must still be closed before leaving
        // the loop.
        if (!member || ZipStatIndex(za, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
            ok = false;
            if (member)
                ZipFclose(member);
            break;
        }
        uLong crc = crc32(0, nullptr, 0);
        quint64 size = 0;
        for (;;) {
            const zip_int64_t n = ZipFread(member, buffer.data(), buffer.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(n));
            size += static_cast<quint64>(n);
        }
        ZipFclose(member);
        // Both views must agree with the journal's file: the bytes actually unpacked and the size
        // and checksum the archive records.
        ok = ok && size == file.size && static_cast<quint32>(crc) == file.crc && st.size == file.size &&
             st.crc == file.crc;
    }
    // Discard closes the archive without writing anything back to it.
    ZipDiscard(za);
    if (!ok)
        *detail = QStringLiteral("the archive read back differs from the journal's files");
    return ok;
}

BackupOutcome Outcome(BackupOutcome::Code code, const QString& detail)
{
    BackupOutcome o;
    o.code = code;
    o.detail = detail;
    return o;
}

// A full disk gets a code of its own so that the caller can tell it from other failures.
BackupOutcome FromErrno(int error, const QString& detail)
{
    if (splitzip::IsSpaceError(error))
        return Outcome(BackupOutcome::Code::DiskFull, detail);
    return Outcome(BackupOutcome::Code::Failed, detail);
}

// Puts the new files in place (they replace any of the same names), then removes what is left of an older set of
// the archive's name.
bool CommitSet(const QStringList& temporaries, const QStringList& finals, const QStringList& oldSet, QString* detail)
{
    // Every file is flushed to disk before the first rename, so a failure here leaves the older
    // backup untouched.
    for (const QString& path : temporaries) {
        if (splitzip::SyncFile(Native(path)) != 0) {
            *detail = QStringLiteral("cannot write %1").arg(path);
            return false;
        }
    }
    // The two lists run in parallel. In a split set NAME.zip comes last, so it takes its final
    // name after the numbered parts have theirs.
    for (qsizetype i = 0; i < temporaries.size(); ++i) {
        if (::rename(QFile::encodeName(temporaries[i]).constData(), QFile::encodeName(finals[i]).constData()) != 0) {
            *detail = QStringLiteral("cannot rename the archive to %1").arg(finals[i]);
            return false;
        }
        (void)SyncFolder(QFileInfo(finals[i]).absolutePath());
    }
    for (const QString& old : oldSet) {
        bool replaced = false;
        // Paths are compared in full. When z01 and zip replace an older z01, z02, z03 and zip in
        // the same folder, z02 and z03 are removed; an old part also goes if its successor was put
        // in another folder.
        for (const QString& f : finals)
            replaced = replaced || QFileInfo(f).absoluteFilePath() == QFileInfo(old).absoluteFilePath();
        if (!replaced)
            QFile::remove(old);
    }
    return true;
}

// Parts of a split set as the splitter asks for them: temporary files in the target's folder, then, after a full
// disk, in the folders the user names.
class BackupParts : public splitzip::PartFactory
{
public:
    BackupParts(const BackupRequest& request)
        : m_request(request), m_folder(QFileInfo(request.archivePath).absolutePath())
    {}
    // Any return from WriteBackup before Forget removes the parts written so far.
    ~BackupParts() override { RemoveAll(); }

    // After a full disk the user's folder is used for this part and the ones that follow. No
    // callback or an empty folder means cancel: cancelled is set and error is left alone, so the
    // caller must look at the flag first.
    std::unique_ptr<splitzip::PartSink> OpenPart(int number, bool afterFullDisk, int* error) override
    {
        if (afterFullDisk) {
            const QString folder = m_request.folderForPart ? m_request.folderForPart(number) : QString();
            if (folder.isEmpty()) {
                cancelled = true;
                return nullptr;
            }
            m_folder = folder;
        }
        QString path;
        const int fd = MakeTemporary(TemporaryPattern(m_folder, SetBase(m_request.archivePath)), &path);
        if (fd < 0) {
            *error = errno;
            return nullptr;
        }
        // Part n is kept at index n - 1, which relies on parts being opened in number order. If
        // part 3 is discarded, its replacement is appended at index 2 again.
        m_paths.push_back(path);
        return std::make_unique<splitzip::FileSink>(fd);
    }
    void DiscardPart(int number) override
    {
        if (number >= 1 && number <= m_paths.size()) {
            QFile::remove(m_paths[number - 1]);
            m_paths.remove(number - 1);
        }
    }
    void RemoveAll()
    {
        for (const QString& p : m_paths)
            QFile::remove(p);
        m_paths.clear();
    }
    // The parts as written, and their final names: NAME.z01 ... in the folder each went to, NAME.zip last.
    QStringList Temporaries() const { return m_paths; }
    // Three parts become NAME.z01, NAME.z02 and NAME.zip, each in the folder where its temporary
    // lies, so the rename stays within one folder. A single part becomes plain NAME.zip.
    QStringList Finals() const
    {
        QStringList out;
        const QString name = QFileInfo(m_request.archivePath).fileName();
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            const QString folder = QFileInfo(m_paths[i]).absolutePath();
            const QString last = QDir(folder).filePath(name);
            out << (i + 1 == m_paths.size() ? last : PartFileName(last, static_cast<int>(i + 1)));
        }
        return out;
    }
    // Call it after the commit, when the temporary names have been renamed and the destructor has
    // nothing left to remove.
    void Forget() { m_paths.clear(); }

    bool cancelled = false;

private:
    // Held by reference, so the request must outlive this object.
    const BackupRequest& m_request;
    QString m_folder;
    QStringList m_paths;
};

} // namespace

// For the journal "Diary" the file "Diary.abc" qualifies, while "Diary2.abc" and a bare "Diary."
// do not. The paths come back absolute and sorted by name.
QStringList JournalFilesForBackup(const QString& basePath, const QString& archivePath)
{
    const QFileInfo base(basePath);
    const QString prefix = base.fileName() + QLatin1Char('.');
    const QDir dir = base.absoluteDir();
    QStringList excluded;
    // The extension test misses an archive with an unusual name: an existing target "Diary.bak"
    // would otherwise be packed into its own successor.
    for (const QString& p : ExistingArchiveSet(archivePath))
        excluded << QFileInfo(p).absoluteFilePath();
    QStringList out;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        const QString ext = name.mid(prefix.size());
        // The lock, the presence files of the computers that have it open and a stopped conversion's marker belong
        // to this copy of the journal, not to its backup.
        const QString dotted = QLatin1Char('.') + ext;
        // The lock and the marker must match the whole extension, while anything may follow the
        // presence infix.
        if (dotted.compare(QLatin1String(JournalLock::kExtension), Qt::CaseInsensitive) == 0 ||
            dotted.startsWith(QLatin1String(JournalPresence::kInfix), Qt::CaseInsensitive) ||
            dotted.compare(QLatin1String(CJournalStore::kConvertedExtension), Qt::CaseInsensitive) == 0 ||
            IsArchiveExtension(ext) || excluded.contains(info.absoluteFilePath()))
            continue;
        out << info.absoluteFilePath();
    }
    return out;
}

// "Diary" and "Diary.bak" both give "Diary.zip" in the chosen folder.
QString BackupArchivePath(const QString& chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return info.dir().filePath(stem + QStringLiteral(".zip"));
}

// The number is padded to two digits and grows beyond them: 1 gives z01, 12 gives z12 and 100
// gives z100.
QString PartFileName(const QString& archivePath, int number)
{
    const QFileInfo info(archivePath);
    return info.dir().filePath(QStringLiteral("%1.z%2").arg(SetBase(archivePath)).arg(number, 2, 10, QLatin1Char('0')));
}

// The archive itself comes first, then its parts from the same folder. Without the archive file
// the set is empty, even if numbered parts lie there.
QStringList ExistingArchiveSet(const QString& archivePath)
{
    if (archivePath.isEmpty())
        return {};
    const QFileInfo info(archivePath);
    if (!info.isFile())
        return {};
    // Only the archive's exact name and the parts this program names after it: Diary.ZIP is another file.
    static const QRegularExpression part(QStringLiteral("^z[0-9]{2,}$"));
    const QString prefix = SetBase(archivePath) + QLatin1Char('.');
    QStringList out{info.absoluteFilePath()};
    for (const QFileInfo& f : info.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = f.fileName();
        if (name.startsWith(prefix) && part.match(name.mid(prefix.size())).hasMatch())
            out << f.absoluteFilePath();
    }
    return out;
}

BackupOutcome WriteBackup(const BackupRequest& request)
{
    const QStringList paths = JournalFilesForBackup(request.basePath, request.archivePath);
    std::vector<SourceFile> files;
    // Every file is read once in full before anything is created, so an unreadable one ends the
    // backup early.
    for (const QString& p : paths) {
        SourceFile f;
        f.path = p;
        f.name = QFileInfo(p).fileName();
        if (!Checksum(f))
            return Outcome(BackupOutcome::Code::Failed, QStringLiteral("cannot read %1").arg(p));
        files.push_back(f);
    }
    if (files.empty())
        return Outcome(BackupOutcome::Code::Failed, QStringLiteral("the journal has no files"));
    const QString targetFolder = QFileInfo(request.archivePath).absolutePath();
    const QString base = QFileInfo(request.basePath).fileName();
    // This runs before the backup makes temporaries of its own, so none of them can be swept away.
    // Both folders are covered because temporaries are made beside the target and beside the
    // journal.
    if (request.removeLeftovers) {
        RemoveBackupLeftovers(targetFolder, base);
        RemoveBackupLeftovers(QFileInfo(request.basePath).absolutePath(), base);
    }
    // Taken before the commit, while these names still belong to the older backup.
    const QStringList oldSet = ExistingArchiveSet(request.archivePath);
    QString detail;

    if (request.partSize == 0) {
        QString temp;
        // The temporary lies in the target's folder because a rename cannot cross file systems.
        // Only its name is needed here, as WriteZip opens it again by path.
        const int fd = MakeTemporary(TemporaryPattern(targetFolder, base), &temp);
        if (fd < 0)
            return FromErrno(errno, QStringLiteral("cannot create a file in %1").arg(targetFolder));
        ::close(fd);
        if (const int error = WriteZip(temp, files, &detail, request.progress); error != 0) {
            RemoveWithLeftovers(temp);
            return FromErrno(error, detail);
        }
        // The check comes first and stops the commit when it fails, so an archive that reads back
        // wrong does not replace the older one.
        if (!VerifyZip(temp, files, &detail) || !CommitSet({temp}, {request.archivePath}, oldSet, &detail)) {
            RemoveWithLeftovers(temp);
            return Outcome(BackupOutcome::Code::Failed, detail);
        }
        BackupOutcome done = Outcome(BackupOutcome::Code::Completed, {});
        done.files = QStringList{request.archivePath};
        return done;
    }

    // A split set: the whole archive first, beside the journal, then cut into parts beside the target.
    const QString journalFolder = QFileInfo(request.basePath).absolutePath();
    QString whole;
    const int fd = MakeTemporary(TemporaryPattern(journalFolder, base), &whole);
    if (fd < 0)
        return FromErrno(errno, QStringLiteral("cannot create a file in %1").arg(journalFolder));
    ::close(fd);
    // Removes the listed files on every way out of the function. The joined copy is added to the
    // list once it exists.
    struct Cleanup
    {
        QStringList paths;
        ~Cleanup()
        {
            for (const QString& p : paths)
                RemoveWithLeftovers(p);
        }
    } cleanup{{whole}};
    if (const int error = WriteZip(whole, files, &detail, request.progress); error != 0)
        return FromErrno(error, detail);

    BackupParts parts(request);
    splitzip::SplitResult split;
    {
        splitzip::FileReader reader(Native(whole));
        if (!reader.Ok())
            return FromErrno(reader.Error(), QStringLiteral("cannot read the archive back"));
        split = splitzip::SplitArchive(reader, request.partSize, parts);
    }
    if (!split.ok) {
        // Cancelling also makes the split fail, but without an error number of its own, so it is
        // tested before the errno is used.
        if (parts.cancelled)
            return Outcome(BackupOutcome::Code::Cancelled, {});
        return FromErrno(split.errorNumber, QString::fromStdString(split.error));
    }
    // Removed before the joined copy is made, so the journal's folder need not hold two full-size
    // archives at once.
    QFile::remove(whole);

    // Read back what the parts make.
    QString joined;
    const int jfd = MakeTemporary(TemporaryPattern(journalFolder, base), &joined);
    if (jfd < 0)
        return FromErrno(errno, QStringLiteral("cannot create a file in %1").arg(journalFolder));
    cleanup.paths << joined;
    {
        splitzip::FileSink out(jfd);
        std::vector<std::unique_ptr<splitzip::FileReader>> readers;
        std::vector<splitzip::Reader*> view;
        for (const QString& p : parts.Temporaries()) {
            readers.push_back(std::make_unique<splitzip::FileReader>(Native(p)));
            view.push_back(readers.back().get());
        }
        // A single part is already the whole archive: nothing is joined, the joined file stays
        // empty, and the check below reads the part itself.
        const splitzip::JoinResult join =
            readers.size() == 1 ? splitzip::JoinResult{true, 0, {}} : splitzip::JoinParts(view, out);
        if (!join.ok)
            return FromErrno(join.errorNumber, QString::fromStdString(join.error));
        // Finish comes before the check opens the file by name, and a write error is reported as
        // such rather than as a difference.
        if (const int e = out.Finish(); e != 0)
            return FromErrno(e, QStringLiteral("cannot write the joined archive"));
    }
    const QString check = parts.Temporaries().size() == 1 ? parts.Temporaries().front() : joined;
    if (!VerifyZip(check, files, &detail))
        return Outcome(BackupOutcome::Code::Failed, detail);
    const QStringList finals = parts.Finals();
    // If the commit fails, parts has not been forgotten, so its destructor removes the temporaries
    // that were not yet renamed.
    if (!CommitSet(parts.Temporaries(), finals, oldSet, &detail))
        return Outcome(BackupOutcome::Code::Failed, detail);
    parts.Forget();
    BackupOutcome done = Outcome(BackupOutcome::Code::Completed, {});
    done.files = finals;
    return done;
}
