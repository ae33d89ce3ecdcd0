#pragma once

#include "store/AtomicFile.h"
#include "store/EntriesTable.h"
#include "store/JournalFiles.h"
#include "store/JournalHeader.h"
#include "store/JournalKey.h"
#include "store/JournalLock.h"
#include "store/JournalPresence.h"
#include "store/WriterMark.h"

#include <QMap>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CProgressWindow;
class CUserPrompts;

// One journal's files as a document holds them: the base path (folder and base name, no extension), the header
// record in memory and, during one operation only, the open entries table. Messages go through the prompts given
// at construction.
//
// The password: the header file keeps only an Argon2id hash of it (older journals a scrambled copy, which is read
// but never written). In memory the store keeps the password as the user typed it on opening, or as it was last
// set, so that the name and password dialog can show it; it is never logged or written to disk.
//
// An encrypted journal (format version 4) keeps no hash: its key record, wrapped under the password, is the only
// check of it. Its store keeps no password at all once the journal is open, only the journal key and the key that
// wraps it, in guarded memory that is zeroed when the journal closes; while such a journal is open the process
// leaves no core dump.
class CJournalStore
{
public:
    enum class OpenResult
    {
        Refused,         // the journal was not opened; the store is as it was before the call
        Opened,          // a journal of the current format
        NeedsConversion, // an older journal the user agreed to convert: the caller converts it before using it
    };

    enum class HeaderStatus
    {
        Ok,
        Missing,    // no header file under the base path
        Unreadable, // the file exists but cannot be read
        TooShort,   // shorter than a header record
    };

    // Extensions of the journal's files, as created.
    static constexpr const char* kHeaderExtension = ".QLB";
    static constexpr const char* kTableExtension = ".DBF";
    static constexpr const char* kIndexExtension = ".CDX";
    static constexpr const char* kMemoExtension = ".FPT";
    static constexpr const char* kTopicExtension = ".TPC";
    static constexpr const char* kBookmarkExtension = ".BMK";
    // A conversion of an older journal stages its new table under base + kConvertingSuffix and marks the staged
    // table complete with base + kConvertedExtension; both go with the journal. Turning encryption on or off
    // stages its table under base + kSwitchingSuffix.
    static constexpr const char* kConvertingSuffix = "-converting";
    static constexpr const char* kSwitchingSuffix = "-switching";
    static constexpr const char* kConvertedExtension = ".CNV";
    // A repair that finds the index damaged keeps it beside the new one under its name and this suffix, until the
    // next repair that goes well.
    static constexpr const char* kDamagedIndexSuffix = ".damaged";

    // The derivation cost of the key records the store writes (tests lower it to run quickly).
    static inline KeyCost newKeyCost{};

    explicit CJournalStore(CUserPrompts& prompts);
    CJournalStore(const CJournalStore&) = delete;
    CJournalStore& operator=(const CJournalStore&) = delete;
    ~CJournalStore();

    // Forms the base path from any path of the journal: its folder and its file name without the extension.
    void SetBasePath(const QString& path);
    const QString& BasePath() const { return m_basePath; }
    // The existing file of the base path with that extension, found without regard to its case; the base path
    // and the extension as given when there is none.
    QString JournalFilePath(const char* extension) const;
    QString HeaderFilePath() const { return JournalFilePath(kHeaderExtension); }

    // Reads the header file of the base path into the header record; anything else leaves the record as it was.
    // Shows nothing. A legacy password becomes the store's password; a hashed one is known only after opening.
    [[nodiscard]] HeaderStatus ReadHeader();
    // Replaces the header file of the base path with the record, atomically. On failure the old file stays as it
    // was and the user is told.
    [[nodiscard]] bool WriteHeader();

    // Makes a new journal under the base path formed from path: the header record of a new journal (no name, no
    // password) and an empty entries table. Progress, when given, sees the two steps (range 2). Refuses with
    // "A file with that name already exists." and writes nothing when a table file of that name exists; on any
    // refusal the store is as before.
    [[nodiscard]] bool CreateJournal(const QString& path, CProgressWindow* progress = nullptr);

    // Reads the journal of path, asks for its password when it has one, then checks its format version. Every
    // refusal (cancelled or wrong password, newer version, older version not to be converted, unreadable header)
    // is told to the user, except a cancel, and leaves the store exactly as it was.
    [[nodiscard]] OpenResult OpenJournal(const QString& path);
    // Before a journal's files are looked for: a restore into its folder that was stopped midway is finished or
    // undone (and the user told which), and leftovers of stopped restores and backups go. OpenJournal does this
    // first; nothing when another holds the journal's lock.
    void FinishInterruptedRestore(const QString& path);

