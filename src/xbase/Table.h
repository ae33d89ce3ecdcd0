#pragma once

// An xBase table: a FoxPro 2.x DBF with its FPT memo file and its structural CDX compound index, byte-compatible
// with the FoxPro formats (docs/formats/dbf.md, fpt.md, cdx.md). Standard library only.
//
// Naming. A table is named by the path of its DBF, with or without the extension: "/j/diary" and "/j/diary.DBF"
// name the same table. Open finds "<base>.dbf" and the companion ".fpt" and ".cdx" files without regard to the
// case of their extensions (FileNames.h). Create writes ".DBF"/".FPT"/".CDX" for a path without extension, and
// for a path that ends in ".dbf" (any case) uses the companions in the same case (".dbf" -> ".fpt", ".cdx").
//
// Position. A table has a current record (the record buffer) or none (end of file, empty table). Moves follow
// the selected tag's key order and FOR filter; with no tag selected they follow record-number order. A record
// changed through the field setters is written back when the table moves, on Flush and on Close; a move whose
// write-back fails returns that failure and stays put.
//
// Errors. Every operation that can fail returns Status or Result<T> (see Status.h); nothing throws. Reading any
// byte content (truncated files, wrong counts, pointers past the end, loops in node chains) yields Corrupt or
// IndexOutOfDate, never a crash, hang or out-of-bounds read.
//
// Crash safety. Writes happen in this order: memo blocks, then the record that points to them, then its index
// keys, then the record count in the DBF header. A memo is never written over: a changed or new memo goes to
// fresh blocks, and the memo file is synced before the record points to them (MemoCompress reclaims the old ones).
// Sync then makes the rest durable, syncing only the files written since their last sync.
// After a kill at any point the table reads. A kill inside an append leaves records past the record count: a
// read-only open reads the table as its count says, a read-write open takes in the whole ones, cuts off the rest
// and rebuilds the index (Repairs() tells). Other kills inside index writes can leave an out-of-date index,
// reported as IndexOutOfDate by the move that meets it, and repaired by opening with OpenOptions::rebuildIndex or
// by Pack.
//
// Locking. An open for ReadWrite holds an exclusive open-file-description lock on the DBF until Close, an open for
// ReadOnly a shared one; a conflicting open (in this process or another) fails with Locked, at once or after
// OpenOptions::lockWaitMilliseconds. Files are created with mode 0600. A Table is not thread-safe; use one handle from
// one thread.

#include "xbase/Access.h"
#include "xbase/Status.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

enum class FieldType : char
{
    Character = 'C', // text, blank-padded; width 1..254
    Date = 'D',      // "YYYYMMDD" text, blanks when empty; width 8
    Memo = 'M',      // block number into the FPT; width 10 (4 also read: binary block number)
    Numeric = 'N',   // read only: right-aligned decimal text
    Float = 'F',     // read only: as N
    Logical = 'L',   // read only: 'T','t','Y','y' / 'F','f','N','n' / '?' or blank; width 1
};

struct FieldSpec
{
    std::string name; // 1..10 characters A-Z, 0-9, '_', starting with a letter; stored upper case
    FieldType type = FieldType::Character;
    int width = 0;    // C: 1..254; D: 8; M: 10 (0 means the type's default for D and M)
    int decimals = 0; // 0 for C, D, M
};

// A tag of the structural index: ascending, not unique.
struct TagSpec
{
    std::string name;       // 1..10 characters like a field name; stored upper case
    std::string expression; // the name of a C or D field of the table (e.g. "DATE")
    std::string filter;     // FOR expression: empty (no filter) or ".NOT. DELETED()" (also "!DELETED()")
};

struct FieldInfo
{
    std::string name; // upper case as stored
    FieldType type;
    int width;
    int decimals;
};

struct TagInfo
{
    std::string name;       // upper case as stored
    std::string expression; // upper case as stored
    std::string filter;     // upper case as stored, empty when none
    bool usable;            // false for a foreign tag whose expression the engine cannot evaluate (read-only opens)
};

// Opaque bindings, valid for the Table that returned them while it stays open.
class Field
{
public:
    Field() = default;
    bool valid() const { return m_index >= 0; }

private:
    friend class Table;
    explicit Field(int index) : m_index(index) {}
    int m_index = -1;
};

class Tag
{
public:
    Tag() = default;
    bool valid() const { return m_index >= 0; }

private:
    friend class Table;
    explicit Tag(int index) : m_index(index) {}
    int m_index = -1;
};

