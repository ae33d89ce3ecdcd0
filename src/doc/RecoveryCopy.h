#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class SecretKey;

// A recovery copy: the whole rich text of an entry that was being typed and not yet saved, kept in the user's
// state folder so that a crash, a kill or a power cut loses at most the last few seconds of typing.
// docs/formats/recovery.md has the bytes.
struct RecoveryCopy
{
    QString journalPath;   // the journal's header file, canonical
    QString dayKey;        // YYYYMMDD
    QDateTime written;     // when the copy was taken (UTC)
    QByteArray storedHash; // SHA-256 of the stored entry the typing started from (of nothing: no entry)
    QByteArray rtf;
};

// The SHA-256 by which a copy names the stored entry it started from (an empty memo for a day without one).
QByteArray StoredEntryHash(const QByteArray& storedRtf);

// $XDG_STATE_HOME/quillora, else ~/.local/state/quillora: kept across logouts and power cuts, unlike the runtime
// folder. Made 0700 when missing; empty when it cannot be made, or exists open to others or owned by another user.
QString RecoveryFolder();
// The same folder's path, neither made nor checked (where an opening looks for copies).
QString RecoveryFolderPath();
// Where copies that could not be read are put aside (never deleted): RecoveryFolder()/set-aside.
QString RecoverySetAsideFolder();

// The file's bytes. A journal key seals the text (and the hash), with the header as associated data, so a copy
// opens only under that key, for that journal and day, and never passes for a memo. Empty when sealing fails.
QByteArray EncodeRecoveryCopy(const RecoveryCopy& copy, const SecretKey* journalKey);

enum class RecoveryReadResult
{
    Ok,
    Damaged, // short, altered, or not a recovery copy at all
    Sealed,  // sealed, and no key (or not its key) was given
};
// Whether a copy read Ok belongs to the journal at canonicalPath (a copy moved over from another journal does not).
bool RecoveryCopyBelongsTo(const RecoveryCopy& copy, const QString& canonicalPath);
// Reads a copy; headerOnly leaves the text and hash alone (what --list needs, and needs no key).
RecoveryReadResult DecodeRecoveryCopy(const QByteArray& bytes, const SecretKey* journalKey, RecoveryCopy* copy,
                                      bool headerOnly = false);

// Writes bytes to path through a temporary name, fsync and rename (and the folder's sync), 0600: a kill leaves the
// old file or the new one. Safe to call from any thread.
bool WriteRecoveryFile(const QString& path, const QByteArray& bytes);
// A new file name in folder for a copy of the journal at canonicalPath: one per journal window of this process.
QString NewRecoveryFileName(const QString& folder, const QString& canonicalPath);
// The recovery files in folder named for the journal at canonicalPath (the name begins with a hash of the path),
// oldest first, whatever they hold: the caller reads each and sets aside the damaged and the foreign ones. The
// files this process is writing are left out.
QStringList RecoveryFilesOf(const QString& folder, const QString& canonicalPath);
// Removes the temporaries that killed writes of the journal's copies left in folder (a minute old at the least, so
// that no write under way loses its file).
void RemoveStaleRecoveryTemporaries(const QString& folder, const QString& canonicalPath);
// Moves file into RecoverySetAsideFolder() (a new name when taken); the new path, empty when it could not.
QString SetRecoveryFileAside(const QString& file);