    // Removes the journal's six files and its lock file (those that exist; others are passed over silently) and
    // empties the store.
    void DeleteJournalFiles();

    // Takes the journal for writing (its lock file, see JournalLock), checks it for damage and tidies it: a memo
    // file that is more than half dead space is compacted. A journal another writer holds is refused with the
    // message that names it ("The journal is open in Quillora; close it there first." or "... being changed by
    // quillora-cli ..."). Damage is reported with the days concerned and "Repair it now?": Yes repairs it, No
    // keeps the journal taken with writes refused (WritesRefused) until RepairJournal. The check and the measure of
    // the memo file are skipped for a journal whose files are as the last writer's clean close left them (the
    // writer's mark in the lock file, WriterMark.h); anything else is checked whole.
    [[nodiscard]] bool TakeJournal();
    // Whether the last TakeJournal checked the journal whole (false: it was as its last writer left it).
    bool CheckedWhole() const { return m_checkedWhole; }
    // Damage found when the journal was taken and not repaired: the entries table then opens read-only.
    bool WritesRefused() const { return m_writesRefused; }
    // The report of that damage, without the question (empty when none).
    const QString& DamageReport() const { return m_damageReport; }
    // The one repair, for a damaged journal and for Rebuild index: the index rebuilt from the records, deleted
    // records removed, a day whose memo lies outside the memo file kept with an empty entry (and named in the
    // message), every memo copied afresh so that days sharing one keep the text they read now. Tells the user
    // what it did; false, with the reason told, when it failed. A record whose DATE is no day gets the day the old
    // index held for it, or its text goes to RecoveredEntryPath, and the user is asked for a day to put it on.
    [[nodiscard]] bool RepairJournal(CProgressWindow* progress = nullptr);
    // Compacts the memo file as TakeJournal does, marks the journal closed cleanly, then lets the journal go.
    // Nothing when it is not held.
    void ReleaseJournal();
    bool HoldsJournal() const { return m_lock.IsHeld(); }

    JournalHeader& Header() { return m_header; }
    const JournalHeader& Header() const { return m_header; }

    // The password as typed on opening or as set; empty when the journal has none, and always for an encrypted
    // journal, whose store keeps none.
    const QString& Password() const { return m_password; }
    // Whether the header record protects the journal with a password (hashed, legacy, or a key record).
    bool HasPassword() const;
    // Sets the password of a journal that is not encrypted in memory and in the header record (written by the
    // next WriteHeader). Only a changed password is hashed; an empty one removes the protection. False, with
    // nothing changed, when hashing fails or the journal is encrypted (see ChangeEncryptedPassword).
    [[nodiscard]] bool SetPassword(const QString& password);

    // Whether the open journal keeps its entries encrypted (its key is then at hand).
    bool IsEncrypted() const { return m_keys != nullptr; }
    // The journal key of an encrypted journal, for the entries table; nullptr otherwise.
    const SecretKey* JournalKey() const { return m_keys ? &m_keys->journal : nullptr; }
    // Whether password is the encrypted journal's password, checked by unwrapping its key (one derivation).
    KeyStatus CheckEncryptedPassword(const QString& password) const;
    // Checks current by unwrapping, then wraps the same journal key under newPassword and writes the header record
    // (with whatever else was changed in it) at once: no entry is rewritten. WrongPassword when current is not the
    // password; on any failure the header file and the store are as they were (a failed write is told).
    KeyStatus ChangeEncryptedPassword(const QString& current, const QString& newPassword);

    // Turns encryption on (encrypt true; password is the journal's password, which it must have) or off (password
    // is what the journal keeps afterwards, hashed, or empty for none). Every entry is written afresh into staged
    // files, which one header write marks as pending and which are then put in place; an opening that finds the
    // mark finishes the switch. The journal must be held for writing; the caller saves the day in view first and
    // loads it again after. An entry that cannot be read stops the switch with its day named, the journal left
    // as it was. Tells the user of every failure.
    [[nodiscard]] bool SwitchEncryption(bool encrypt, const QString& password, CProgressWindow* progress = nullptr);
    // Test seam: called after each entry copied by SwitchEncryption (1, 2, ...) and before each later step (-1 the
    // pending header written, -2 ... the files put in place); returning false stops the switch there as a crash
    // would.
    std::function<bool(int)> switchCheckpoint;