enum class Overwrite
{
    Refuse, // overwrite protection on: Create fails with AlreadyExists when the DBF (or its FPT/CDX) exists
    Replace // replace existing files of that name
};

struct OpenOptions
{
    // ReadWrite only: do not trust the CDX; rebuild every tag from the records during Open (the repair for an
    // index reported IndexOutOfDate). Foreign tags that cannot be evaluated make such an open fail (Unsupported).
    bool rebuildIndex = false;
    // ReadWrite only: the CDX is not read at all (it may be damaged or missing); a new one with these tags is built
    // from the records beside it and put in its place. The old one is renamed to oldIndexKeptAs when that is
    // given, else replaced.
    std::vector<TagSpec> freshIndex;
    std::string oldIndexKeptAs;
    // How long an open waits for a conflicting lock of another handle to go before failing with Locked.
    int lockWaitMilliseconds = 0;
};

// A table's files as they exist, found once (FindTableFiles) and handed to Open, which then searches for none: a
// holder of a table that opens it for every operation finds its files when it starts and again only when an open
// fails with NotFound.
struct TableFiles
{
    std::string base; // the table's path without extension
    std::string dbf;  // each with links followed to the files they name (ResolvedPath); empty when not found
    std::string fpt;
    std::string cdx;
    // Files of a rewrite that never finished (".new~" beside the table's files): the next read-write open removes
    // them once it holds the table. Whoever keeps the TableFiles empties this after such an open.
    std::vector<std::string> leftovers;
    bool throughLinks = false; // one of them was reached through a symbolic link
};

// The files Open(path) would open, found as it finds them (the DBF's extension as given, or ".DBF", and the
// companions ".fpt" and ".cdx", each extension in any case) by one reading of their folder.
TableFiles FindTableFiles(const std::string& path);
class FolderListing;
// The same from a reading of their folder made already.
TableFiles FindTableFiles(const std::string& path, const FolderListing& listing);

// What a read-write open repaired before handing out the table.
struct OpenRepairs
{
    std::uint32_t recordsTakenIn = 0; // whole records of an interrupted append, now counted
    std::uint32_t recordsCutOff = 0;  // incomplete ones past the record count, removed
    bool indexRebuilt = false;        // every tag rebuilt from the records (asked for, or after either of the above)
    bool any() const { return recordsTakenIn != 0 || recordsCutOff != 0 || indexRebuilt; }
};

enum class SeekResult
{
    Exact, // a key equal to the sought one: its record is current
    After, // no equal key; the record of the next greater key is current
    Eof    // no key equal or greater; no record is current
};

enum class SkipResult
{
    Moved, // moved by the whole count; the record reached is current
    Eof,   // ran past the last record; no record is current
    Bof    // ran before the first record; the first record is current
};

class Table
{
public:
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    ~Table(); // Close(), ignoring its status; call Close() yourself to learn whether the last writes succeeded

    // Creates the DBF (type 0xF5 when there is a memo field, else 0x03; code page mark Windows-1252), the FPT when
    // there is a memo field, and the CDX when there are tags (the table flag "has a structural index" set), all
    // with mode 0600. The new, empty table is open for ReadWrite; the first tag is selected (none if no tags).
    // Fails with AlreadyExists under Overwrite::Refuse when any of the three files exists, InvalidArgument for
    // bad specs (duplicate or invalid names, widths, a tag on a memo field, an unsupported filter).
    static Result<std::unique_ptr<Table>> Create(const std::string& path, const std::vector<FieldSpec>& fields,
                                                 const std::vector<TagSpec>& tags, Overwrite overwrite);

    // Opens the DBF with its FPT (when the table has memo fields) and its structural CDX (when the header says
    // it has one). No tag is selected after opening. Fails with NotFound, Locked, Corrupt, Unsupported (a
    // ReadWrite open of a table with a tag the engine cannot maintain). Records past the record count (a crash
    // interrupted an append) are passed over by a ReadOnly open and repaired by a ReadWrite one (see Repairs).
    static Result<std::unique_ptr<Table>> Open(const std::string& path, Access access, OpenOptions options = {});
    // The same for files already found: NotFound when one of them is missing (not found then, or gone since).
    static Result<std::unique_ptr<Table>> Open(const TableFiles& files, Access access, OpenOptions options = {});
    // What the open repaired (read-write opens only; nothing for a ReadOnly open).
    const OpenRepairs& Repairs() const;

