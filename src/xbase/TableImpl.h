#pragma once

// The table's state behind Table, shared by its source files: TableOpen.cpp (creating, opening, structure),
// Table.cpp (records and memos), TableMoves.cpp (moves in record and index order), TableCheck.cpp (the check and
// the repairs at open) and TableRewrite.cpp (Pack and MemoCompress).

#include "xbase/Bytes.h"
#include "xbase/Cdx.h"
#include "xbase/Dbf.h"
#include "xbase/File.h"
#include "xbase/Fpt.h"
#include "xbase/Table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xbase {

inline constexpr const char* kNewSuffix = ".new~";   // a file being rebuilt beside the one it replaces
inline constexpr const char* kSwapSuffix = ".swap~"; // the list of finished rebuilds still to rename into place
inline constexpr std::size_t kLeafPagesPerTag = 64;
inline constexpr std::size_t kCopyChunk = 1 << 16;
// The start of an index read at once when its tags are loaded: the directory's header and leaf and the headers
// of the first tags.
inline constexpr std::uint32_t kIndexHeadBytes = 4096;

std::string Upper(std::string_view s);
std::string Trim(std::string_view s);
std::string WithoutSpaces(std::string_view s);
bool ValidName(std::string_view name);
// FOR expressions the engine evaluates: none, or "not deleted".
bool ParseFilter(std::string_view text, bool& notDeleted);

enum class KeyKind
{
    Character,
    Date,
    Dtos
};

struct TagState
{
    std::string name;
    std::string expression;
    std::string filter;
    int field = -1;
    KeyKind kind = KeyKind::Character;
    bool notDeleted = false;
    bool usable = false;
    std::uint32_t headerOffset = 0;
    int keyLength = 0;
    char trail = ' ';
    std::unique_ptr<cdx::Tree> tree;
};

struct Table::Impl
{
    std::string base;
    std::string dbfPath, fptPath, cdxPath;
    bool readOnly = true;
    File dbf;
    dbf::Header hdr;
    std::optional<fpt::MemoFile> fpt;
    std::unique_ptr<cdx::PageFile> cdx;
    std::vector<TagState> tags;
    int selected = -1;

    std::uint32_t recno = 0; // 0: no current record
    std::string rec;         // the record buffer (or the started append)
    std::string diskRec;     // the current record as stored
    std::string scratch;     // a record being read, its buffer kept for the next move
    bool changed = false;
    bool appending = false;
    std::vector<std::optional<std::string>> memos; // pending memo content per field
    Table::MemoTally memoTally;                    // what the writes did to the memo file's space
    cdx::Tree::Cursor cursor;
    bool cursorValid = false;
    bool modified = false;
    bool closed = false;

    // A write's memo blocks, counted into memoTally once the write has landed whole; a write that stops after
    // writing some leaves the tally inexact.
    struct PendingTally
    {
        Table::MemoTally& total;
        Table::MemoTally pending;
        bool landed = false;
        ~PendingTally()
        {
            if (landed) {
                total.written += pending.written;
                total.released += pending.released;
            } else if (pending.written > 0 || pending.released > 0) {
                total.exact = false;
            }
        }
    };

    // --- loading ---
    Status LoadHeader();
    // The memo file and the index: those found when given, else searched for beside the DBF.
    Status OpenCompanions(bool& rebuildIndex, const TableFiles* found);
    Status LoadTags();
    // OpenOptions::freshIndex: a new index of these tags built from the records in place of the old one.
    std::vector<TagSpec> freshTags;
    std::string oldIndexKeptAs;
    Status ReplaceIndex(const std::string& oldIndex);
    // Builds the index of every record under a temporary name beside cdxPath and puts it in place (the file there
    // moved to keptAs first, when given), then reads its tags.
    Status WriteIndexInPlace(const std::string& keptAs);
    Status CheckTrailingRecords(bool& rebuild);
    bool WholeTrailingRecord(std::string_view r) const;
    OpenRepairs repairs;
    // A read-only open of a table whose append was interrupted: the index may hold keys of the records past the
    // count, and moves pass over them.
    bool beyondCount = false;
    bool Beyond() const { return beyondCount && cdx::Tree::CurrentRec(cursor) > hdr.count; }
    Status PassBeyondCount(TagState& tag, bool forward, bool& found);

