#pragma once

#include "transfer/RestoreChecks.h"

#include <QString>
#include <QStringList>

#include <functional>

// Reading a backup archive (one file or a split set) and writing its journal into a folder. No prompts here: a part
// not found beside the chosen file is asked for through the callback.

struct BackupSource
{
    enum class Status
    {
        Ok,
        NotABackup, // unreadable, no zip, or no header member
        Refused,    // a member that is not restored (offender names it)
        Missing,    // a part of a split set is not to be found (offender names its file)
    };
    Status status = Status::NotABackup;
    QString offender;
    QStringList parts; // in order, the chosen file last
    splitzip::MemberCheck check;

    QString Base() const { return QString::fromUtf8(check.base); }
    QString HeaderName() const { return QString::fromUtf8(check.headerName); }
};

// Looks at the archive chosen as it is: for a split set, its parts beside it (extension in any case), or in the
// folder that folderForPart names for the part's file name (empty: none); then checks every member.
BackupSource InspectBackup(const QString& path, const std::function<QString(const QString& partName)>& folderForPart);

// The files of the journal BASE in folder that a restore replaces: BASE.* with the extension in any case, except
// its lock file and backup archives of that name.
QStringList ExistingJournalFiles(const QString& folder, const QString& base);

// True when a program holds the journal's lock (the lock file BASE.LCK, in any case, locked for writing).
bool IsJournalLocked(const QString& basePath);

struct RestoreOutcome
{
    enum class Code
    {
        Restored,
        NothingWritten, // a failure before anything was put in place
        NoRoom,         // the folder lacks the space the members declare
        Refused,        // a member broke its declaration (size, CRC); offender names it
        Partial,        // a failure while putting the files in place
    };
    Code code = Code::NothingWritten;
    QString offender;
    QString detail;
};

// Writes every member under a temporary name in folder (0600, each held to its declared size and CRC); when all
// are whole, sets the existing journal files aside (the header first), renames the members into place (a member
// matching an existing file up to the case of its extension takes that file's name; the header last), then removes
// what was set aside. freeSpace, when given, stands in for the folder's free bytes.
RestoreOutcome RestoreMembers(const BackupSource& source, const QString& folder,
                              const std::function<quint64(const QString&)>& freeSpace = {});
