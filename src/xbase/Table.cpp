#include "xbase/Table.h"

#include "xbase/Bytes.h"
#include "xbase/Cdx.h"
#include "xbase/Dbf.h"
#include "xbase/File.h"
#include "xbase/FileNames.h"
#include "xbase/Fpt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace xbase {

using namespace xbase::bytes;

namespace {

constexpr const char* kNewSuffix = ".new~";   // a file being rebuilt beside the one it replaces
constexpr const char* kSwapSuffix = ".swap~"; // the list of finished rebuilds still to rename into place
constexpr std::size_t kLeafPagesPerTag = 64;
constexpr std::size_t kCopyChunk = 1 << 16;

std::string Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string Trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string WithoutSpaces(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

bool ValidName(std::string_view name)
{
    if (name.empty() || name.size() > 10)
        return false;
    const char first = name[0];
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// FOR expressions the engine evaluates: none, or "not deleted".
bool ParseFilter(std::string_view text, bool& notDeleted)
{
    const std::string f = Upper(WithoutSpaces(text));
    if (f.empty()) {
        notDeleted = false;
        return true;
    }
    if (f == ".NOT.DELETED()" || f == "!DELETED()" || f == "NOTDELETED()") {
        notDeleted = true;
        return true;
    }
    return false;
}

Status Err(StatusCode code, std::string message)
{
    return Status::Error(code, std::move(message));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------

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
    cdx::Tree::Cursor cursor;
    bool cursorValid = false;
    bool modified = false;
    bool closed = false;

    // --- loading ---
    Status LoadHeader();
    Status OpenCompanions(bool& rebuildIndex);
    Status LoadTags();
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
    Result<bool> GoToEnd(bool first);
    // Writes are allowed and there is a current record to change.
    Status NeedWritableRecord() const;
    // Delete and Recall: the current record's deleted flag, a change only when it differs.
    Status SetDeletedFlag(char flag);
    // The index of a field of the current record (a memo field when memo is set), or why there is none.
    Result<std::size_t> RecordField(int index, bool memo) const;
    Status Settle();
    Status WriteBack();
    Status WriteMemos(bool& wrote);
    std::uint32_t MemoBlock(const dbf::Field& f, std::string_view record) const;
    void SetMemoBlock(const dbf::Field& f, std::uint32_t block);

    // --- keys ---
    std::string KeyOf(const TagState& tag, std::string_view record) const;
    bool Passes(const TagState& tag, std::string_view record) const
    {
        return !tag.notDeleted || record.empty() || record[0] != dbf::kDeleted;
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
            return Err(StatusCode::InvalidArgument, dbfPath + ": table is closed");
        if (readOnly)
            return Err(StatusCode::ReadOnly, dbfPath + ": opened read-only");
        return Status::Ok();
    }
    bool HasRecord() const { return appending || recno != 0; }
};

// --- helpers over the record -----------------------------------------------------------------------------------

std::uint32_t Table::Impl::MemoBlock(const dbf::Field& f, std::string_view record) const
{
    const char* p = record.data() + f.offset;
    if (f.width == 4) // Visual FoxPro: binary block number
        return DecodeLE32(U(p));
    std::uint64_t v = 0;
    for (int i = 0; i < f.width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            if (v > 0xFFFFFFFFULL)
                return 0xFFFFFFFFu; // surely outside the memo file
        }
    }
    return static_cast<std::uint32_t>(v);
}

void Table::Impl::SetMemoBlock(const dbf::Field& f, std::uint32_t block)
{
    char* p = rec.data() + f.offset;
    if (f.width == 4) {
        EncodeLE32(U(p), block);
        return;
    }
    std::memset(p, ' ', static_cast<std::size_t>(f.width));
    if (block == 0)
        return;
    const std::string digits = std::to_string(block);
    const std::size_t n = std::min(digits.size(), static_cast<std::size_t>(f.width));
    std::memcpy(p + f.width - static_cast<int>(n), digits.data() + digits.size() - n, n);
}

std::string Table::Impl::KeyOf(const TagState& tag, std::string_view record) const
{
    const dbf::Field& f = hdr.fields[static_cast<std::size_t>(tag.field)];
    const std::string_view text = record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
    if (tag.kind == KeyKind::Date) {
        std::optional<std::string> k = DateKey(text);
        return k ? *k : *DateKey("        "); // a date field holding no date indexes as the empty date
    }
    return std::string(text);
}

Status Table::Impl::ReadRecord(std::uint32_t n, std::string& out) const
{
    out.resize(hdr.recordLength);
    return dbf.ReadNear(hdr.RecordOffset(n), out.data(), out.size());
}

Status Table::Impl::Land(std::uint32_t n)
{
    std::string r;
    if (Status s = ReadRecord(n, r); !s)
        return s;
    rec = r;
    diskRec = std::move(r);
    recno = n;
    changed = false;
    for (auto& m : memos)
        m.reset();
    return Status::Ok();
}

// Makes the record of the cursor's entry current, checking that the entry agrees with the record.
Status Table::Impl::LandFromCursor(const TagState& tag)
{
    const std::uint32_t n = cdx::Tree::CurrentRec(cursor);
    if (n == 0 || n > hdr.count)
        return Err(StatusCode::IndexOutOfDate, cdxPath + ": tag " + tag.name + " points to record " +
                                                   std::to_string(n) + " of " + std::to_string(hdr.count));
    std::string& r = scratch;
    if (Status s = ReadRecord(n, r); !s)
        return s;
    if (!Passes(tag, r) || KeyOf(tag, r) != cdx::Tree::CurrentKey(cursor))
        return Err(StatusCode::IndexOutOfDate,
                   cdxPath + ": tag " + tag.name + " disagrees with record " + std::to_string(n));
    rec.assign(r);
    diskRec.swap(r);
    recno = n;
    changed = false;
    for (auto& m : memos)
        m.reset();
    cursorValid = true;
    return Status::Ok();
}

// Positions the cursor of the selected tag at the current record: exact when its entry is there, otherwise at
// the first entry after where it would be (found false when there is none).
Status Table::Impl::PlaceCursor(bool& exact, bool& found)
{
    TagState& tag = tags[static_cast<std::size_t>(selected)];
    if (cursorValid) {
        exact = found = true;
        return Status::Ok();
    }
    const std::string key = KeyOf(tag, diskRec);
    if (Status s = tag.tree->SeekGE(key, recno, cursor, found); !s)
        return s;
    exact = found && cdx::Tree::CurrentRec(cursor) == recno && cdx::Tree::CurrentKey(cursor) == key;
    cursorValid = exact;
    return Status::Ok();
}

// --- writing a record back -------------------------------------------------------------------------------------

Status Table::Impl::WriteMemos(bool& wrote)
{
    wrote = false;
    for (std::size_t i = 0; i < hdr.fields.size(); ++i) {
        if (!memos[i])
            continue;
        const dbf::Field& f = hdr.fields[i];
        if (!fpt)
            return Err(StatusCode::Corrupt, dbfPath + ": memo field without a memo file");
        Result<std::uint32_t> block = fpt->Write(*memos[i]);
        if (!block)
            return block.status();
        SetMemoBlock(f, *block);
        wrote = wrote || *block != 0;
    }
    return Status::Ok();
}

Status Table::Impl::PassBeyondCount(TagState& tag, bool forward, bool& found)
{
    while (found && Beyond()) {
        bool moved = false;
        if (Status s = forward ? tag.tree->Next(cursor, moved) : tag.tree->Prev(cursor, moved); !s)
            return s;
        found = moved;
    }
    return Status::Ok();
}

// Memo blocks, then the record, then its index keys.
Status Table::Impl::WriteBack()
{
    if (!changed || recno == 0 || appending)
        return Status::Ok();
    if (Status s = NeedWritable(); !s)
        return s;
    bool wroteMemo = false;
    if (Status s = WriteMemos(wroteMemo); !s)
        return s;
    // The record points to the new memo only once it is durable: the old one stays whole until then.
    if (wroteMemo)
        if (Status s = fpt->file().Sync(); !s)
            return s;
    if (Status s = dbf.Write(hdr.RecordOffset(recno), rec.data(), rec.size()); !s)
        return s;
    modified = true;

    // The keys: out with the old one, in with the new one, for each tag where they differ.
    struct Change
    {
        TagState* tag;
        std::string oldKey, newKey;
        bool removedOld = false, insertedNew = false;
    };
    std::vector<Change> changes;
    Status failed;
    for (TagState& tag : tags) {
        if (!tag.usable)
            continue;
        const bool oldIn = Passes(tag, diskRec), newIn = Passes(tag, rec);
        Change c{&tag, KeyOf(tag, diskRec), KeyOf(tag, rec)};
        if (oldIn == newIn && (!oldIn || c.oldKey == c.newKey))
            continue;
        cursorValid = false;
        if (oldIn) {
            failed = tag.tree->Remove(c.oldKey, recno);
            c.removedOld = failed.ok();
        }
        if (failed.ok() && newIn) {
            failed = tag.tree->Insert(c.newKey, recno);
            c.insertedNew = failed.ok();
        }
        changes.push_back(std::move(c));
        if (!failed.ok())
            break;
    }
    if (!failed.ok()) {
        // Undo what can be undone, so that the stored record and its keys agree again; the change stays in the
        // record buffer.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (it->insertedNew)
                (void)it->tag->tree->Remove(it->newKey, recno);
            if (it->removedOld)
                (void)it->tag->tree->Insert(it->oldKey, recno);
            it->tag->tree->DropCache();
        }
        (void)dbf.Write(hdr.RecordOffset(recno), diskRec.data(), diskRec.size());
        return failed;
    }
    diskRec = rec;
    changed = false;
    for (auto& m : memos)
        m.reset();
    return Status::Ok();
}

Status Table::Impl::Settle()
{
    if (appending) {
        appending = false;
        if (recno != 0) {
            if (Status s = Land(recno); !s) {
                recno = 0;
                return s;
            }
        }
        return Status::Ok();
    }
    return WriteBack();
}

// --- opening ---------------------------------------------------------------------------------------------------

Status Table::Impl::LoadHeader()
{
    if (Status s = dbf::ReadHeader(dbf, hdr); !s)
        return s;
    memos.assign(hdr.fields.size(), std::nullopt);
    return Status::Ok();
}

// A record past the record count that an append wrote whole: a valid flag, dates that are dates, memo pointers
// of digits and blanks whose memos lie inside the memo file.
bool Table::Impl::WholeTrailingRecord(std::string_view r) const
{
    if (r.empty() || (r[0] != ' ' && r[0] != dbf::kDeleted))
        return false;
    for (const dbf::Field& f : hdr.fields) {
        const std::string_view text = r.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
        if (f.type == 'D' && !DateKey(text))
            return false;
        if (f.type == 'M' || f.type == 'G' || f.type == 'P') {
            if (f.width != 4 && text.find_first_not_of("0123456789 ") != std::string_view::npos)
                return false;
            const std::uint32_t block = MemoBlock(f, r);
            if (block == 0)
                continue;
            if (!fpt || !fpt->Length(block).ok())
                return false;
        }
    }
    return true;
}

// A DBF longer than its record count says ends with records of an interrupted append (written before the
// count); their keys may be in the index. A read-only open reads the table as the count says; a read-write one
// takes in the whole records, cuts off what follows the first incomplete one, and has the index rebuilt.
Status Table::Impl::CheckTrailingRecords(bool& rebuild)
{
    const std::uint64_t end = hdr.headerLength + static_cast<std::uint64_t>(hdr.count) * hdr.recordLength;
    if (dbf.size() <= end + 1)
        return Status::Ok();
    // Our appends overwrite the end-of-file mark with the new record; bytes after an intact mark are only padding.
    unsigned char mark = 0;
    if (Status s = dbf.ReadExact(end, &mark, 1); !s)
        return s;
    if (mark == dbf::kEndOfFile)
        return Status::Ok();
    if (readOnly) {
        beyondCount = true;
        return Status::Ok();
    }
    std::uint32_t count = hdr.count;
    std::string r;
    while (dbf.size() >= hdr.headerLength + (static_cast<std::uint64_t>(count) + 1) * hdr.recordLength &&
           count < 0xFFFFFFFEu) {
        if (Status s = ReadRecord(count + 1, r); !s)
            return s;
        if (!WholeTrailingRecord(r))
            break;
        ++count;
    }
    const std::uint64_t newEnd = hdr.headerLength + static_cast<std::uint64_t>(count) * hdr.recordLength;
    const std::uint64_t past = dbf.size() > newEnd ? dbf.size() - newEnd : 0;
    repairs.recordsTakenIn = count - hdr.count;
    repairs.recordsCutOff = static_cast<std::uint32_t>((past + hdr.recordLength - 2) / hdr.recordLength);
    hdr.count = count;
    // The count first (the records it takes in are whole), then the cut.
    unsigned char b[7];
    dbf::EncodeDateAndCount(hdr, b);
    if (Status s = dbf.Write(1, b, sizeof b); !s)
        return s;
    if (Status s = dbf.Truncate(newEnd); !s)
        return s;
    const unsigned char eof = dbf::kEndOfFile;
    if (Status s = dbf.Write(newEnd, &eof, 1); !s)
        return s;
    if (Status s = dbf.Sync(); !s)
        return s;
    rebuild = true;
    return Status::Ok();
}

Status Table::Impl::LoadTags()
{
    tags.clear();
    if (!cdx)
        return Status::Ok();
    const std::string& path = cdx->path();
    unsigned char head[cdx::kHeaderSize];
    if (cdx->file().size() < cdx::kHeaderSize)
        return Err(StatusCode::Corrupt, path + ": truncated index header");
    if (Status s = cdx->Read(0, head, cdx::kHeaderSize); !s)
        return s;
    cdx::TagHeader dir;
    if (Status s = cdx::DecodeTagHeader(head, dir, path + ": tag directory"); !s)
        return s;
    if (Status s = cdx->CheckRange(dir.root, cdx::kPageSize, "tag directory root"); !s)
        return s;
    cdx::Tree directory(cdx.get(), 0, dir.root, dir.keyLength, ' ', 8);
    cdx::Tree::Cursor c;
    bool more = false;
    if (Status s = directory.First(c, more); !s)
        return s;
    while (more) {
        TagState tag;
        tag.name = Upper(Trim(cdx::Tree::CurrentKey(c)));
        tag.headerOffset = cdx::Tree::CurrentRec(c);
        if (Status s = cdx->CheckRange(tag.headerOffset, cdx::kHeaderSize, "tag header"); !s)
            return s;
        if (tags.size() >= 512)
            return Err(StatusCode::Corrupt, path + ": too many tags");
        unsigned char th[cdx::kHeaderSize];
        if (Status s = cdx->Read(tag.headerOffset, th, cdx::kHeaderSize); !s)
            return s;
        cdx::TagHeader h;
        if (Status s = cdx::DecodeTagHeader(th, h, path + ": tag " + tag.name); !s)
            return s;
        if (Status s = cdx->CheckRange(h.root, cdx::kPageSize, "tag root"); !s)
            return s;
        tag.expression = Upper(Trim(h.expression));
        tag.filter = Upper(Trim(h.filter));
        tag.keyLength = h.keyLength;

        // The expressions the engine evaluates: a field name, or DTOS() of a date field.
        std::string expr = WithoutSpaces(tag.expression);
        bool dtos = false;
        if (expr.size() > 6 && expr.compare(0, 5, "DTOS(") == 0 && expr.back() == ')') {
            expr = expr.substr(5, expr.size() - 6);
            dtos = true;
        }
        const std::size_t arrow = expr.rfind("->"); // an alias prefix
        if (arrow != std::string::npos)
            expr = expr.substr(arrow + 2);
        for (std::size_t i = 0; i < hdr.fields.size(); ++i)
            if (hdr.fields[i].name == expr)
                tag.field = static_cast<int>(i);
        bool filterOk = ParseFilter(tag.filter, tag.notDeleted);
        if (tag.field >= 0 && filterOk && !h.descending && !(h.options & cdx::kOptUnique)) {
            const dbf::Field& f = hdr.fields[static_cast<std::size_t>(tag.field)];
            if (dtos && f.type == 'D' && h.keyLength == 8) {
                tag.kind = KeyKind::Dtos;
                tag.usable = true;
            } else if (!dtos && f.type == 'D' && h.keyLength == 8) {
                tag.kind = KeyKind::Date;
                tag.trail = '\0';
                tag.usable = true;
            } else if (!dtos && f.type == 'C' && h.keyLength == f.width) {
                tag.kind = KeyKind::Character;
                tag.usable = true;
            }
        }
        if (tag.kind == KeyKind::Date)
            tag.trail = '\0';
        tag.tree =
            std::make_unique<cdx::Tree>(cdx.get(), tag.headerOffset, h.root, h.keyLength, tag.trail, kLeafPagesPerTag);
        tags.push_back(std::move(tag));
        if (Status s = directory.Next(c, more); !s)
            return s;
    }
    return Status::Ok();
}

// Writes a fresh CDX into out (an empty file) with every tag's keys taken from the records of `records`.
Status Table::Impl::BuildIndex(cdx::PageFile& out, std::uint32_t count, File& records, const dbf::Header& h)
{
    std::vector<std::vector<cdx::Tree::BuildEntry>> entries(tags.size());
    std::string buf;
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kCopyChunk / h.recordLength));
    for (std::uint32_t first = 1; first <= count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, count - first + 1);
        buf.resize(static_cast<std::size_t>(n) * h.recordLength);
        if (Status s = records.ReadExact(h.RecordOffset(first), buf.data(), buf.size()); !s)
            return s;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string_view r(buf.data() + static_cast<std::size_t>(i) * h.recordLength, h.recordLength);
            for (std::size_t t = 0; t < tags.size(); ++t)
                if (Passes(tags[t], r))
                    entries[t].push_back({KeyOf(tags[t], r), first + i});
        }
    }
    // Directory header, then the directory's one leaf, then each tag's header and tree.
    const std::uint32_t dirHeader = out.Allocate(cdx::kHeaderSize);
    std::vector<cdx::Tree::BuildEntry> directory;
    const bool dirInOneLeaf = tags.size() <= 30;
    const std::uint32_t dirLeaf = dirInOneLeaf ? out.Allocate(cdx::kPageSize) : 0;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        std::sort(entries[t].begin(), entries[t].end(),
                  [](const auto& a, const auto& b) { return cdx::Compare(a.key, a.rec, b.key, b.rec) < 0; });
        TagState& tag = tags[t];
        tag.headerOffset = out.Allocate(cdx::kHeaderSize);
        Result<std::uint32_t> root = cdx::Tree::Build(out, entries[t], tag.keyLength, tag.trail);
        if (!root)
            return root.status();
        cdx::TagHeader th;
        th.root = *root;
        th.keyLength = tag.keyLength;
        th.options = cdx::kOptCompact | cdx::kOptCompound | (tag.filter.empty() ? 0 : cdx::kOptFor);
        th.expression = tag.expression;
        th.filter = tag.filter;
        unsigned char b[cdx::kHeaderSize];
        cdx::EncodeTagHeader(th, b);
        if (Status s = out.Write(tag.headerOffset, b, sizeof b); !s)
            return s;
        std::string name = tag.name;
        name.resize(10, ' ');
        directory.push_back({name, tag.headerOffset});
        entries[t].clear();
        entries[t].shrink_to_fit();
    }
    std::sort(directory.begin(), directory.end(),
              [](const auto& a, const auto& b) { return cdx::Compare(a.key, a.rec, b.key, b.rec) < 0; });
    std::uint32_t dirRoot = dirLeaf;
    if (dirInOneLeaf) {
        cdx::Node leaf;
        leaf.offset = dirLeaf;
        leaf.attr = cdx::kAttrRoot | cdx::kAttrLeaf;
        leaf.keyLength = 10;
        for (const auto& e : directory)
            leaf.Insert(leaf.count(), e.key, e.rec);
        unsigned char page[cdx::kPageSize];
        if (!cdx::EncodeLeaf(leaf, ' ', page))
            return Err(StatusCode::InvalidArgument, "tag directory does not fit one node");
        if (Status s = out.Write(dirLeaf, page, sizeof page); !s)
            return s;
    } else {
        Result<std::uint32_t> root = cdx::Tree::Build(out, directory, 10, ' ');
        if (!root)
            return root.status();
        dirRoot = *root;
    }
    cdx::TagHeader dh;
    dh.root = dirRoot;
    dh.keyLength = 10;
    dh.options = cdx::kOptCompact | cdx::kOptCompound | cdx::kOptStructure;
    unsigned char b[cdx::kHeaderSize];
    cdx::EncodeTagHeader(dh, b);
    return out.Write(dirHeader, b, sizeof b);
}