    // Writes back the current record, flushes headers, releases the lock and closes the files. Idempotent.
    Status Close();

    // --- structure -------------------------------------------------------------------------------------------
    const std::string& DbfPath() const;                            // the DBF's full path as found or created
    std::optional<Field> FieldByName(std::string_view name) const; // case-insensitive; nullopt if unknown
    std::optional<Tag> TagByName(std::string_view name) const;     // case-insensitive; nullopt if unknown
    int FieldCount() const;
    std::optional<Field> FieldAt(int index) const; // 0 .. FieldCount()-1, in the table's order
    FieldInfo FieldInfoOf(Field field) const;
    std::vector<TagInfo> Tags() const;
    bool ReadOnly() const;

    // --- order and moves (each first writes back a changed current record) -------------------------------------
    Status SelectTag(Tag tag); // later moves follow this tag's order and filter; the current record stays
    void SelectRecordOrder();  // later moves follow record numbers, all records (deleted ones included)
    std::optional<Tag> SelectedTag() const;

    // Seek in the selected tag (InvalidArgument when none). The key is text: for a tag on a character field the
    // field's bytes (a shorter text matches the first keys that start with it; trailing blanks are not needed);
    // for a tag on a date field the date as "YYYYMMDD" (DateKey below), or blanks / "00000000" for the empty
    // date. A date text that is no date gives InvalidArgument.
    Result<SeekResult> Seek(std::string_view key);
    Result<bool> Top();    // true: the first record is current; false: no record (empty, or all filtered out)
    Result<bool> Bottom(); // true: the last record is current; false: no record
    // Moves n records (negative: back; 0 rereads the current record). From "no record" after Eof a negative
    // count starts at the last record.
    Result<SkipResult> Skip(long n = 1);
    // Makes record recno (1..RecordCount()) current whatever the tag and filter; InvalidArgument outside.
    Status Go(std::uint32_t recno);
    std::uint32_t RecNo() const; // the current record's number; 0 when no record is current
    bool Eof() const;            // no record is current

    // Relative place of the current record in the selected order: 0.0 on the first, 1.0 on the last, between
    // them roughly proportional (computed from the node positions, not by counting). NoRecord if none current.
    Result<double> RelativePosition();
    // Makes the record at that relative place current (clamped to 0..1); false when the order is empty.
    Result<bool> SetRelativePosition(double fraction);

    std::uint32_t RecordCount() const; // records in the file, deleted ones included

    // --- records -------------------------------------------------------------------------------------------
    // Starts a new record: a blank record buffer that is not yet in the file. Assign its fields, then Append.
    // A move or Close before Append discards it.
    Status AppendStart();
    // Blanks the record buffer (all fields blank, memos empty) and marks it changed.
    Status Blank();
    // Adds the started record at the end of the file (memo, record, index keys, record count, in that order);
    // it becomes the current record.
    Status Append();
    Status AppendBlank(); // AppendStart + Blank + Append

    // Marks the current record deleted ('*'); when it is written back its keys leave the tags filtered on
    // .NOT. DELETED(), so their moves no longer see it. Recall clears the mark and the keys come back.
    Status Delete();
    Status Recall();
    bool Deleted() const; // the current record is marked deleted (false when none)
    Status Changed();     // marks the current record to be written back
    Status Flush();       // writes back the current record now, if changed
    Status Sync();        // Flush, then fsync the DBF, FPT and CDX (durability against power loss)

    // Removes the deleted records, rewrites the table in place of the old one and rebuilds every tag. Ends with
    // no record current. The files stay open; the old files are replaced only once the new ones are complete (a
    // failure before that leaves the table as it was; one while the new files take the old names closes the
    // handle, and the next Open completes the replacement).
    Status Pack();
    // Rewrites the memo file with only the memos that records point to (space of replaced or removed memos is
    // gone) and updates the records' block numbers. Ends with no record current.
    Status MemoCompress();
    // Bytes of the memo file and the part of them that the records' memos (deleted records included) occupy, in
    // whole blocks with the file header: what MemoCompress would leave.
    struct MemoSpace
    {
        std::uint64_t fileBytes = 0;
        std::uint64_t liveBytes = 0;
    };
    Result<MemoSpace> MeasureMemoSpace();
    // What the writes through this table did to the memo file's space since it was opened: the bytes of whole
    // blocks taken by new memos and given up by the memos they replaced, so that a measure taken before can be
    // kept up to date without walking the table. Not exact once a write stopped part-way or the memo file was
    // rewritten (Pack, MemoCompress).
    struct MemoTally
    {
        std::uint64_t written = 0;
        std::uint64_t released = 0;
        bool exact = true;
    };
    MemoTally MemoWrites() const;