    // --- records ---
    Status ReadRecord(std::uint32_t n, std::string& out) const;
    Status Land(std::uint32_t n);
    Status LandFromCursor(const TagState& tag);
    Result<bool> GoToEnd(Edge edge);
    // Skip's steps: in record order; in the selected tag's order, where the walk starts (a result when the move
    // ends there, else the steps still to take) and the walk itself.
    Result<SkipResult> SkipInRecordOrder(long n);
    Result<std::optional<SkipResult>> StartTagSkip(TagState& tag, long n, long& steps);
    Result<SkipResult> StepInTag(TagState& tag, long steps);
    SkipResult ToEof();
    Result<SkipResult> ToBof();
    // Writes are allowed and there is a current record to change.
    Status NeedWritableRecord() const;
    // Delete and Recall: the current record's deleted flag, a change only when it differs.
    Status SetDeletedFlag(char flag);
    // The index of a field of the current record (a memo field when memo is set), or why there is none.
    Result<std::size_t> RecordField(int index, bool memo) const;
    Status Settle();
    Status WriteBack();
    // The pending memos to fresh blocks; stored is the record as it was (nullptr for a new one), for the tally.
    Status WriteMemos(bool& wrote, const std::string* stored, Table::MemoTally& tally);
    std::uint32_t MemoBlock(const dbf::Field& f, std::string_view record) const;
    void SetMemoBlock(const dbf::Field& f, std::uint32_t block);

    // --- keys ---
    std::string KeyOf(const TagState& tag, std::string_view record) const;
    bool Passes(const TagState& tag, std::string_view record) const
    {
        return !tag.notDeleted || record.empty() || record[0] != dbf::kDeleted;
    }
    // A date that is no date is no key: such a record stays out of the tag (Check names it).
    bool HasKey(const TagState& tag, std::string_view record) const;
    bool Indexed(const TagState& tag, std::string_view record) const
    {
        return Passes(tag, record) && HasKey(tag, record);
    }
    Status PlaceCursor(bool& exact, bool& found);
    Status BuildIndex(cdx::PageFile& out, std::uint32_t count, File& records, const dbf::Header& h);

    // --- whole-file rewrites ---
    Status Commit(const std::vector<std::pair<std::string, std::string>>& moves);
    Status Reload();
    // Closes the handle after a rewrite that stopped between its renames; returns s.
    Status Abandon(Status s)
    {
        tags.clear();
        cdx.reset();
        fpt.reset();
        dbf.Close();
        closed = true;
        recno = 0;
        return s;
    }

    Status NeedWritable() const
    {
        if (closed)
            return Status::InvalidArgument(dbfPath + ": table is closed");
        if (readOnly)
            return Status::ReadOnly(dbfPath + ": opened read-only");
        return Status::Ok();
    }
    bool HasRecord() const { return appending || recno != 0; }
};

// Reads records 1..count of `records` (laid out as h says) kCopyChunk bytes at a time and calls
// visit(first, n, chunk) for each run of n records from record first; stops at the first failure.
template <class Visit>
Status ForEachRecordChunk(const File& records, const dbf::Header& h, std::uint32_t count, Visit&& visit)
{
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kCopyChunk / h.recordLength));
    std::string buf;
    for (std::uint32_t first = 1; first <= count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, count - first + 1);
        buf.resize(static_cast<std::size_t>(n) * h.recordLength);
        if (Status s = records.ReadExact(h.RecordOffset(first), buf.data(), buf.size()); !s)
            return s;
        if (Status s = visit(first, n, std::string_view(buf)); !s)
            return s;
    }
    return Status::Ok();
}

// The same, a record at a time: visit(recno, record).
template <class Visit>
Status ForEachRecord(const File& records, const dbf::Header& h, std::uint32_t count, Visit&& visit)
{
    return ForEachRecordChunk(
        records, h, count, [&](std::uint32_t first, std::uint32_t n, std::string_view chunk) -> Status {
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::string_view r = chunk.substr(static_cast<std::size_t>(i) * h.recordLength, h.recordLength);
                if (Status s = visit(first + i, r); !s)
                    return s;
            }
            return Status::Ok();
        });
}

// Finishes the renames of a rewrite whose new files were complete (the swap list exists); see Impl::Commit. base
// names the table as opened (its files may be links to files elsewhere).
Status RollForward(const std::string& dbfPath, const std::string& base);

} // namespace xbase
