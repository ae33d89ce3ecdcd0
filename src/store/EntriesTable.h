#pragma once

#include "store/JournalKey.h"
#include "xbase/Table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CProgressWindow;

// A journal's entries table (B.DBF with B.FPT and B.CDX) while it is open: one record per filled day, DATE (the
// day's 8-character key) and ENTRY (the entry's rich text under the memo scramble, or sealed under the journal key
// in an encrypted journal), moves in the order of tag DATE, which hides deleted records. Theme tables have the
// same layout and are opened the same way, never with a key.
//
// Every read and write of an ENTRY memo goes through here, so the form on disk is decided in one place. A memo
// that does not open (altered, moved to another day, sealed in a journal without a key, plain in one with a key)
// fails with xbase::StatusCode::Damaged.
//
// Days are named by their key "YYYYMMDD". Every operation finds its record by seeking the key; none keeps a
// position between calls, except the walk and the Current* functions used inside it.
class EntriesTable
{
public:
    // Memo pieces are written at most this long, as the editor hands them over.
    static constexpr qsizetype kPieceSize = 4500;
    // How long an open waits for another process's hold on the table to end (tests shorten it).
    static inline int lockWaitMilliseconds = 5000;

    enum class MemoForm
    {
        Current, // the memo scramble of format version 3
        Old,     // the addend of journals below version 3 (conversion only)
    };

    // Receives the unscrambled memo in pieces; returning false stops the reading.
    using PieceSink = std::function<bool(QByteArrayView piece)>;
    // Called for each record of a walk with its key; returning false stops the walk. It must not move the table.
    using Visitor = std::function<bool(const QString& key)>;

    struct Summary
    {
        std::uint32_t recordCount = 0; // records in the file, deleted ones included
        QString firstKey;              // empty when the journal has no entry
        QString lastKey;
    };

    // Creates the three files under basePath (capital extensions) with the entries layout and closes them.
    // Fails with AlreadyExists when any of them exists.
    static xbase::Status Create(const QString& basePath);
    // Opens the table of basePath (extensions found in any case), binds DATE and ENTRY and selects tag DATE.
    // InvalidArgument when the table lacks that field, memo field or tag.
    // rebuildIndex (read-write only): the DATE tag is rebuilt from the records while opening.
    static xbase::Result<std::unique_ptr<EntriesTable>>
    Open(const QString& basePath, xbase::Access access = xbase::Access::ReadWrite, bool rebuildIndex = false);
    // The same for the table's files found already (JournalFileNames): NotFound when one of them is gone.
    static xbase::Result<std::unique_ptr<EntriesTable>>
    Open(const xbase::TableFiles& files, xbase::Access access = xbase::Access::ReadWrite, bool rebuildIndex = false);

    // Opens the table read-write with a new index built from its records in place of the one there (damaged or
    // missing, or sound: it is not read); the old one is renamed to keepOldIndexAs when that is given.
    static xbase::Result<std::unique_ptr<EntriesTable>> OpenWithFreshIndex(const QString& basePath,
                                                                           const QString& keepOldIndexAs);

    EntriesTable(const EntriesTable&) = delete;
    EntriesTable& operator=(const EntriesTable&) = delete;
    ~EntriesTable();

    // Writes a changed record back and closes the files; what the engine reports about the last writes.
    xbase::Status Close();

    // The key of an encrypted journal, which must outlive the table; nullptr (the default) for a plain one.
    void SetJournalKey(const SecretKey* key) { m_key = key; }
    const SecretKey* JournalKey() const { return m_key; }
    void SetSyncEachSave(bool sync) { m_syncEachSave = sync; }
    // The files' pending writes to the disk, each file once (the end of a run of saves made without syncs).
    xbase::Status Sync() { return m_table->Sync(); }