Status Table::Impl::OpenCompanions(bool& rebuildIndex)
{
    if (hdr.hasMemo()) {
        std::optional<std::string> p = FindWithExtension(base, ".fpt");
        if (!p)
            return Err(StatusCode::NotFound, base + ": memo file (.fpt) not found");
        fptPath = ResolvedPath(*p);
        Result<fpt::MemoFile> m = fpt::MemoFile::Open(fptPath, !readOnly);
        if (!m)
            return m.status();
        fpt = std::move(*m);
    }
    if (hdr.flags & dbf::kFlagStructuralCdx) {
        if (Status s = CheckTrailingRecords(rebuildIndex); !s)
            return s;
        std::optional<std::string> p = FindWithExtension(base, ".cdx");
        if (!p)
            return Err(StatusCode::NotFound, base + ": structural index (.cdx) not found");
        cdxPath = ResolvedPath(*p);
        Result<File> f = File::Open(cdxPath, !readOnly);
        if (!f)
            return f.status();
        cdx = std::make_unique<cdx::PageFile>(std::move(*f));
        if (Status s = LoadTags(); !s)
            return s;
        for (const TagState& t : tags)
            if (!t.usable && !readOnly)
                return Err(StatusCode::Unsupported, cdxPath + ": tag " + t.name + " (" + t.expression +
                                                        ") cannot be kept up to date by this engine");
        if (rebuildIndex) {
            const std::string temp = cdxPath + kNewSuffix;
            if (Status s = RemoveFile(temp); !s)
                return s;
            Result<File> nf = File::Create(temp);
            if (!nf)
                return nf.status();
            cdx::PageFile out(std::move(*nf));
            if (Status s = BuildIndex(out, hdr.count, dbf, hdr); !s) {
                (void)RemoveFile(temp);
                return s;
            }
            if (Status s = out.file().Sync(); !s)
                return s;
            if (Status s = RenameFile(temp, cdxPath); !s)
                return s;
            (void)SyncFolderOf(cdxPath);
            cdx = std::make_unique<cdx::PageFile>(std::move(out.file()));
            if (Status s = LoadTags(); !s)
                return s;
            repairs.indexRebuilt = true;
        }
    }
    return Status::Ok();
}

