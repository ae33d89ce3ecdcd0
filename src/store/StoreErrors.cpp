/*
 * Turns the engine's statuses into sentences for the user. NoteFailure puts the raw message in one
 * shared string, logs it and returns the sentence for its code, and TakeFailureDetail hands that
 * message out once. Separately, DamagedIndexPath works out from a status which index file is at
 * fault, and DamagedIndexText words the advice for such a path.
 */
#include "store/StoreErrors.h"

#include "store/JournalFiles.h"

Q_LOGGING_CATEGORY(lcStore, "quillora.store", QtWarningMsg)

namespace {

// Holds one message without a lock: a later failure replaces an earlier one not yet taken, and
// calls that use it must not run at the same time.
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
    // Codes without advice of their own share the general sentence. They are listed instead of a
    // default, so that a compiler warning about unhandled enumerators can point out a new code.
    case StatusCode::Ok:
    case StatusCode::InvalidArgument:
    case StatusCode::NoRecord:
        break;
    }
    return QStringLiteral("Quillora met an unexpected error.");
}

QString NoteFailure(const xbase::Status& status)
{
    g_detail = QString::fromStdString(status.message());
    qCDebug(lcStore) << g_detail;
    return FailureSentence(status.code());
}

QString TakeFailureDetail()
{
    return std::exchange(g_detail, QString());
}

QString DamagedIndexPath(const xbase::Status& status, const QString& basePath)
{
    const QString message = QString::fromStdString(status.message());
    switch (status.code()) {
    case xbase::StatusCode::NotFound:
        // Rests on the engine's wording, lower case included; if that text changes, a missing
        // index is no longer recognised. The path comes from basePath, not from the message.
        if (message.contains(QLatin1String("(.cdx)")))
            return ExistingOrAsGiven(basePath, ".CDX");
        break;
    case xbase::StatusCode::Corrupt:
    case xbase::StatusCode::IndexOutOfDate: {
        // The engine names the file a failure met first: "PATH.CDX: node 1024: ...".
        const qsizetype colon = message.indexOf(QLatin1String(": "));
        // "/home/diary.CDX: node 1024: bad" gives "/home/diary.CDX". A message without ": ", or
        // beginning with it, gives an empty name, which fails the suffix test, as does a failure
        // that names another file such as the DBF.
        const QString file = colon > 0 ? message.left(colon) : QString();
        if (file.endsWith(QLatin1String(".cdx"), Qt::CaseInsensitive))
            return file;
        break;
    }
    default:
        break;
    }
    return {};
}

QString DamagedIndexText(const QString& indexPath)
{
    return QStringLiteral("The index of %1 is damaged; open the journal in Quillora or run quillora-cli rebuild to "
                          "repair it.")
        .arg(indexPath);
}
