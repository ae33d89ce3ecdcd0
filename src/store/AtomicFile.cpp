/*
 * Puts a whole file under a name in one step, by filling a mkstemp file in the same folder, since
 * a rename cannot cross file systems. WriteFileAtomically replaces what the name leads to, while
 * WriteNewFile refuses a name that exists. In both, ok carries a failure past the later steps to
 * close and unlink, so the descriptor and the temporary file do not stay behind. SetError reads
 * errno, so it has to run right after the call that failed.
 */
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
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
        // broken off by a signal (EINTR) is tried again.
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

void SetError(xbase::Status* failure, const QString& text)
{
    // Copied first, as building the text below may change errno.
    const int err = errno;
    if (failure)
        *failure = xbase::Status::Error(
            xbase::CodeOfErrno(err),
            (text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(err))).toStdString());
}

} // namespace

bool WriteFileAtomically(const QString& path, const QByteArray& data, xbase::Status* failure,
                         const AtomicWriteHook& hook)
{
    QString target = path;
    const QFileInfo info(path);
    // A rename over the link itself would put a plain file in its place.
    if (info.isSymLink())
        target = info.symLinkTarget();
    const QFileInfo targetInfo(target);
    const QByteArray targetName = QFile::encodeName(target);

    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st = {};
    // An existing file passes on its mode without the type bits: 0100644 & 07777 is 0644. With no
    // file there, 0600 stays.
    if (::stat(targetName.constData(), &st) == 0)
        mode = st.st_mode & 07777;

    QByteArray tempName =
        QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + ".XXXXXX");
    // mkstemp writes the chosen name into tempName, which the rename and unlink below rely on.
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        SetError(failure, QStringLiteral("cannot create a temporary file beside %1").arg(target));
        return false;
    }
    bool ok = hook ? hook(fd, data) : WriteAllFd(fd, data);
    if (!ok)
        SetError(failure, QStringLiteral("cannot write %1").arg(target));
    if (ok && ::fchmod(fd, mode) != 0) {
        SetError(failure, QStringLiteral("cannot set the permissions of %1").arg(target));
        ok = false;
    }
    // Without this the rename could reach the disk before the data, and a crash could leave an
    // empty file under the name.
    if (ok && ::fsync(fd) != 0) {
        SetError(failure, QStringLiteral("cannot flush %1").arg(target));
        ok = false;
    }
    // Closed whether or not the steps before worked, but its error counts only when they did, so
    // the earlier message stands.
    if (::close(fd) != 0 && ok) {
        SetError(failure, QStringLiteral("cannot close %1").arg(target));
        ok = false;
    }
    if (ok && ::rename(tempName.constData(), targetName.constData()) != 0) {
        SetError(failure, QStringLiteral("cannot replace %1").arg(target));
        ok = false;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        return false;
    }
    // Make the rename itself durable.
    (void)xbase::SyncFolderOf(targetName.toStdString());
    return true;
}

bool WriteNewFile(const QString& path, const QByteArray& data, xbase::Status* failure, bool* exists,
                  const AtomicWriteHook& hook)
{
    if (exists)
        *exists = false;
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(path);
    QByteArray tempName = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + ".XXXXXX");
    const int fd = ::mkstemp(tempName.data());
    if (fd < 0) {
        SetError(failure, QStringLiteral("cannot create a temporary file beside %1").arg(path));
        return false;
    }
    bool ok = hook ? hook(fd, data) : WriteAllFd(fd, data);
    if (!ok)
        SetError(failure, QStringLiteral("cannot write %1").arg(path));
    if (ok && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        SetError(failure, QStringLiteral("cannot set the permissions of %1").arg(path));
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        SetError(failure, QStringLiteral("cannot flush %1").arg(path));
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        SetError(failure, QStringLiteral("cannot close %1").arg(path));
        ok = false;
    }
    if (ok) {
        int r = ::renameat2(AT_FDCWD, tempName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link refuses an existing name just the same.
            r = ::link(tempName.constData(), name.constData());
        }
        if (r != 0) {
            // errno is that of the last call tried; renameat2 and link both give EEXIST for a name
            // in use.
            if (errno == EEXIST && exists)
                *exists = true;
            SetError(failure, QStringLiteral("cannot create %1").arg(path));
            ok = false;
        }
    }
    ::unlink(tempName.constData()); // gone after the rename; after a link, the second name
    if (!ok)
        return false;
    (void)xbase::SyncFolderOf(name.toStdString());
    return true;
}

xbase::Status SyncFolder(const QString& folder)
{
    return xbase::SyncFolder(QFile::encodeName(folder).toStdString());
}