// Finishes the renames of a rewrite whose new files were complete (the swap list exists); see Commit. base names
// the table as opened (its files may be links to files elsewhere).
static Status RollForward(const std::string& dbfPath, const std::string& base)
{
    const std::string list = dbfPath + kSwapSuffix;
    if (!FileExists(list))
        return Status::Ok();
    Result<File> f = File::Open(list, false);
    if (!f)
        return f.status();
    if (f->size() > 16384)
        return Err(StatusCode::Corrupt, list + ": too long");
    std::string text(static_cast<std::size_t>(f->size()), '\0');
    if (Status s = f->ReadExact(0, text.data(), text.size()); !s)
        return s;
    std::vector<std::string> files{dbfPath};
    for (const char* ext : {".fpt", ".cdx"})
        if (std::optional<std::string> found = FindWithExtension(base, ext))
            files.push_back(ResolvedPath(*found));
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            break;
        const std::string to = text.substr(at, nl - at);
        at = nl + 1;
        // Only the files of this table, each from the ".new~" file beside it.
        if (std::find(files.begin(), files.end(), to) == files.end())
            return Err(StatusCode::Corrupt, list + ": names a file outside the table");
        const std::string from = to + kNewSuffix;
        if (FileExists(from))
            if (Status s = RenameFile(from, to); !s)
                return s;
    }
    (void)SyncFolderOf(dbfPath);
    return RemoveFile(list);
}

// Renames finished rewrites into place: first the list of renames is made durable, so that an open after a
// crash in the middle completes them (RollForward); then the renames; then the list goes.
Status Table::Impl::Commit(const std::vector<std::pair<std::string, std::string>>& moves)
{
    const std::string list = dbfPath + kSwapSuffix;
    (void)RemoveFile(list);
    {
        Result<File> f = File::Create(list);
        if (!f)
            return f.status();
        std::string text;
        for (const auto& m : moves)
            text += m.second + "\n";
        if (Status s = f->Write(0, text.data(), text.size()); !s) {
            (void)RemoveFile(list);
            return s;
        }
        if (Status s = f->Sync(); !s) {
            (void)RemoveFile(list);
            return s;
        }
    }
    if (Status s = SyncFolderOf(list); !s)
        return s;
    for (const auto& m : moves)
        if (Status s = RenameFile(m.first, m.second); !s)
            return s;
    if (Status s = SyncFolderOf(list); !s)
        return s;
    return RemoveFile(list);
}