    // The entry of a memo as read from the file for day key: opened with journalKey, or unscrambled when it is
    // nullptr. Damaged when the memo is not of the journal's form or does not open. Safe on any thread.
    static xbase::Result<QByteArray> DecodeMemo(QByteArray raw, const QString& key, const SecretKey* journalKey);
    // The same for a memo read raw from the file (Table().MemoRead) for day key, decoded where it lies with the
    // table's key: unscrambled in place in a plain journal, replaced by its opened text in an encrypted one. The
    // entry is then the returned view of memo. Safe on any thread while the table is open: it reads only the key.
    xbase::Result<QByteArrayView> DecodeMemoInPlace(std::string& memo, const QString& key) const;

    xbase::Table& Table() { return *m_table; }
    xbase::Field DateField() const { return m_date; }
    xbase::Field EntryField() const { return m_entry; }

    // Seeks the day's key: true when a record of that day exists (it is then current).
    xbase::Result<bool> Seek(const QString& key);

    // Hands the day's memo to sink, unscrambled, in pieces of at most pieceSize bytes. False when the day has no
    // record (sink is not called).
    xbase::Result<bool> ReadEntry(const QString& key, const PieceSink& sink, qsizetype pieceSize = kPieceSize);
    // The whole unscrambled memo of the day; nullopt when the day has no record.
    xbase::Result<std::optional<QByteArray>> ReadEntry(const QString& key);

    // Starts the day's new text: the day's record with an empty memo, or, when the day has none, a new record
    // that reaches the table only with FinishEntry. A key that is no date is refused (InvalidArgument) before
    // anything changes.
    xbase::Status BeginEntry(const QString& key);
    // Scrambles the piece and appends it to the memo of the current record, kPieceSize bytes at a time (with a
    // key, the pieces are gathered and sealed whole by FinishEntry).
    xbase::Status AppendEntryPiece(QByteArrayView piece);
    // Writes the memo, then the record. On failure the day keeps what it had before: its old text, or no record.
    // A save is on the disk when it returns: the memo is synced before the record points to it, then the table and
    // the index, each file once (unless SetSyncEachSave(false): a copy that syncs once at its end).
    xbase::Status FinishEntry();
    // BeginEntry, the bytes in pieces, FinishEntry.
    xbase::Status WriteEntry(const QString& key, QByteArrayView bytes);
    // Marks the day's record deleted, on the disk as a save is; false when the day had none.
    xbase::Result<bool> DeleteEntry(const QString& key);

    // Visits the days in date order, from the first key at or after from to the last key at or before to (an
    // empty bound is open). Inside the visitor the visited record is current.
    xbase::Status Walk(const Visitor& visit, const QString& from = {}, const QString& to = {});
    // The key and the memo of the current record (inside a walk or after a seek).
    QString CurrentKey() const;
    xbase::Result<QByteArray> CurrentEntry(MemoForm form = MemoForm::Current);

    // Record count and the first and last day in date order.
    xbase::Result<Summary> Summarize();

    // Packs the table (drops deleted records, rebuilds the index) and compacts the memo file, reporting the two
    // steps to progress when given (range 2).
    xbase::Status PackAndCompress(CProgressWindow* progress = nullptr);

    // Damage that reading would follow silently (xbase::Table::Check), by day.
    // A record whose DATE is no day: the tag leaves it out, so no day reaches it.
    struct BadDate
    {
        std::uint32_t record = 0;
        QString date; // the DATE field as stored
    };
    struct Damage
    {
        bool index = false;     // the DATE tag does not hold one key for each day
        QStringList sharedDays; // days whose memo overlaps another day's
        QStringList lostDays;   // days whose memo pointer or extent lies outside the memo file
        std::vector<BadDate> badDates;
        bool Any() const { return index || !sharedDays.isEmpty() || !lostDays.isEmpty() || !badDates.empty(); }
    };
    xbase::Result<Damage> CheckForDamage();

