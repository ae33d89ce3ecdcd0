#include "store/AtomicFile.h"

#include "xbase/File.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAllFd(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// The errno of a step that failed (never 0, which would read as success), with *step set to text.
int Failed(QString* step, const QString& text)
{
    const int err = errno != 0 ? errno : EIO;
    if (step)
        *step = text;
    return err;
}

// Writes data to the open file fd and closes it: set to how.mode when setMode (a temporary file is made 0600),
// synced when durable. 0 or the errno of the step.
int FillAndClose(int fd, const QByteArray& data, const WholeFileWrite& how, bool setMode, const QString& path,
                 QString* step)
{
    errno = 0;
    int err = 0;
    if (!(how.hook ? how.hook(fd, data) : WriteAllFd(fd, data)))
        err = Failed(step, QStringLiteral("cannot write %1").arg(path));
    if (err == 0 && setMode && ::fchmod(fd, static_cast<mode_t>(how.mode)) != 0)
        err = Failed(step, QStringLiteral("cannot set the permissions of %1").arg(path));
    if (err == 0 && how.durability == Durability::Synced && ::fsync(fd) != 0)
        err = Failed(step, QStringLiteral("cannot flush %1").arg(path));
    if (::close(fd) != 0 && err == 0)
        err = Failed(step, QStringLiteral("cannot close %1").arg(path));
    return err;
}

xbase::Status StatusOf(int err, const QString& step)
{
    return xbase::Status::Error(
        xbase::CodeOfErrno(err),
        (step + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err))).toStdString());
}

} // namespace

int WriteWholeFile(const QString& path, const QByteArray& data, const WholeFileWrite& how, QString* step)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    const auto synced = [&] {
        if (how.durability == Durability::Synced)
            (void)xbase::SyncFolderOf(name.toStdString()); // makes the new name itself durable
        return 0;
    };
    if (how.createFreeNameDirectly) {
        // Created here, so nothing is followed and nothing is replaced.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              static_cast<mode_t>(how.mode));
        if (fd >= 0) {
            if (const int err = FillAndClose(fd, data, how, false, path, step); err != 0) {
                ::unlink(name.constData());
                return err;
            }
            return synced();
        }
        if (errno != EEXIST || !how.replace)
            return Failed(step, QStringLiteral("cannot create %1").arg(path));
    }
    QByteArray tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + ".XXXXXX");
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0)
        return Failed(step, QStringLiteral("cannot create a temporary file beside %1").arg(path));
    int err = FillAndClose(fd, data, how, true, path, step);
    if (err == 0 && how.replace && ::rename(tempName.constData(), name.constData()) != 0)
        err = Failed(step, QStringLiteral("cannot replace %1").arg(path));
    if (err == 0 && !how.replace) {
        int r = ::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link refuses an existing name just the same.
            r = ::link(tempName.constData(), name.constData());
        }
        if (r != 0)
            err = Failed(step, QStringLiteral("cannot create %1").arg(path));
        ::unlink(tempName.constData()); // gone after the rename; after a link, the second name
    }
    if (err != 0) {
        ::unlink(tempName.constData());
        return err;
    }
    return synced();
}

bool WriteFileAtomically(const QString& path, const QByteArray& data, xbase::Status* failure,
                         const AtomicWriteHook& hook)
{
    // A link is written through: the file it leads to is replaced and the link keeps pointing there.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink())
        target = info.symLinkTarget();
    WholeFileWrite how;
    how.hook = hook;
    struct stat st = {};
    if (::stat(QFile::encodeName(target).constData(), &st) == 0)
        how.mode = st.st_mode & 07777;
    QString step;
    if (const int err = WriteWholeFile(target, data, how, &step); err != 0) {
        if (failure)
            *failure = StatusOf(err, step);
        return false;
    }
    return true;
}

bool WriteNewFile(const QString& path, const QByteArray& data, xbase::Status* failure, bool* exists,
                  const AtomicWriteHook& hook)
{
    WholeFileWrite how;
    how.replace = false;
    how.hook = hook;
    QString step;
    const int err = WriteWholeFile(path, data, how, &step);
    if (exists)
        *exists = err == EEXIST;
    if (err != 0) {
        if (failure)
            *failure = StatusOf(err, step);
        return false;
    }
    return true;
}

xbase::Status SyncFolder(const QString& folder)
{
    return xbase::SyncFolder(QFile::encodeName(folder).toStdString());
}