// After a rewrite: the header, the companions and the tags again, from the files now in place.
Status Table::Impl::Reload()
{
    const int keepSelected = selected;
    const std::string keepName = selected >= 0 ? tags[static_cast<std::size_t>(selected)].name : std::string();
    fpt.reset();
    cdx.reset();
    tags.clear();
    if (Status s = dbf.RefreshSize(); !s)
        return s;
    if (Status s = LoadHeader(); !s)
        return s;
    bool rebuild = false;
    if (Status s = OpenCompanions(rebuild); !s)
        return s;
    selected = -1;
    if (keepSelected >= 0)
        for (std::size_t i = 0; i < tags.size(); ++i)
            if (tags[i].name == keepName)
                selected = static_cast<int>(i);
    recno = 0;
    cursorValid = false;
    changed = appending = false;
    return Status::Ok();
}

// --- Table: creation and opening --------------------------------------------------------------------------------

Table::Table(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Table::~Table()
{
    (void)Close();
}

namespace {

struct Names
{
    std::string base, dbf, fpt, cdx;
};

Names NamesFor(const std::string& path)
{
    Names n;
    const std::string_view ext = ExtensionOf(path);
    std::string dbfExt = ".DBF", fptExt = ".FPT", cdxExt = ".CDX";
    if (EqualsIgnoreCase(ext, ".dbf")) {
        n.base = std::string(StripExtension(path));
        if (ext == ".dbf") {
            dbfExt = ".dbf";
            fptExt = ".fpt";
            cdxExt = ".cdx";
        } else {
            dbfExt = std::string(ext);
        }
    } else {
        n.base = path;
    }
    n.dbf = n.base + dbfExt;
    n.fpt = n.base + fptExt;
    n.cdx = n.base + cdxExt;
    return n;
}

} // namespace

Result<std::unique_ptr<Table>> Table::Create(const std::string& path, const std::vector<FieldSpec>& fields,
                                             const std::vector<TagSpec>& tags, Overwrite overwrite)
{
    // Check the definitions.
    if (fields.empty() || fields.size() > 255)
        return Err(StatusCode::InvalidArgument, "a table needs 1 to 255 fields");
    dbf::Header h;
    int recLen = 1;
    for (const FieldSpec& f : fields) {
        if (!ValidName(f.name))
            return Err(StatusCode::InvalidArgument, "invalid field name '" + f.name + "'");
        dbf::Field d;
        d.name = Upper(f.name);
        for (const dbf::Field& other : h.fields)
            if (other.name == d.name)
                return Err(StatusCode::InvalidArgument, "duplicate field name " + d.name);
        d.type = static_cast<char>(f.type);
        d.width = f.width;
        switch (f.type) {
        case FieldType::Character:
            if (f.width < 1 || f.width > 254)
                return Err(StatusCode::InvalidArgument, "field " + d.name + ": width must be 1..254");
            break;
        case FieldType::Date:
            if (f.width != 0 && f.width != 8)
                return Err(StatusCode::InvalidArgument, "field " + d.name + ": a date field is 8 wide");
            d.width = 8;
            break;
        case FieldType::Memo:
            if (f.width != 0 && f.width != 10)
                return Err(StatusCode::InvalidArgument, "field " + d.name + ": a memo field is 10 wide");
            d.width = 10;
            break;
        default:
            return Err(StatusCode::InvalidArgument, "field " + d.name + ": only C, D and M fields are created");
        }
        if (f.decimals != 0)
            return Err(StatusCode::InvalidArgument, "field " + d.name + ": decimals must be 0");
        recLen += d.width;
        h.fields.push_back(d);
    }
    if (recLen > 65535)
        return Err(StatusCode::InvalidArgument, "record too long");
    std::vector<TagState> tagStates;
    for (const TagSpec& t : tags) {
        if (!ValidName(t.name))
            return Err(StatusCode::InvalidArgument, "invalid tag name '" + t.name + "'");
        TagState s;
        s.name = Upper(t.name);
        for (const TagState& other : tagStates)
            if (other.name == s.name)
                return Err(StatusCode::InvalidArgument, "duplicate tag name " + s.name);
        s.expression = Upper(Trim(t.expression));
        s.filter = Upper(Trim(t.filter));
        if (!ParseFilter(s.filter, s.notDeleted))
            return Err(StatusCode::InvalidArgument, "tag " + s.name + ": unsupported FOR expression " + s.filter);
        for (std::size_t i = 0; i < h.fields.size(); ++i)
            if (h.fields[i].name == s.expression)
                s.field = static_cast<int>(i);
        if (s.field < 0)
            return Err(StatusCode::InvalidArgument, "tag " + s.name + ": expression must name a field");
        const dbf::Field& f = h.fields[static_cast<std::size_t>(s.field)];
        if (f.type == 'D') {
            s.kind = KeyKind::Date;
            s.keyLength = 8;
            s.trail = '\0';
        } else if (f.type == 'C') {
            s.kind = KeyKind::Character;
            s.keyLength = f.width;
            if (f.width > cdx::kMaxKeyLength)
                return Err(StatusCode::InvalidArgument, "tag " + s.name + ": key longer than 240");
        } else {
            return Err(StatusCode::InvalidArgument, "tag " + s.name + ": only C and D fields are indexed");
        }
        s.usable = true;
        tagStates.push_back(std::move(s));
    }
    if (tagStates.size() > 30)
        return Err(StatusCode::InvalidArgument, "at most 30 tags");

    const Names names = NamesFor(path);
    const bool hasMemo = h.hasMemo();
    const bool hasTags = !tagStates.empty();
    // Overwrite protection, and what a replacement removes.
    std::vector<std::string> existing;
    for (const std::string& p : {names.dbf, names.fpt, names.cdx})
        if (std::optional<std::string> found = FindExistingFile(p))
            existing.push_back(*found);
    if (!existing.empty()) {
        if (overwrite == Overwrite::Refuse)
            return Err(StatusCode::AlreadyExists, existing.front() + ": exists");
        if (std::optional<std::string> old = FindExistingFile(names.dbf)) {
            Result<File> f = File::Open(*old, true);
            if (f)
                if (Status s = f->Lock(true); !s)
                    return s;
        }
        for (const std::string& p : existing)
            if (Status s = RemoveFile(p); !s)
                return s;
    }

    auto impl = std::make_unique<Impl>();
    impl->base = names.base;
    impl->dbfPath = names.dbf;
    impl->readOnly = false;
    Result<File> dbfFile = File::Create(names.dbf);
    if (!dbfFile)
        return dbfFile.status();
    impl->dbf = std::move(*dbfFile);
    bool createdFpt = false, createdCdx = false;
    auto fail = [&](Status s) -> Result<std::unique_ptr<Table>> {
        impl->dbf.Close();
        impl->fpt.reset();
        impl->cdx.reset();
        (void)RemoveFile(names.dbf);
        // Only the files this call created: the others did not exist.
        if (hasMemo && createdFpt)
            (void)RemoveFile(names.fpt);
        if (hasTags && createdCdx)
            (void)RemoveFile(names.cdx);
        return s;
    };
    if (Status s = impl->dbf.Lock(true); !s)
        return fail(s);

    if (hasMemo) {
        Result<File> f = File::Create(names.fpt);
        if (!f)
            return fail(f.status());
        createdFpt = true;
        Result<fpt::MemoFile> m = fpt::MemoFile::Create(std::move(*f));
        if (!m)
            return fail(m.status());
        impl->fpt = std::move(*m);
        impl->fptPath = names.fpt;
    }
    h.version = hasMemo ? dbf::kVersionFoxPro : dbf::kVersionNoMemo;
    h.flags = tagStates.empty() ? 0 : dbf::kFlagStructuralCdx;
    h.codePage = dbf::kCodePageWindows1252;
    dbf::Today(h.year, h.month, h.day);
    const std::string header = dbf::EncodeHeader(h);
    impl->hdr = h;
    impl->memos.assign(h.fields.size(), std::nullopt);
    if (!tagStates.empty()) {
        Result<File> f = File::Create(names.cdx);
        if (!f)
            return fail(f.status());
        createdCdx = true;
        cdx::PageFile pf(std::move(*f));
        impl->tags = std::move(tagStates);
        if (Status s = impl->BuildIndex(pf, 0, impl->dbf, h); !s)
            return fail(s);
        impl->cdx = std::make_unique<cdx::PageFile>(std::move(pf.file()));
        impl->cdxPath = names.cdx;
        if (Status s = impl->LoadTags(); !s)
            return fail(s);
    }
    // The DBF's header last: a table is there once it is.
    std::string bytes = header;
    bytes += static_cast<char>(dbf::kEndOfFile);
    if (Status s = impl->dbf.Write(0, bytes.data(), bytes.size()); !s)
        return fail(s);
    if (!impl->tags.empty())
        impl->selected = 0;
    return std::unique_ptr<Table>(new Table(std::move(impl)));
}

namespace {

// Takes the lock, waiting up to waitMs for another handle's conflicting one to go.
Status LockWaiting(File& file, bool exclusive, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        Status s = file.Lock(exclusive);
        if (s.ok() || s.code() != StatusCode::Locked || std::chrono::steady_clock::now() >= until)
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, Access access, OpenOptions options)
{
    const Names names = NamesFor(path);
    auto impl = std::make_unique<Impl>();
    impl->base = names.base;
    impl->readOnly = access == Access::ReadOnly;
    if (options.rebuildIndex && impl->readOnly)
        return Err(StatusCode::InvalidArgument, "rebuilding the index needs a read-write open");
    // The lock first: a rewrite left half-renamed by a crash is completed only by the one who holds the table,
    // and then the table is opened again (its files were replaced).
    for (int attempt = 0;; ++attempt) {
        std::optional<std::string> dbfPath = FindExistingFile(names.dbf);
        if (!dbfPath)
            return Err(StatusCode::NotFound, names.dbf + ": not found");
        dbfPath = ResolvedPath(*dbfPath);
        impl->dbfPath = *dbfPath;
        Result<File> f = File::Open(*dbfPath, !impl->readOnly);
        if (!f)
            return f.status();
        impl->dbf = std::move(*f);
        if (Status s = LockWaiting(impl->dbf, !impl->readOnly, options.lockWaitMilliseconds); !s)
            return s;
        if (!FileExists(*dbfPath + kSwapSuffix))
            break;
        if (attempt > 0)
            return Err(StatusCode::Corrupt, *dbfPath + kSwapSuffix + ": an interrupted rewrite cannot be completed");
        impl->dbf.Close();
        Result<File> w = File::Open(*dbfPath, true); // completing it needs the table to itself
        if (!w)
            return w.status();
        if (Status s = LockWaiting(*w, true, options.lockWaitMilliseconds); !s)
            return s;
        if (Status s = RollForward(*dbfPath, names.base); !s)
            return s;
    }
    if (!impl->readOnly) // leftovers of a rewrite that never finished
        for (const std::string& p : {impl->dbfPath, names.fpt, names.cdx})
            if (std::optional<std::string> found = FindExistingFile(p))
                (void)RemoveFile(*found + kNewSuffix);
    if (Status s = impl->LoadHeader(); !s)
        return s;
    bool rebuild = options.rebuildIndex;
    if (Status s = impl->OpenCompanions(rebuild); !s)
        return s;
    return std::unique_ptr<Table>(new Table(std::move(impl)));
}

Status Table::Close()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::Ok();
    Status result = t.Settle();
    if (t.modified && !t.readOnly) {
        dbf::Today(t.hdr.year, t.hdr.month, t.hdr.day);
        unsigned char b[7];
        dbf::EncodeDateAndCount(t.hdr, b);
        Status s = t.dbf.Write(1, b, 3); // the date only: the count is already there
        if (result)
            result = s;
    }
    t.tags.clear();
    t.cdx.reset();
    t.fpt.reset();
    t.dbf.Close();
    t.closed = true;
    t.recno = 0;
    return result;
}

// --- structure --------------------------------------------------------------------------------------------------

const OpenRepairs& Table::Repairs() const
{
    return m_impl->repairs;
}

const std::string& Table::DbfPath() const
{
    return m_impl->dbfPath;
}

std::optional<Field> Table::FieldByName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_impl->hdr.fields.size(); ++i)
        if (EqualsIgnoreCase(m_impl->hdr.fields[i].name, name))
            return Field(static_cast<int>(i));
    return std::nullopt;
}