    // Opens the entries table of the base path for the length of one operation; false (and no table) when it
    // cannot be opened. Opening an open table keeps it.
    [[nodiscard]] bool OpenEntriesTable();
    // Writes back and closes the table; what the engine reports about its last writes. No table is then open.
    [[nodiscard]] bool CloseEntriesTable();
    bool IsEntriesTableOpen() const { return m_entries != nullptr; }
    // The open table, or nullptr.
    EntriesTable* Entries() { return m_entries.get(); }
    // Why the last OpenEntriesTable or CloseEntriesTable failed, for messages that name the cause.
    const xbase::Status& LastTableStatus() const { return m_tableStatus; }
    // A table of the journal's own, apart from the one above, for reading: a walk of its own, a command of the
    // command line. It carries the journal key of an encrypted journal, so it must not outlive the store.
    xbase::Result<std::unique_ptr<EntriesTable>> OpenEntriesForReading() const;

    // A journal whose files a sync program is still copying (DBF and FPT of different saves, or its unfinished copy
    // beside them) was taken read-only: nothing was checked or repaired, and every write is refused.
    bool HeldForSync() const { return m_heldForSync; }
    // Why: the sentence about files of different moments, or the one naming the computer the journal is open on.
    const QString& SyncRefusal() const { return m_syncRefusal; }
    // How long a mixed set must stay as it is before it is taken for damage (tests shorten it).
    static inline int mixedSettleSeconds = 60;

    // Tests stand in for the write of the header file with this (to fail it, or to stop midway).
    void SetHeaderWriteHookForTesting(AtomicWriteHook hook) { m_writeHook = std::move(hook); }

private:
    struct Saved;

    Saved Save() const;
    void Restore(Saved saved);
    bool VerifyTypedPassword(const QString& typed);
    bool TakeLock();
    bool FinishSwitch(SwitchPending pending, CProgressWindow* progress);
    bool UndoSwitch(const JournalHeader* unmarked = nullptr);
    bool SwitchCheckpoint(int step) const { return !switchCheckpoint || switchCheckpoint(step); }
    void SetKeys(std::unique_ptr<JournalKeys> keys);
    bool IsCurrentFormat() const;
    void CompactIfWasteful();
    bool CheckJournal();
    struct OldIndex
    {
        bool damaged = false;
        QMap<std::uint32_t, QString> keys;
    };
    OldIndex ReadOldIndex() const;
    void OfferRecoveredEntry(std::uint32_t record);
    // The writer's mark: whether the journal is as the last clean close left it (its memo space then known), and
    // the marks of a writer's taking and of its clean close.
    JournalStamps StampJournal() const;
    bool UnchangedSinceCleanClose();
    void MarkTaken();
    void MarkClosed();
    // The memo file's space as measured or kept up to date since, while the memo file is the one it was measured
    // on; nothing when it must be measured.
    std::optional<xbase::Table::MemoSpace> KnownMemoSpace() const;
    void RememberMemoSpace(const xbase::Table::MemoSpace& space);
    void TallyMemoWrites(const xbase::Table::MemoTally& tally);
    void ReportRepairs(const xbase::OpenRepairs& repairs);
    bool CheckSyncState();
    bool CheckPresence();
    bool CopySetAside(const QString& folder);
    void StampIfChanged();

    CUserPrompts& m_prompts;
    std::unique_ptr<EntriesTable> m_entries;
    QString m_basePath;
    JournalFileNames m_files; // the files of m_basePath as they were found
    JournalHeader m_header;
    QString m_password;
    std::unique_ptr<JournalKeys> m_keys;
    xbase::Status m_tableStatus;
    AtomicWriteHook m_writeHook;
    JournalLock m_lock;
    bool m_writesRefused = false;
    bool m_heldForSync = false;
    QString m_syncRefusal;
    JournalPresence m_presence;
    QString m_tableFilesBefore; // sizes and times of the DBF and FPT when the table was opened for writing
    QString m_damageReport;
    bool m_checkedWhole = false;
    struct KnownSpace
    {
        xbase::Table::MemoSpace space;
        std::uint64_t inode = 0; // of the memo file it is the space of
        std::uint64_t device = 0;
    };
    std::optional<KnownSpace> m_memoSpace;
};