    // One pass over the table for damage that the moves would follow silently: the selected tag's key count
    // against the records it should hold (those not deleted, when it hides deleted ones), and the memos of the
    // records that are not deleted: a pointer of digits and blanks, a memo that starts and ends inside the memo
    // file below the next free block its header gives, no two sharing blocks. A blank pointer or a memo of length
    // 0 is an empty memo; and records that a date tag leaves out because their date is no date. Ends with no record
    // current; InvalidArgument when no tag is selected.
    struct CheckResult
    {
        std::uint64_t tagKeys = 0;
        std::uint64_t taggedRecords = 0;
        bool tagUnreadable = false;            // the walk over the tag failed
        std::vector<std::uint32_t> badMemo;    // records whose memo pointer or extent is impossible
        std::vector<std::uint32_t> sharedMemo; // records whose memo overlaps another record's
        std::vector<std::uint32_t> badKey;     // records a date tag leaves out: their date is no date
        bool damaged() const
        {
            return tagUnreadable || tagKeys != taggedRecords || !badMemo.empty() || !sharedMemo.empty() ||
                   !badKey.empty();
        }
    };
    Result<CheckResult> Check();

    // The key the selected tag holds for record recno, found by a walk over the tag (a date tag's key as
    // "YYYYMMDD"); nullopt when the tag holds none for it. Ends with no record current; InvalidArgument when no tag
    // is selected.
    Result<std::optional<std::string>> KeyInTag(std::uint32_t recno);

    // True when this handle holds the lock covering the record (a ReadWrite open holds the whole table);
    // false for a ReadOnly open or a record number outside 1..RecordCount().
    bool LockTest(std::uint32_t recno) const;

    // --- fields of the current record -----------------------------------------------------------------------
    // Text of a field, at most 256 bytes, as stored (C blank-padded, D "YYYYMMDD" or blanks, N as text, L one
    // character). For a memo field, its first 256 bytes. Empty when no record is current.
    std::string FieldText(Field field) const;
    // Assigns text: cut to the field width, the rest filled with blanks. For a memo field, the memo becomes the
    // text (as MemoAssign). Marks the record changed; a key change updates the index when written back.
    Status AssignText(Field field, std::string_view text);

    // The whole memo (bytes, may contain zeros). Corrupt when the FPT block pointer or length is out of range.
    Result<std::string> MemoRead(Field field);
    Result<std::uint32_t> MemoLength(Field field);
    // The first bytes of the memo, at most maxBytes, and its whole length: for a look at its start that does not
    // read it all. A memo assigned but not yet written back is taken from memory.
    struct MemoStart
    {
        std::string bytes;
        std::uint32_t length = 0;
    };
    Result<MemoStart> MemoReadPrefix(Field field, std::size_t maxBytes);
    // Replaces the memo with bytes. The new content is held in memory and written once, to fresh blocks, when the
    // record is written back; the old blocks become dead space until MemoCompress.
    Status MemoAssign(Field field, std::string_view bytes);
    // Appends bytes to the memo, keeping the old content. Gathered in memory like MemoAssign: a memo built from
    // many pieces is written once, when the record is written back.
    Status MemoAppend(Field field, std::string_view bytes);

    struct Impl;

private:
    explicit Table(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// --- date keys -------------------------------------------------------------------------------------------------
// FoxPro indexes a date field by the Julian day number as an 8-byte sortable double (big-endian IEEE 754, sign bit
// flipped for positive values). DateKey turns "YYYYMMDD" (years 0001..9999, a real calendar day, proleptic
// Gregorian) into those 8 bytes; blanks or "00000000" give the empty date's key (0.0), which sorts first.
// nullopt for any other text. Seek on a date tag applies it to its argument.
std::optional<std::string> DateKey(std::string_view yyyymmdd);
// The inverse: "YYYYMMDD", or 8 blanks for the empty date; nullopt for 8 bytes that are no date key.
std::optional<std::string> DateFromKey(std::string_view key8);
// Julian day number of a calendar day (1 January 4713 BC = 0); 0 for an invalid day.
std::int64_t JulianDay(int year, int month, int day);

} // namespace xbase
