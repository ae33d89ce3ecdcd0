#include "transfer/TransferFiles.h"
#include "store/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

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

bool WriteTransferFile(const QString& path, const QByteArray& bytes, int* error, QString* reason)
{
    WholeFileWrite how;
    how.durability = Durability::Unsynced;
    how.createFreeNameDirectly = true;
    if (const int e = WriteWholeFile(path, bytes, how); e != 0) {
        *error = e;
        *reason = ErrorText(e);
        return false;
    }
    return true;
}

bool IsFolderFailure(int error)
{
    // Errors that depend on the folder or its file system, such as no permission, read-only or
    // full, so another folder may work.
    return error == EACCES || error == EROFS || error == ENOSPC || error == EDQUOT;
}
