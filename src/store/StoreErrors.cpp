/*
 * Splits a failure in two: a sentence for the user, chosen by status code alone, and the raw
 * message for developers. NoteFailure does both, logging the message and parking it in g_detail,
 * from which TakeFailureDetail hands it out once. Only the newest message is kept, so it has to be
 * taken before the next failure is noted.
 */
#include "store/StoreErrors.h"

Q_LOGGING_CATEGORY(lcStore, "quillora.store", QtWarningMsg)

namespace {

// One slot shared by the whole process and without a lock, so calls from several threads would
// need their own guarding.
QString g_detail;

} // namespace

QString FailureSentence(xbase::StatusCode code)
{
    using xbase::StatusCode;
    switch (code) {
    case StatusCode::DiskFull:
        return QStringLiteral("The disk is full. Make room on it, then try again.");
    case StatusCode::Locked:
        return QStringLiteral("The journal is in use by another program. Close it there, then try again.");
    case StatusCode::Corrupt:
        return QStringLiteral("The journal's files are damaged. Rebuild index on the File menu may repair them.");
    case StatusCode::IndexOutOfDate:
        return QStringLiteral("The journal's index is out of date. Rebuild index on the File menu repairs it.");
    case StatusCode::NotFound:
        return QStringLiteral("A file of the journal is missing.");
    case StatusCode::AlreadyExists:
        return QStringLiteral("A file with that name already exists.");
    case StatusCode::Unsupported:
        return QStringLiteral("The journal's files use a feature this version of Quillora cannot handle.");
    case StatusCode::ReadOnly:
        return QStringLiteral("The journal's files cannot be changed.");
    case StatusCode::IoError:
        return QStringLiteral("The disk could not be read or written. Check that it is there and working, then "
                              "try again.");
    case StatusCode::Damaged:
        return QStringLiteral("An entry of the journal is damaged and cannot be read.");
    // These codes have no sentence of their own and share the general one below. With no default
    // label, compilers can warn when a new code is left out of the switch.
    case StatusCode::Ok:
    case StatusCode::InvalidArgument:
    case StatusCode::NoRecord:
        break;
    }
    return QStringLiteral("Quillora met an unexpected error.");
}

QString NoteFailure(const xbase::Status& status)
{
    // Replaces any message not yet taken.
    g_detail = QString::fromStdString(status.message());
    qCDebug(lcStore) << g_detail;
    return FailureSentence(status.code());
}

QString TakeFailureDetail()
{
    // Empties the slot in the same step, so a second call cannot report an old failure again.
    return std::exchange(g_detail, QString());
}