std::optional<Tag> Table::TagByName(std::string_view name) const
{
    for (std::size_t i = 0; i < m_impl->tags.size(); ++i)
        if (EqualsIgnoreCase(m_impl->tags[i].name, name))
            return Tag(static_cast<int>(i));
    return std::nullopt;
}

int Table::FieldCount() const
{
    return static_cast<int>(m_impl->hdr.fields.size());
}

std::optional<Field> Table::FieldAt(int index) const
{
    if (index < 0 || index >= FieldCount())
        return std::nullopt;
    return Field(index);
}

FieldInfo Table::FieldInfoOf(Field field) const
{
    const dbf::Field& f = m_impl->hdr.fields.at(static_cast<std::size_t>(field.m_index));
    return {f.name, static_cast<FieldType>(f.type), f.width, f.decimals};
}

std::vector<TagInfo> Table::Tags() const
{
    std::vector<TagInfo> out;
    for (const TagState& t : m_impl->tags)
        out.push_back({t.name, t.expression, t.filter, t.usable});
    return out;
}

bool Table::ReadOnly() const
{
    return m_impl->readOnly;
}

// --- order and moves --------------------------------------------------------------------------------------------

Status Table::SelectTag(Tag tag)
{
    Impl& t = *m_impl;
    if (tag.m_index < 0 || static_cast<std::size_t>(tag.m_index) >= t.tags.size())
        return Err(StatusCode::InvalidArgument, "no such tag");
    if (!t.tags[static_cast<std::size_t>(tag.m_index)].usable)
        return Err(StatusCode::Unsupported, t.cdxPath + ": tag " + t.tags[static_cast<std::size_t>(tag.m_index)].name +
                                                " has an expression this engine cannot evaluate");
    if (Status s = t.Settle(); !s)
        return s;
    t.selected = tag.m_index;
    t.cursorValid = false;
    return Status::Ok();
}

void Table::SelectRecordOrder()
{
    (void)m_impl->Settle();
    m_impl->selected = -1;
    m_impl->cursorValid = false;
}

std::optional<Tag> Table::SelectedTag() const
{
    if (m_impl->selected < 0)
        return std::nullopt;
    return Tag(m_impl->selected);
}

Result<SeekResult> Table::Seek(std::string_view key)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (t.selected < 0)
        return Err(StatusCode::InvalidArgument, t.dbfPath + ": seek needs a selected tag");
    if (Status s = t.Settle(); !s)
        return s;
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    std::string probe;
    std::size_t compare = 0;
    if (tag.kind == KeyKind::Date) {
        std::optional<std::string> k = DateKey(key);
        if (!k)
            return Err(StatusCode::InvalidArgument, "'" + std::string(key) + "' is not a date YYYYMMDD");
        probe = *k;
        compare = 8;
    } else {
        compare = std::min(key.size(), static_cast<std::size_t>(tag.keyLength));
        probe.assign(key.substr(0, compare));
        probe.resize(static_cast<std::size_t>(tag.keyLength), '\0');
    }
    bool found = false;
    t.cursorValid = false;
    if (Status s = tag.tree->SeekGE(probe, 0, t.cursor, found); !s)
        return s;
    if (Status s = t.PassBeyondCount(tag, true, found); !s)
        return s;
    if (!found) {
        t.recno = 0;
        return SeekResult::Eof;
    }
    if (Status s = t.LandFromCursor(tag); !s) {
        t.recno = 0;
        t.cursorValid = false;
        return s;
    }
    const std::string_view k = cdx::Tree::CurrentKey(t.cursor);
    return k.substr(0, compare) == std::string_view(probe).substr(0, compare) ? SeekResult::Exact : SeekResult::After;
}

