#pragma once

// A journal kept in a folder that a sync program (Syncthing, Nextcloud, Dropbox) keeps in step with another
// computer: the set stamp of its DBF and FPT, the files such a program is still writing beside them, and the
// conflict copies it leaves when both computers changed a file. docs/formats/sync.md has the names and rules.

#include "xbase/SetStamp.h"
#include "xbase/Table.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the stamps of a DBF and its FPT say about them.
enum class SetState
{
    Unstamped,  // neither file has a stamp: written before stamps, or only by other programs
    Agrees,     // one save wrote both, and nothing wrote them since
    Foreign,    // a file without a stamp beside a stamped one, or figures that differ from the recorded ones:
                // another xBase program wrote it; it is checked as damage is, not taken for a mix
    Mixed,      // the two come from different saves: files copied one at a time between two saves
    Unfinished, // a save stopped after stamping the FPT and before the DBF: FinishStamp completes it
    Unreadable,
};

struct SetStamps
{
    SetState state = SetState::Unreadable;
    xbase::stamp::DbfStamp dbf;
    xbase::stamp::FptStamp fpt;
};

SetStamps ReadSetStamps(const QString& dbfPath, const QString& fptPath);
// Stamps both files with a new generation: the higher counter of the two plus one, and a new random id.
xbase::Status StampSet(const QString& dbfPath, const QString& fptPath);
// Gives the DBF the FPT's stamp (after Unfinished).
xbase::Status FinishStamp(const QString& dbfPath, const QString& fptPath);
// The later of the two files' last status changes (a sync program's rename into place counts, its copied
// modification time does not): how long the set has stayed as it is.
QDateTime LastChangeOf(const QStringList& paths);

// A file a sync program is writing, or left unfinished, beside the journal's files; changed is its modification
// time (the program writes it as it goes).
struct SyncCompanion
{
    QString path;
    QDateTime changed;
};
// The companions of the journal of basePath: Syncthing's .syncthing.NAME.tmp, ~syncthing~NAME.tmp and
// .syncthing.<sha256>.tmp, Nextcloud's .NAME.~XXXXXXXX, NAME being one of the journal's files.
QList<SyncCompanion> FindSyncCompanions(const QString& basePath);
// A companion changed this recently means a copy is under way.
inline constexpr int kFreshCompanionSeconds = 5 * 60;

// A sync program's conflict copy of one of the journal's files.
struct ConflictCopy
{
    QString path;
    QString extension; // ".DBF", ".FPT", ... in capitals
};
// Syncthing's BASE.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.EXT, Nextcloud's BASE (conflicted copy [USER ]YYYY-MM-DD
// HHMMSS).EXT and Dropbox's BASE (NAME's conflicted copy YYYY-MM-DD)[ (N)].EXT, for the journal's extensions.
QList<ConflictCopy> FindConflictCopies(const QString& basePath);

// A DBF and an FPT of one save, found among the journal's files and its conflict copies.
struct SetVersion
{
    QString dbf;
    QString fpt;
    xbase::stamp::Generation generation;
    QDateTime saved;      // the later modification time of the two
    bool current = false; // both are the journal's own files
};
struct SetVersions
{
    QList<SetVersion> versions; // newest first (higher counter, then later save)
    QStringList incomplete;     // files whose stamp no other file of the other kind shares, or without a stamp
};
// Groups the journal's DBF and FPT and their conflict copies by stamp.
SetVersions GroupSetVersions(const QString& basePath, const QList<ConflictCopy>& copies);

// "The journal's files are from different moments; ..." as the user reads it.
QString MixedSetText();