    // What a repair did with the entries it could not keep as they were.
    struct RepairReport
    {
        QStringList lostDays; // memo outside the memo file: kept with an empty entry
        struct Given
        {
            std::uint32_t record = 0;
            QString day;  // the day its DATE was restored to, or empty
            QString file; // else the recovered file that holds its text
        };
        std::vector<Given> given;           // records whose DATE was no day, given back
        std::vector<std::uint32_t> notRead; // such records whose memo does not open either: left as they are
    };
    // The repair, on a table opened with a fresh index: a record whose DATE is no day gets back the day the old
    // index held for it (oldKeys, by record number) when that day is free and its memo opens under it, else its
    // text goes to RecoveredEntryPath(basePath, record) and the record goes; deleted records go, a memo outside
    // the file becomes an empty entry (its day kept), and the memo file is rewritten with a copy of each record's
    // memo, so days that shared one keep the text they read now. The index is rebuilt on the way.
    xbase::Status Repair(const QString& basePath, const QMap<std::uint32_t, QString>& oldKeys, RepairReport* report,
                         CProgressWindow* progress = nullptr);

private:
    EntriesTable(std::unique_ptr<xbase::Table> table, xbase::Field date, xbase::Field entry);
    static xbase::Result<std::unique_ptr<EntriesTable>> OpenWith(const xbase::TableFiles& files, xbase::Access access,
                                                                 xbase::OpenOptions options);
    void WipePending();
    std::optional<QByteArray> TextOfBadDate(const QByteArray& raw, const QByteArray& date) const;
    xbase::Status GiveBack(std::uint32_t recno, const QString& basePath, const QMap<std::uint32_t, QString>& oldKeys,
                           RepairReport& report);

    std::unique_ptr<xbase::Table> m_table;
    xbase::Field m_date;
    xbase::Field m_entry;
    bool m_appending = false; // BeginEntry started a record that FinishEntry appends
    bool m_syncEachSave = true;
    const SecretKey* m_key = nullptr;
    QString m_pendingKey; // the day BeginEntry started
    QByteArray m_pending; // with a key: the entry's pieces until FinishEntry seals them
};

// A journal's entries copied into a table of staged files beside it (a conversion, a switch of the encryption), to
// be put in place only once complete: the staged table made afresh and open beside the source while the caller
// copies, then synced and closed, or removed on any failure.
class StagedCopy
{
public:
    // Removes what a stopped run left under stagingBase, creates the staged table and opens it beside source.
    static xbase::Result<StagedCopy> Begin(const QString& stagingBase,
                                           xbase::Result<std::unique_ptr<EntriesTable>> source);

    EntriesTable& Source() { return *m_source; }
    EntriesTable& Target() { return *m_target; }

    // Ends the copy: failure is what went wrong while copying (a sentence for the user, empty when nothing did),
    // walked the status of the walk. Syncs and closes the staged table and closes the source; on any failure the
    // staged files are removed. The failure's sentence, empty when the staged table is complete.
    QString Finish(const xbase::Status& walked, QString failure);

private:
    StagedCopy(QString stagingBase, std::unique_ptr<EntriesTable> source, std::unique_ptr<EntriesTable> target);

    QString m_stagingBase;
    std::unique_ptr<EntriesTable> m_source;
    std::unique_ptr<EntriesTable> m_target;
};

// Where a repair puts the text of record number record, whose DATE was no day: BASE.recovered-N.rtf. For an
// encrypted journal it is sealed under the journal key for RecoveredEntryKey(record).
QString RecoveredEntryPath(const QString& basePath, std::uint32_t record);
QByteArray RecoveredEntryKey(std::uint32_t record);
// The entry's RTF from that file: NotFound when there is none, Damaged when it does not open with journalKey (or
// is sealed and there is no key).
xbase::Result<QByteArray> ReadRecoveredEntry(const QString& basePath, std::uint32_t record,
                                             const SecretKey* journalKey);

// The index file of the journal of basePath when it is damaged or missing (its tag cannot be walked, or holds a
// key count other than the entries'), found by one read-only pass; empty when it is sound or the table itself
// cannot be read.
QString DamagedIndexOf(const QString& basePath);

// True for an 8-character key that names a real day ("YYYYMMDD").
bool IsEntryKey(const QString& key);