Result<bool> Table::Impl::GoToEnd(bool first)
{
    if (closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (Status s = Settle(); !s)
        return s;
    cursorValid = false;
    if (selected < 0) {
        if (hdr.count == 0) {
            recno = 0;
            return false;
        }
        if (Status s = Land(first ? 1 : hdr.count); !s)
            return s;
        return true;
    }
    TagState& tag = tags[static_cast<std::size_t>(selected)];
    bool found = false;
    if (Status s = first ? tag.tree->First(cursor, found) : tag.tree->Last(cursor, found); !s)
        return s;
    if (Status s = PassBeyondCount(tag, first, found); !s)
        return s;
    if (!found) {
        recno = 0;
        return false;
    }
    if (Status s = LandFromCursor(tag); !s) {
        recno = 0;
        cursorValid = false;
        return s;
    }
    return true;
}

Result<bool> Table::Top()
{
    return m_impl->GoToEnd(true);
}

Result<bool> Table::Bottom()
{
    return m_impl->GoToEnd(false);
}

Result<SkipResult> Table::Skip(long n)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    if (t.selected < 0) {
        const std::int64_t from = t.recno == 0 ? static_cast<std::int64_t>(t.hdr.count) + 1 : t.recno;
        if (t.recno == 0 && n >= 0)
            return SkipResult::Eof;
        const std::int64_t to = from + n;
        if (to > static_cast<std::int64_t>(t.hdr.count)) {
            t.recno = 0;
            return SkipResult::Eof;
        }
        if (to < 1) {
            if (t.hdr.count == 0) {
                t.recno = 0;
                return SkipResult::Bof;
            }
            if (Status s = t.Land(1); !s)
                return s;
            return SkipResult::Bof;
        }
        if (Status s = t.Land(static_cast<std::uint32_t>(to)); !s)
            return s;
        return SkipResult::Moved;
    }

    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    auto land = [&]() -> Status {
        Status s = t.LandFromCursor(tag);
        if (!s) {
            t.recno = 0;
            t.cursorValid = false;
        }
        return s;
    };
    auto toEof = [&]() {
        t.recno = 0;
        t.cursorValid = false;
        return SkipResult::Eof;
    };
    auto toBof = [&]() -> Result<SkipResult> {
        Result<bool> top = Top();
        if (!top)
            return top.status();
        return SkipResult::Bof;
    };
    long steps = n;
    if (t.recno == 0) {
        if (n >= 0)
            return SkipResult::Eof;
        bool found = false;
        if (Status s = tag.tree->Last(t.cursor, found); !s)
            return s;
        if (Status s = t.PassBeyondCount(tag, false, found); !s)
            return s;
        if (!found) {
            t.recno = 0;
            return SkipResult::Bof;
        }
        steps = n + 1;
    } else {
        bool exact = false, found = false;
        if (Status s = t.PlaceCursor(exact, found); !s)
            return s;
        if (n == 0) {
            if (Status s = t.Land(t.recno); !s)
                return s;
            t.cursorValid = exact;
            return SkipResult::Moved;
        }
        if (!exact) {
            // The current record has no entry in the tag (filtered out, or moved here by Go): the cursor stands
            // on its successor, which is one step forward.
            if (n > 0) {
                if (Status s = t.PassBeyondCount(tag, true, found); !s)
                    return s;
                if (!found)
                    return toEof();
                steps = n - 1;
            } else {
                bool moved = false;
                if (!found) {
                    if (Status s = tag.tree->Last(t.cursor, found); !s)
                        return s;
                    moved = found;
                } else if (Status s = tag.tree->Prev(t.cursor, moved); !s) {
                    return s;
                }
                if (Status s = t.PassBeyondCount(tag, false, moved); !s)
                    return s;
                if (!moved)
                    return toBof();
                steps = n + 1;
            }
        }
    }
    while (steps != 0) {
        bool moved = false;
        if (Status s = steps > 0 ? tag.tree->Next(t.cursor, moved) : tag.tree->Prev(t.cursor, moved); !s)
            return s;
        if (!moved) {
            if (steps > 0)
                return toEof();
            return toBof();
        }
        if (t.Beyond())
            continue; // not a record of this table as its count says
        steps += steps > 0 ? -1 : 1;
    }
    if (Status s = land(); !s)
        return s;
    return SkipResult::Moved;
}

Status Table::Go(std::uint32_t recno)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    if (recno < 1 || recno > t.hdr.count)
        return Err(StatusCode::InvalidArgument, t.dbfPath + ": no record " + std::to_string(recno));
    t.cursorValid = false;
    return t.Land(recno);
}

std::uint32_t Table::RecNo() const
{
    return m_impl->recno;
}
bool Table::Eof() const
{
    return m_impl->recno == 0;
}
std::uint32_t Table::RecordCount() const
{
    return m_impl->hdr.count;
}

Result<double> Table::RelativePosition()
{
    Impl& t = *m_impl;
    if (t.closed || t.recno == 0 || t.appending)
        return Err(StatusCode::NoRecord, t.dbfPath + ": no current record");
    if (Status s = t.Settle(); !s)
        return s;
    if (t.selected < 0)
        return t.hdr.count <= 1 ? 0.0 : static_cast<double>(t.recno - 1) / (t.hdr.count - 1);
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    bool exact = false, found = false;
    if (Status s = t.PlaceCursor(exact, found); !s)
        return s;
    if (!found)
        return 1.0;
    cdx::Tree::Cursor probe = t.cursor;
    bool moved = false;
    if (Status s = tag.tree->Prev(probe, moved); !s)
        return s;
    if (!moved)
        return 0.0;
    probe = t.cursor;
    if (Status s = tag.tree->Next(probe, moved); !s)
        return s;
    if (!moved && exact)
        return 1.0;
    return cdx::Tree::Position(t.cursor);
}

Result<bool> Table::SetRelativePosition(double fraction)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    if (t.selected < 0) {
        if (t.hdr.count == 0) {
            t.recno = 0;
            return false;
        }
        const auto n = static_cast<std::uint32_t>(1 + std::lround(f * (t.hdr.count - 1)));
        if (Status s = t.Land(n); !s)
            return s;
        return true;
    }
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    bool found = false;
    t.cursorValid = false;
    if (Status s = tag.tree->GoPosition(f, t.cursor, found); !s)
        return s;
    if (Status s = t.PassBeyondCount(tag, true, found); !s)
        return s;
    if (!found && t.beyondCount)
        if (Status s = tag.tree->Last(t.cursor, found); !s)
            return s;
    if (Status s = t.PassBeyondCount(tag, false, found); !s)
        return s;
    if (!found) {
        t.recno = 0;
        return false;
    }
    if (Status s = t.LandFromCursor(tag); !s) {
        t.recno = 0;
        t.cursorValid = false;
        return s;
    }
    return true;
}

// --- records ----------------------------------------------------------------------------------------------------

Status Table::AppendStart()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (Status s = t.Settle(); !s)
        return s;
    t.appending = true;
    t.rec.assign(t.hdr.recordLength, ' ');
    for (auto& m : t.memos)
        m.reset();
    return Status::Ok();
}

Status Table::Blank()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritableRecord(); !s)
        return s;
    const char flag = t.rec[0];
    t.rec.assign(t.hdr.recordLength, ' ');
    t.rec[0] = t.appending ? ' ' : flag;
    for (std::size_t i = 0; i < t.hdr.fields.size(); ++i) {
        const char type = t.hdr.fields[i].type;
        if (type == 'M' || type == 'G' || type == 'P') {
            t.memos[i] = std::string();
            if (t.hdr.fields[i].width == 4)
                t.SetMemoBlock(t.hdr.fields[i], 0);
        }
    }
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

Status Table::Append()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (!t.appending)
        return Err(StatusCode::InvalidArgument, t.dbfPath + ": Append without AppendStart");
    if (t.hdr.count >= 0xFFFFFFFEu)
        return Err(StatusCode::DiskFull, t.dbfPath + ": table full");
    const std::uint32_t n = t.hdr.count + 1;
    const std::uint64_t at = t.hdr.RecordOffset(n);

    // 1. memo blocks
    bool wroteMemo = false;
    if (Status s = t.WriteMemos(wroteMemo); !s)
        return s;
    // 2. the record, with the end-of-file mark after it
    std::string bytes = t.rec;
    bytes += static_cast<char>(dbf::kEndOfFile);
    auto undo = [&](std::size_t keysIn) {
        for (std::size_t i = 0; i < keysIn; ++i) {
            TagState& tag = t.tags[i];
            if (tag.usable && t.Passes(tag, t.rec))
                (void)tag.tree->Remove(t.KeyOf(tag, t.rec), n);
            tag.tree->DropCache();
        }
        (void)t.dbf.Truncate(at);
        const unsigned char eof = dbf::kEndOfFile;
        (void)t.dbf.Write(at, &eof, 1);
        t.cursorValid = false;
    };
    if (Status s = t.dbf.Write(at, bytes.data(), bytes.size()); !s) {
        undo(0);
        return s;
    }
    t.modified = true;
    // 3. its index keys
    for (std::size_t i = 0; i < t.tags.size(); ++i) {
        TagState& tag = t.tags[i];
        if (!tag.usable || !t.Passes(tag, t.rec))
            continue;
        if (Status s = tag.tree->Insert(t.KeyOf(tag, t.rec), n); !s) {
            undo(i);
            return s;
        }
    }
    // 4. the record count
    dbf::Header h = t.hdr;
    h.count = n;
    dbf::Today(h.year, h.month, h.day);
    unsigned char b[7];
    dbf::EncodeDateAndCount(h, b);
    if (Status s = t.dbf.Write(1, b, sizeof b); !s) {
        undo(t.tags.size());
        return s;
    }
    t.hdr.count = n;
    t.hdr.year = h.year;
    t.hdr.month = h.month;
    t.hdr.day = h.day;
    t.appending = false;
    t.recno = n;
    t.diskRec = t.rec;
    t.changed = false;
    for (auto& m : t.memos)
        m.reset();
    t.cursorValid = false;
    return Status::Ok();
}

