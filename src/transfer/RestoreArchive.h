#pragma once

#include "transfer/RestoreChecks.h"

#include <QString>
#include <QStringList>

#include <functional>

class CProgressWindow;

class JournalLock;

// Reading a backup archive (one file or a split set) and writing its journal into a folder. No prompts here: a part
// not found beside the chosen file is asked for through the callback.

struct BackupSource
{
    enum class Status
    {
        Ok,
        NotABackup, // unreadable, no zip, or no header member
        Refused,    // a member that is not restored (offender names it)
        Encrypted,  // a member is encrypted with a zip password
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

// The files in folder that a restore of source replaces or sets aside: the files of the members' names (the
// extension in any case) and the journal's own set (BASE.QLB, .DBF, .FPT, .CDX, .TPC, .BMK in any case).
QStringList ExistingJournalFiles(const QString& folder, const BackupSource& source);

// True when a program holds the journal's lock (the lock file BASE.LCK, in any case, locked for writing).
bool IsJournalLocked(const QString& basePath);

struct RestoreOutcome
{
    enum class Code
    {
        Restored,
        NothingWritten, // a failure before anything was put in place
        Locked,         // the journal's lock is held by another (a writer, a backup)
        NoRoom,         // the folder lacks the space the members declare
        Refused,        // a member broke its declaration (size, CRC); offender names it
        Partial,        // a failure while putting the files in place
    };
    Code code = Code::NothingWritten;
    QString offender;
    QString detail;
    QString keptIn; // the folder the journal's files that the backup lacks went to (Restored), or empty
};

// What a restore tells: "Backup restored", the folder where files of the journal went, the files of the archive
// passed over.
QString RestoredSummary(const RestoreOutcome& outcome, const BackupSource& source);

// Writes every member under a temporary name in folder (0600, its stored time, each held to its declared size and
// CRC); when all are whole, writes down the renames (RestorePlan) and does them: the files the members replace go
// aside (the header first), the files of the journal's own set that the backup lacks into a folder
// BASE.before-restore-STAMP, the members into place (a member matching an existing file up to the case of its
// extension takes that file's name; the header last); then what went aside is removed. Any other file of the
// folder is left alone. Before the first rename the journal's lock is taken into lock unless it holds it already
// (NothingWritten, with the journal named open, when another holds it). freeSpace, when given, stands in for the
// folder's free bytes.
// progress, when given, is set to the members' bytes and moved as they are unpacked.
RestoreOutcome RestoreMembers(const BackupSource& source, const QString& folder, JournalLock& lock,
                              const std::function<quint64(const QString&)>& freeSpace = {},
                              CProgressWindow* progress = nullptr);
