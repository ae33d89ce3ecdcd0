#pragma once

#include <QString>

#include <optional>
#include <vector>

// A restore's renames, written down in a hidden marker beside the journal (.BASE-restore-in-progress, 0600) before
// the first of them and removed after the last, so that a restore stopped midway is finished, or where that
// cannot be, undone, by the next open or restore of the journal. The marker is never backed up or set aside.

struct RestoreStep
{
    enum class Kind
    {
        Aside,  // an existing file that a member replaces, renamed to a hidden name and removed at the end
        Keep,   // a file of the journal's own set that the backup lacks, moved into the plan's keep folder
        Member, // an unpacked member, renamed from its temporary name into place
    };
    Kind kind = Kind::Member;
    QString from; // file names in the folder; a Keep step's to is "KEEPFOLDER/NAME"
    QString to;
};

struct RestorePlan
{
    QString folder;
    QString base;
    QString keepFolder; // BASE.before-restore-YYYYMMDD-HHMMSS (-2, -3, ...), empty when nothing is kept
    std::vector<RestoreStep> steps;
};

enum class RestoreEnd
{
    Finished,
    RolledBack, // a step could not be done: what was done is undone
    Failed,     // neither (a file gone or a rename refused); the marker stays
};

QString RestoreMarkerPath(const QString& folder, const QString& base);
// The keep folder's name for a restore begun now: the first of BASE.before-restore-STAMP, -2, -3 ... not taken.
QString FreeKeepFolderName(const QString& folder, const QString& base);

// Writes the marker (synced, with its folder); false when it cannot be written.
bool WriteRestorePlan(const RestorePlan& plan);

// Does the steps not yet done, in order; the keep folder is made 0700 and what goes in it 0600; then the asides
// and the marker go. When a step's file is missing, what was done is undone instead.
RestoreEnd CarryOutRestorePlan(const RestorePlan& plan);

// For the journal of basePath whose lock the caller holds: finishes an interrupted restore (its marker), then
// removes the leftovers of stopped restores and backups (.BASE-restore-*, .BASE-backup-*). The sentence to tell
// the user, or empty when there was no interrupted restore.
QString TidyAfterRestoresAndBackups(const QString& basePath);

// The same at the opening of a journal: only when its marker or leftovers are there, and only when its lock can
// be taken (a restore or writer that holds it is left alone).
QString FinishInterruptedRestore(const QString& basePath);

// Removes the leftovers of stopped backups of the journal BASE in folder (.BASE-backup-*).
void RemoveBackupLeftovers(const QString& folder, const QString& base);