Status Table::AppendBlank()
{
    if (Status s = AppendStart(); !s)
        return s;
    if (Status s = Blank(); !s)
        return s;
    return Append();
}

Status Table::Delete()
{
    return m_impl->SetDeletedFlag(dbf::kDeleted);
}

Status Table::Recall()
{
    return m_impl->SetDeletedFlag(' ');
}

bool Table::Deleted() const
{
    return m_impl->HasRecord() && m_impl->rec[0] == dbf::kDeleted;
}

Status Table::Changed()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritableRecord(); !s)
        return s;
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

Status Table::Flush()
{
    if (m_impl->closed)
        return Status::Ok();
    return m_impl->WriteBack();
}

Status Table::Sync()
{
    Impl& t = *m_impl;
    if (Status s = Flush(); !s)
        return s;
    if (t.closed || t.readOnly)
        return Status::Ok();
    if (Status s = t.dbf.Sync(); !s)
        return s;
    if (t.fpt)
        if (Status s = t.fpt->file().Sync(); !s)
            return s;
    if (t.cdx)
        if (Status s = t.cdx->file().Sync(); !s)
            return s;
    return Status::Ok();
}

namespace {

// Creates path+".new~" for a rewrite of path, with the permissions of path.
Result<File> CreateBeside(const std::string& path)
{
    const std::string temp = path + kNewSuffix;
    if (Status s = RemoveFile(temp); !s)
        return s;
    struct stat st
    {
    };
    const unsigned mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600;
    return File::Create(temp, mode);
}

} // namespace

Status Table::Pack()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (Status s = t.Settle(); !s)
        return s;
    const dbf::Header old = t.hdr;
    Result<File> nd = CreateBeside(t.dbfPath);
    if (!nd)
        return nd.status();
    File newDbf = std::move(*nd);
    std::vector<std::string> temps{t.dbfPath + kNewSuffix};
    auto cleanup = [&](Status s) {
        for (const std::string& p : temps)
            (void)RemoveFile(p);
        return s;
    };

    // Records that stay, in their order, then the count and the end mark.
    dbf::Header h = old;
    dbf::Today(h.year, h.month, h.day);
    h.count = 0;
    const std::uint32_t perChunk =
        std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kCopyChunk / old.recordLength));
    std::string in, out;
    for (std::uint32_t first = 1; first <= old.count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, old.count - first + 1);
        in.resize(static_cast<std::size_t>(n) * old.recordLength);
        if (Status s = t.dbf.ReadExact(old.RecordOffset(first), in.data(), in.size()); !s)
            return cleanup(s);
        out.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            const char* r = in.data() + static_cast<std::size_t>(i) * old.recordLength;
            if (r[0] != dbf::kDeleted)
                out.append(r, old.recordLength);
        }
        if (!out.empty()) {
            if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), out.data(), out.size()); !s)
                return cleanup(s);
            h.count += static_cast<std::uint32_t>(out.size() / old.recordLength);
        }
    }
    {
        std::string head(old.headerLength, '\0');
        if (Status s = t.dbf.ReadExact(0, head.data(), head.size()); !s)
            return cleanup(s);
        dbf::EncodeDateAndCount(h, U(head.data()) + 1);
        if (Status s = newDbf.Write(0, head.data(), head.size()); !s)
            return cleanup(s);
        const unsigned char eof = dbf::kEndOfFile;
        if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), &eof, 1); !s)
            return cleanup(s);
    }
    std::vector<std::pair<std::string, std::string>> moves{{t.dbfPath + kNewSuffix, t.dbfPath}};
    std::optional<File> newCdx;
    if (t.cdx) {
        Result<File> nc = CreateBeside(t.cdxPath);
        if (!nc)
            return cleanup(nc.status());
        temps.push_back(t.cdxPath + kNewSuffix);
        cdx::PageFile pf(std::move(*nc));
        if (Status s = t.BuildIndex(pf, h.count, newDbf, h); !s)
            return cleanup(s);
        if (Status s = pf.file().Sync(); !s)
            return cleanup(s);
        newCdx = std::move(pf.file());
        moves.push_back({t.cdxPath + kNewSuffix, t.cdxPath});
    }
    if (Status s = newDbf.Sync(); !s)
        return cleanup(s);
    // The new table is locked before it takes the old one's name.
    if (Status s = newDbf.Lock(true); !s)
        return cleanup(s);
    if (Status s = t.Commit(moves); !s)
        return t.Abandon(s); // the next open completes the rewrite
    t.dbf = std::move(newDbf);
    return t.Reload();
}

Status Table::MemoCompress()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (Status s = t.Settle(); !s)
        return s;
    if (!t.fpt)
        return Status::Ok();
    Result<File> nd = CreateBeside(t.dbfPath);
    if (!nd)
        return nd.status();
    File newDbf = std::move(*nd);
    std::vector<std::string> temps{t.dbfPath + kNewSuffix};
    auto cleanup = [&](Status s) {
        for (const std::string& p : temps)
            (void)RemoveFile(p);
        return s;
    };
    Result<File> nf = CreateBeside(t.fptPath);
    if (!nf)
        return cleanup(nf.status());
    temps.push_back(t.fptPath + kNewSuffix);
    Result<fpt::MemoFile> nm = fpt::MemoFile::Create(std::move(*nf), t.fpt->blockSize());
    if (!nm)
        return cleanup(nm.status());
    fpt::MemoFile newFpt = std::move(*nm);

    const dbf::Header& h = t.hdr;
    {
        std::string head(h.headerLength, '\0');
        if (Status s = t.dbf.ReadExact(0, head.data(), head.size()); !s)
            return cleanup(s);
        if (Status s = newDbf.Write(0, head.data(), head.size()); !s)
            return cleanup(s);
    }
    std::string r, memo;
    std::string saved = t.rec;
    for (std::uint32_t n = 1; n <= h.count; ++n) {
        if (Status s = t.ReadRecord(n, r); !s)
            return cleanup(s);
        t.rec = r;
        for (const dbf::Field& f : h.fields) {
            if (!(f.type == 'M' || f.type == 'G' || f.type == 'P'))
                continue;
            const std::uint32_t block = t.MemoBlock(f, r);
            if (block == 0)
                continue;
            if (Status s = t.fpt->Read(block, memo); !s)
                return cleanup(s);
            Result<std::uint32_t> nb = newFpt.Append(memo);
            if (!nb)
                return cleanup(nb.status());
            t.SetMemoBlock(f, *nb);
        }
        if (Status s = newDbf.Write(h.RecordOffset(n), t.rec.data(), t.rec.size()); !s)
            return cleanup(s);
    }
    t.rec = saved;
    const unsigned char eof = dbf::kEndOfFile;
    if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), &eof, 1); !s)
        return cleanup(s);
    if (Status s = newFpt.file().Sync(); !s)
        return cleanup(s);
    if (Status s = newDbf.Sync(); !s)
        return cleanup(s);
    if (Status s = newDbf.Lock(true); !s)
        return cleanup(s);
    if (Status s = t.Commit({{t.fptPath + kNewSuffix, t.fptPath}, {t.dbfPath + kNewSuffix, t.dbfPath}}); !s)
        return t.Abandon(s); // the next open completes the rewrite
    t.dbf = std::move(newDbf);
    return t.Reload();
}

Result<Table::MemoSpace> Table::MeasureMemoSpace()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    MemoSpace space;
    if (!t.fpt)
        return space;
    const std::uint64_t blockSize = t.fpt->blockSize();
    space.fileBytes = t.fpt->file().size();
    space.liveBytes = (fpt::kHeaderSize + blockSize - 1) / blockSize * blockSize;
    const dbf::Header& h = t.hdr;
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kCopyChunk / h.recordLength));
    std::string buf;
    for (std::uint32_t first = 1; first <= h.count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, h.count - first + 1);
        buf.resize(static_cast<std::size_t>(n) * h.recordLength);
        if (Status s = t.dbf.ReadExact(h.RecordOffset(first), buf.data(), buf.size()); !s)
            return s;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string_view r(buf.data() + static_cast<std::size_t>(i) * h.recordLength, h.recordLength);
            for (const dbf::Field& f : h.fields) {
                if (!(f.type == 'M' || f.type == 'G' || f.type == 'P'))
                    continue;
                const std::uint32_t block = t.MemoBlock(f, r);
                if (block == 0)
                    continue;
                Result<std::uint32_t> length = t.fpt->Length(block);
                if (!length)
                    return length.status();
                space.liveBytes += static_cast<std::uint64_t>(t.fpt->BlocksFor(*length)) * blockSize;
            }
        }
    }
    return space;
}

