#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The lock of a journal's one writer: an exclusive open-file-description lock on its lock file (base.LCK beside
// the header), held by the program from opening the journal to closing it and by a writing command of
// quillora-cli for its run. The file is created 0600 on first use and never renamed or replaced; readers take no
// journal lock. Besides the writer's lock on byte 0, the holder marks what it is (byte 1: the program, byte 2:
// quillora-cli), so that a refused writer can say who has the journal. A backup, which must hold writers off but
// not other backups, takes a shared lock on byte 0 instead. What the file holds is the writer's mark
// (WriterMark.h), read and written by the holder.
//
// The lock holds where the file system honours open-file-description locks (local file systems, NFS); on others
// (sshfs, SMB without byte-range locks) two machines can still open one journal.
class JournalLock
{
public:
    enum class Holder
    {
        Program,
        CommandLine,
    };
    enum class Outcome
    {
        Taken,
        HeldByProgram,     // another writer, the program (in this or another session)
        HeldByCommandLine, // another writer, a quillora-cli command (or one whose kind is not known yet)
        BeingBackedUp,     // a backup holds it shared
        Failed,            // the lock file cannot be created or opened
    };

    static constexpr const char* kExtension = ".LCK";

    // What this process is when it takes a lock: the program unless quillora-cli says otherwise at its start.
    static void SetHolderOfThisProcess(Holder holder);
    static Holder HolderOfThisProcess();

    JournalLock() = default;
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    ~JournalLock();

    // Takes the lock of the journal whose lock file is path; *error says why on Failed. Taking it again for the
    // same path keeps it.
    Outcome Take(const QString& path, QString* error = nullptr);
    // Takes the shared lock of a backup. *alone says whether no other backup held it then (the lock was taken
    // exclusively first, so that the leftovers of stopped backups may go, then shared).
    Outcome TakeForBackup(const QString& path, bool* alone = nullptr, QString* error = nullptr);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

    // What the holder keeps in the lock file (the writer's mark), read and written through the held lock. The
    // locks are on bytes 0 to 2 whatever the file holds.
    std::optional<QByteArray> ReadContents() const;
    // Replaces what the file holds; durable: synced before it returns.
    bool WriteContents(const QByteArray& bytes, bool durable);
    const QString& Path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};
