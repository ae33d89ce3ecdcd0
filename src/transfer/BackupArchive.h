#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Writing a journal's backup archive: which files go in, the archive (one file, or a split set of parts), and the
// check that reads every member back before the backup counts as made. No prompts here: the part folders are asked
// for through the request.

// The files of the journal of basePath that a backup holds: every file of its folder named BASE.EXT (EXT in any
// case) except the journal's lock file, a conversion's marker BASE.CNV, backup archives of that base name and their
// parts (BASE.zip, BASE.zNN in any case), and the files of archivePath's set. Sorted by name.
QStringList JournalFilesForBackup(const QString& basePath, const QString& archivePath = {});

// The name a backup is written under: path with its extension made "zip" (added when it has none).
QString BackupArchivePath(const QString& chosen);
// The files of an archive set that exist: the .zip under its exact name and, when it exists, the parts NAME.z01 ...
// beside it as this program names them (a Diary.ZIP or Diary.Z01 is no part of the set of Diary.zip).
QStringList ExistingArchiveSet(const QString& archivePath);
// The name of part number (1-based) of a set whose last part is archivePath, in folder (empty: its own folder).
QString PartFileName(const QString& archivePath, int number);

struct BackupRequest
{
    QString basePath;     // the journal's base path
    QString archivePath;  // the final .zip
    quint64 partSize = 0; // 0: one archive; else the largest part in bytes (at least 64 KiB)
    // Asked when part number cannot be completed for lack of room: a folder on another disk for the next part, or
    // empty to give up.
    std::function<QString(int number)> folderForPart;
    // No other backup of the journal runs (the caller holds its lock alone): the temporaries that stopped backups
    // left beside the journal and the archive (.BASE-backup-*) are removed first.
    bool removeLeftovers = false;
    // Told, as the archive is written, how many of the journal's bytes are in it and how many there are in all.
    std::function<void(quint64 done, quint64 total)> progress;
};

struct BackupOutcome
{
    enum class Code
    {
        Completed,
        DiskFull,  // a write failed with ENOSPC, EDQUOT or EFBIG
        Failed,    // anything else
        Cancelled, // the user gave up when asked for a part's folder
    };
    Code code = Code::Failed;
    QString detail;    // what failed, for the command line
    QStringList files; // what the archive set holds (the parts, the .zip last)
};

// Writes the archive to a temporary name beside its target (0600), reads every member back against the journal's
// files (size and CRC), then renames it into place; an earlier set of that name is removed only after that. On any
// failure nothing new is left behind and an earlier archive stays as it was.
BackupOutcome WriteBackup(const BackupRequest& request);