Result<Table::CheckResult> Table::Check()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Err(StatusCode::InvalidArgument, "table is closed");
    if (t.selected < 0)
        return Err(StatusCode::InvalidArgument, t.dbfPath + ": the check needs a selected tag");
    if (Status s = t.Settle(); !s)
        return s;
    t.recno = 0;
    t.cursorValid = false;
    CheckResult result;
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];

    // The tag's keys, leaf by leaf.
    {
        cdx::Tree::Cursor c;
        bool more = false;
        Status s = tag.tree->First(c, more);
        while (s.ok() && more) {
            ++result.tagKeys;
            s = tag.tree->Next(c, more);
        }
        if (!s.ok()) {
            result.tagUnreadable = true;
            tag.tree->DropCache();
        }
    }

    // The records, and the memo block headers of the live ones.
    struct Extent
    {
        std::uint64_t start, end;
        std::uint32_t recno;
    };
    std::vector<Extent> extents;
    const dbf::Header& h = t.hdr;
    const std::uint64_t blockSize = t.fpt ? t.fpt->blockSize() : 1;
    const std::uint64_t fileSize = t.fpt ? t.fpt->file().size() : 0;
    const std::uint64_t limit = t.fpt ? std::min<std::uint64_t>(fileSize, t.fpt->headerNextFree() * blockSize) : 0;
    const std::uint32_t perChunk = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(kCopyChunk / h.recordLength));
    std::string buf;
    for (std::uint32_t first = 1; first <= h.count; first += perChunk) {
        const std::uint32_t n = std::min(perChunk, h.count - first + 1);
        buf.resize(static_cast<std::size_t>(n) * h.recordLength);
        if (Status s = t.dbf.ReadExact(h.RecordOffset(first), buf.data(), buf.size()); !s)
            return s;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::string_view r(buf.data() + static_cast<std::size_t>(i) * h.recordLength, h.recordLength);
            const std::uint32_t recno = first + i;
            if (t.Passes(tag, r))
                ++result.taggedRecords;
            if (r[0] == dbf::kDeleted)
                continue;
            bool bad = false;
            for (const dbf::Field& f : h.fields) {
                if (!(f.type == 'M' || f.type == 'G' || f.type == 'P'))
                    continue;
                const std::string_view text =
                    r.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
                if (f.width != 4 && text.find_first_not_of("0123456789 ") != std::string_view::npos) {
                    bad = true;
                    continue;
                }
                const std::uint32_t block = t.MemoBlock(f, r);
                if (block == 0)
                    continue;
                const std::uint64_t at = block * blockSize;
                unsigned char head[fpt::kBlockHeaderSize];
                if (!t.fpt || at < fpt::kHeaderSize || at + sizeof head > limit ||
                    !t.fpt->file().ReadExact(at, head, sizeof head).ok()) {
                    bad = true;
                    continue;
                }
                const std::uint64_t length = bytes::DecodeBE32(head + 4);
                if (length == 0)
                    continue;
                const std::uint64_t end = at + fpt::kBlockHeaderSize + length;
                if (end > limit) {
                    bad = true;
                    continue;
                }
                extents.push_back({at, end, recno});
            }
            if (bad)
                result.badMemo.push_back(recno);
        }
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.start < b.start; });
    std::uint64_t reach = 0; // the furthest end so far
    std::uint32_t owner = 0; // the record whose memo reaches it
    for (const Extent& e : extents) {
        if (e.start < reach) {
            result.sharedMemo.push_back(e.recno);
            result.sharedMemo.push_back(owner);
        }
        if (e.end > reach) {
            reach = e.end;
            owner = e.recno;
        }
    }
    std::sort(result.sharedMemo.begin(), result.sharedMemo.end());
    result.sharedMemo.erase(std::unique(result.sharedMemo.begin(), result.sharedMemo.end()), result.sharedMemo.end());
    return result;
}

bool Table::LockTest(std::uint32_t recno) const
{
    const Impl& t = *m_impl;
    return !t.closed && !t.readOnly && recno >= 1 && recno <= t.hdr.count;
}

// --- fields -----------------------------------------------------------------------------------------------------

std::string Table::FieldText(Field field) const
{
    Impl& t = *m_impl;
    if (!t.HasRecord() || field.m_index < 0 || static_cast<std::size_t>(field.m_index) >= t.hdr.fields.size())
        return {};
    const dbf::Field& f = t.hdr.fields[static_cast<std::size_t>(field.m_index)];
    if (f.type == 'M') {
        Result<std::string> m = const_cast<Table*>(this)->MemoRead(field);
        if (!m)
            return {};
        return m->substr(0, 256);
    }
    return t.rec.substr(static_cast<std::size_t>(f.offset), std::min(256, f.width));
}

Status Table::Impl::NeedWritableRecord() const
{
    if (Status s = NeedWritable(); !s)
        return s;
    if (!HasRecord())
        return Err(StatusCode::NoRecord, dbfPath + ": no current record");
    return Status::Ok();
}

Status Table::Impl::SetDeletedFlag(char flag)
{
    if (Status s = NeedWritableRecord(); !s)
        return s;
    if (rec[0] != flag) {
        rec[0] = flag;
        if (!appending)
            changed = true;
    }
    return Status::Ok();
}

Result<std::size_t> Table::Impl::RecordField(int index, bool memo) const
{
    if (!HasRecord())
        return Err(StatusCode::NoRecord, dbfPath + ": no current record");
    if (index < 0 || static_cast<std::size_t>(index) >= hdr.fields.size())
        return Err(StatusCode::InvalidArgument, "unbound field");
    const std::size_t i = static_cast<std::size_t>(index);
    const char type = hdr.fields[i].type;
    if (memo && !(type == 'M' || type == 'G' || type == 'P'))
        return Err(StatusCode::InvalidArgument, "field " + hdr.fields[i].name + " is no memo");
    return i;
}

Status Table::AssignText(Field field, std::string_view text)
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    const Result<std::size_t> at = t.RecordField(field.m_index, false);
    if (!at)
        return at.status();
    const dbf::Field& f = t.hdr.fields[*at];
    if (f.type == 'M' || f.type == 'G' || f.type == 'P')
        return MemoAssign(field, text);
    const std::size_t w = static_cast<std::size_t>(f.width);
    const std::size_t n = std::min(w, text.size());
    std::memcpy(t.rec.data() + f.offset, text.data(), n);
    std::memset(t.rec.data() + f.offset + n, ' ', w - n);
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

Result<std::string> Table::MemoRead(Field field)
{
    Impl& t = *m_impl;
    const Result<std::size_t> at = t.RecordField(field.m_index, true);
    if (!at)
        return at.status();
    const std::size_t i = *at;
    const dbf::Field& f = t.hdr.fields[i];
    if (t.memos[i])
        return *t.memos[i];
    const std::uint32_t block = t.MemoBlock(f, t.rec);
    if (block == 0)
        return std::string();
    if (!t.fpt)
        return Err(StatusCode::Corrupt, t.dbfPath + ": memo field without a memo file");
    std::string out;
    if (Status s = t.fpt->Read(block, out); !s)
        return s;
    return out;
}

Result<std::uint32_t> Table::MemoLength(Field field)
{
    Impl& t = *m_impl;
    const Result<std::size_t> at = t.RecordField(field.m_index, true);
    if (!at)
        return at.status();
    const std::size_t i = *at;
    const dbf::Field& f = t.hdr.fields[i];
    if (t.memos[i])
        return static_cast<std::uint32_t>(t.memos[i]->size());
    const std::uint32_t block = t.MemoBlock(f, t.rec);
    if (block == 0)
        return std::uint32_t{0};
    if (!t.fpt)
        return Err(StatusCode::Corrupt, t.dbfPath + ": memo field without a memo file");
    return t.fpt->Length(block);
}

Status Table::MemoAssign(Field field, std::string_view bytes)
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    const Result<std::size_t> at = t.RecordField(field.m_index, true);
    if (!at)
        return at.status();
    const std::size_t i = *at;
    if (bytes.size() > 0x7FFFFFF0u)
        return Err(StatusCode::InvalidArgument, "memo too long");
    t.memos[i] = std::string(bytes);
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

Status Table::MemoAppend(Field field, std::string_view bytes)
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    const Result<std::size_t> at = t.RecordField(field.m_index, true);
    if (!at)
        return at.status();
    const std::size_t i = *at;
    if (!t.memos[i]) {
        Result<std::string> current = MemoRead(field);
        if (!current)
            return current.status();
        t.memos[i] = std::move(*current);
    }
    if (t.memos[i]->size() + bytes.size() > 0x7FFFFFF0u)
        return Err(StatusCode::InvalidArgument, "memo too long");
    t.memos[i]->append(bytes);
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

} // namespace xbase
