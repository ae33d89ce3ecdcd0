#include "transfer/TransferFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool ReadTransferFile(const QString& path, QByteArray* bytes, QString* reason, qint64 limit)
{
    const QString tooLarge = QStringLiteral("the file is larger than %1 MiB").arg(limit / (1024 * 1024));
    // A pipe or a device would block or never end.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (file.size() > limit) {
        *reason = tooLarge;
        return false;
    }
    // Read at most one byte past the limit, so that a file that grows (or a device) cannot make us read forever.
    *bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        return false;
    }
    if (bytes->size() > limit) {
        *reason = tooLarge;
        return false;
    }
    return true;
}

namespace {

// Writes all of bytes to fd and closes it; 0, or the errno of the step that failed (fd closed all the same).
int WriteAndClose(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            ::close(fd);
            return e;
        }
        p += n;
        left -= n;
    }
    return ::close(fd) != 0 ? errno : 0;
}

} // namespace

bool WriteTransferFile(const QString& path, const QByteArray& bytes, int* error, QString* reason)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const auto fail = [&](int e) {
        *error = e;
        *reason = ErrorText(e);
        return false;
    };
    // A name nothing has yet is written directly: created here, so nothing is followed and nothing is replaced.
    const int direct = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (direct >= 0) {
        if (const int e = WriteAndClose(direct, bytes); e != 0) {
            ::unlink(target.constData());
            return fail(e);
        }
        return true;
    }
    if (errno != EEXIST)
        return fail(errno);
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + ".XXXXXX");
    const int fd = ::mkstemp(temp.data()); // 0600
    if (fd < 0)
        return fail(errno);
    if (const int e = WriteAndClose(fd, bytes); e != 0) {
        ::unlink(temp.constData());
        return fail(e);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int e = errno;
        ::unlink(temp.constData());
        return fail(e);
    }
    return true;
}

bool IsFolderFailure(int error)
{
    return error == EACCES || error == EROFS || error == ENOSPC || error == EDQUOT;
}
