#include "xbase/Table.h"

#include "xbase/FileNames.h"
#include "xbase/TableImpl.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace xbase {

using namespace xbase::bytes;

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

// ---------------------------------------------------------------------------------------------------------------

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

bool Table::Impl::HasKey(const TagState& tag, std::string_view record) const
{
    if (tag.kind != KeyKind::Date || tag.field < 0)
        return true;
    const dbf::Field& f = hdr.fields[static_cast<std::size_t>(tag.field)];
    if (record.size() < static_cast<std::size_t>(f.offset + f.width))
        return true;
    return DateKey(record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width))).has_value();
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
        return Status::IndexOutOfDate(cdxPath + ": tag " + tag.name + " points to record " + std::to_string(n) +
                                      " of " + std::to_string(hdr.count));
    std::string& r = scratch;
    if (Status s = ReadRecord(n, r); !s)
        return s;
    if (!Indexed(tag, r) || KeyOf(tag, r) != cdx::Tree::CurrentKey(cursor))
        return Status::IndexOutOfDate(cdxPath + ": tag " + tag.name + " disagrees with record " + std::to_string(n));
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

Status Table::Impl::WriteMemos(bool& wrote, const std::string* stored, Table::MemoTally& tally)
{
    wrote = false;
    for (std::size_t i = 0; i < hdr.fields.size(); ++i) {
        if (!memos[i])
            continue;
        const dbf::Field& f = hdr.fields[i];
        if (!fpt)
            return Status::Corrupt(dbfPath + ": memo field without a memo file");
        const std::uint64_t blockSize = fpt->blockSize();
        if (const std::uint32_t old = stored ? MemoBlock(f, *stored) : 0; old != 0) {
            if (Result<std::uint32_t> length = fpt->Length(old))
                tally.released += static_cast<std::uint64_t>(fpt->BlocksFor(*length)) * blockSize;
            else
                memoTally.exact = false; // what the old memo held is not known
        }
        Result<std::uint32_t> block = fpt->Write(*memos[i]);
        if (!block)
            return block.status();
        if (*block != 0)
            tally.written += static_cast<std::uint64_t>(fpt->BlocksFor(memos[i]->size())) * blockSize;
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
    PendingTally tally{memoTally, {}};
    if (Status s = WriteMemos(wroteMemo, &diskRec, tally.pending); !s)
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
        const bool oldIn = Indexed(tag, diskRec), newIn = Indexed(tag, rec);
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
    tally.landed = true;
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
        return Status::Corrupt(path + ": truncated index header");
    if (Status s = cdx->ReadHead(kIndexHeadBytes); !s)
        return s;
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
            return Status::Corrupt(path + ": too many tags");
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
                if (Indexed(tags[t], r))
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
            return Status::InvalidArgument("tag directory does not fit one node");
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

Status Table::Impl::OpenCompanions(bool& rebuildIndex, const TableFiles* found)
{
    auto find = [&](const char* extension, const std::string TableFiles::*given) {
        if (found)
            return found->*given;
        const std::optional<std::string> p = FindWithExtension(base, extension);
        return p ? ResolvedPath(*p) : std::string();
    };
    if (hdr.hasMemo()) {
        fptPath = find(".fpt", &TableFiles::fpt);
        if (fptPath.empty())
            return Status::NotFound(base + ": memo file (.fpt) not found");
        Result<fpt::MemoFile> m = fpt::MemoFile::Open(fptPath, readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!m)
            return m.status();
        fpt = std::move(*m);
    }
    if (hdr.flags & dbf::kFlagStructuralCdx) {
        if (Status s = CheckTrailingRecords(rebuildIndex); !s)
            return s;
        if (!freshTags.empty() && !readOnly)
            return ReplaceIndex(find(".cdx", &TableFiles::cdx));
        cdxPath = find(".cdx", &TableFiles::cdx);
        if (cdxPath.empty())
            return Status::NotFound(base + ": structural index (.cdx) not found");
        Result<File> f = File::Open(cdxPath, readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!f)
            return f.status();
        cdx = std::make_unique<cdx::PageFile>(std::move(*f));
        if (Status s = LoadTags(); !s)
            return s;
        for (const TagState& t : tags)
            if (!t.usable && !readOnly)
                return Status::Unsupported(cdxPath + ": tag " + t.name + " (" + t.expression +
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
    if (Status s = OpenCompanions(rebuild, nullptr); !s)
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

// The DBF header of a new table with these fields (no records yet), or why the fields are not sound.
Result<dbf::Header> HeaderForFields(const std::vector<FieldSpec>& fields)
{
    if (fields.empty() || fields.size() > 255)
        return Status::InvalidArgument("a table needs 1 to 255 fields");
    dbf::Header h;
    int recLen = 1;
    for (const FieldSpec& f : fields) {
        if (!ValidName(f.name))
            return Status::InvalidArgument("invalid field name '" + f.name + "'");
        dbf::Field d;
        d.name = Upper(f.name);
        for (const dbf::Field& other : h.fields)
            if (other.name == d.name)
                return Status::InvalidArgument("duplicate field name " + d.name);
        d.type = static_cast<char>(f.type);
        d.width = f.width;
        switch (f.type) {
        case FieldType::Character:
            if (f.width < 1 || f.width > 254)
                return Status::InvalidArgument("field " + d.name + ": width must be 1..254");
            break;
        case FieldType::Date:
            if (f.width != 0 && f.width != 8)
                return Status::InvalidArgument("field " + d.name + ": a date field is 8 wide");
            d.width = 8;
            break;
        case FieldType::Memo:
            if (f.width != 0 && f.width != 10)
                return Status::InvalidArgument("field " + d.name + ": a memo field is 10 wide");
            d.width = 10;
            break;
        default:
            return Status::InvalidArgument("field " + d.name + ": only C, D and M fields are created");
        }
        if (f.decimals != 0)
            return Status::InvalidArgument("field " + d.name + ": decimals must be 0");
        recLen += d.width;
        h.fields.push_back(d);
    }
    if (recLen > 65535)
        return Status::InvalidArgument("record too long");
    return h;
}

// The tags of a new table over the fields of h, or why a tag is not sound.
Result<std::vector<TagState>> TagsForSpecs(const std::vector<TagSpec>& tags, const dbf::Header& h)
{
    std::vector<TagState> tagStates;
    for (const TagSpec& t : tags) {
        if (!ValidName(t.name))
            return Status::InvalidArgument("invalid tag name '" + t.name + "'");
        TagState s;
        s.name = Upper(t.name);
        for (const TagState& other : tagStates)
            if (other.name == s.name)
                return Status::InvalidArgument("duplicate tag name " + s.name);
        s.expression = Upper(Trim(t.expression));
        s.filter = Upper(Trim(t.filter));
        if (!ParseFilter(s.filter, s.notDeleted))
            return Status::InvalidArgument("tag " + s.name + ": unsupported FOR expression " + s.filter);
        for (std::size_t i = 0; i < h.fields.size(); ++i)
            if (h.fields[i].name == s.expression)
                s.field = static_cast<int>(i);
        if (s.field < 0)
            return Status::InvalidArgument("tag " + s.name + ": expression must name a field");
        const dbf::Field& f = h.fields[static_cast<std::size_t>(s.field)];
        if (f.type == 'D') {
            s.kind = KeyKind::Date;
            s.keyLength = 8;
            s.trail = '\0';
        } else if (f.type == 'C') {
            s.kind = KeyKind::Character;
            s.keyLength = f.width;
            if (f.width > cdx::kMaxKeyLength)
                return Status::InvalidArgument("tag " + s.name + ": key longer than 240");
        } else {
            return Status::InvalidArgument("tag " + s.name + ": only C and D fields are indexed");
        }
        s.usable = true;
        tagStates.push_back(std::move(s));
    }
    if (tagStates.size() > 30)
        return Status::InvalidArgument("at most 30 tags");
    return tagStates;
}

// Overwrite protection, and what a replacement removes: the files of the names that exist, once no other
// handle has the table open.
Status ClearTheWay(const Names& names, Overwrite overwrite)
{
    std::vector<std::string> existing;
    for (const std::string& p : {names.dbf, names.fpt, names.cdx})
        if (std::optional<std::string> found = FindExistingFile(p))
            existing.push_back(*found);
    if (!existing.empty()) {
        if (overwrite == Overwrite::Refuse)
            return Status::AlreadyExists(existing.front() + ": exists");
        if (std::optional<std::string> old = FindExistingFile(names.dbf)) {
            Result<File> f = File::Open(*old, Access::ReadWrite);
            if (f)
                if (Status s = f->Lock(LockKind::Exclusive); !s)
                    return s;
        }
        for (const std::string& p : existing)
            if (Status s = RemoveFile(p); !s)
                return s;
    }

    return Status::Ok();
}

// Writes the files of a new table: the memo file and the index first, the DBF's header last, so that a table is
// there only once it is whole; a failure removes what this call created.
Result<std::unique_ptr<Table::Impl>> WriteNewTable(const Names& names, dbf::Header h, std::vector<TagState> tagStates)
{
    const bool hasMemo = h.hasMemo();
    const bool hasTags = !tagStates.empty();
    auto impl = std::make_unique<Table::Impl>();
    impl->base = names.base;
    impl->dbfPath = names.dbf;
    impl->readOnly = false;
    Result<File> dbfFile = File::Create(names.dbf);
    if (!dbfFile)
        return dbfFile.status();
    impl->dbf = std::move(*dbfFile);
    bool createdFpt = false, createdCdx = false;
    auto fail = [&](Status s) -> Result<std::unique_ptr<Table::Impl>> {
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
    if (Status s = impl->dbf.Lock(LockKind::Exclusive); !s)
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
    return impl;
}

} // namespace

Result<std::unique_ptr<Table>> Table::Create(const std::string& path, const std::vector<FieldSpec>& fields,
                                             const std::vector<TagSpec>& tags, Overwrite overwrite)
{
    Result<dbf::Header> h = HeaderForFields(fields);
    if (!h)
        return h.status();
    Result<std::vector<TagState>> tagStates = TagsForSpecs(tags, *h);
    if (!tagStates)
        return tagStates.status();
    const Names names = NamesFor(path);
    if (Status s = ClearTheWay(names, overwrite); !s)
        return s;
    Result<std::unique_ptr<Impl>> impl = WriteNewTable(names, std::move(*h), std::move(*tagStates));
    if (!impl)
        return impl.status();
    return std::unique_ptr<Table>(new Table(std::move(*impl)));
}

// The index of a table whose old one is damaged or missing: built from the records beside the old one, which is
// kept under another name (or goes), then put in its place.
Status Table::Impl::ReplaceIndex(const std::string& oldIndex)
{
    Result<std::vector<TagState>> fresh = TagsForSpecs(freshTags, hdr);
    freshTags.clear();
    if (!fresh)
        return fresh.status();
    tags = std::move(*fresh);
    cdxPath = oldIndex.empty() ? NamesFor(dbfPath).cdx : oldIndex;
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
    if (!oldIndex.empty() && !oldIndexKeptAs.empty())
        if (Status s = RenameFile(oldIndex, oldIndexKeptAs); !s)
            return s;
    if (Status s = RenameFile(temp, cdxPath); !s)
        return s;
    (void)SyncFolderOf(cdxPath);
    cdx = std::make_unique<cdx::PageFile>(std::move(out.file()));
    if (Status s = LoadTags(); !s)
        return s;
    repairs.indexRebuilt = true;
    return Status::Ok();
}

namespace {

// Takes the lock, waiting up to waitMs for another handle's conflicting one to go.
Status LockWaiting(File& file, LockKind kind, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (;;) {
        Status s = file.Lock(kind);
        if (s.ok() || s.code() != StatusCode::Locked || std::chrono::steady_clock::now() >= until)
            return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

TableFiles FindTableFiles(const std::string& path)
{
    return FindTableFiles(path, FolderListing(path));
}

TableFiles FindTableFiles(const std::string& path, const FolderListing& listing)
{
    const Names names = NamesFor(path);
    TableFiles files;
    files.base = names.base;
    auto find = [&](std::string_view extension) {
        const std::optional<std::string> found = listing.FindWithExtension(names.base, extension);
        if (!found)
            return std::string();
        std::string resolved = listing.MayBeLink(*found) ? ResolvedPath(*found) : *found;
        files.throughLinks = files.throughLinks || resolved != *found;
        // A rewrite makes its new file beside the file it replaces.
        std::string temp = resolved + kNewSuffix;
        const bool inFolder = resolved.size() > listing.Folder().size() &&
                              resolved.compare(0, listing.Folder().size(), listing.Folder()) == 0 &&
                              resolved.find('/', listing.Folder().size()) == std::string::npos;
        if (inFolder ? listing.Contains(std::string_view(temp).substr(listing.Folder().size())) : FileExists(temp))
            files.leftovers.push_back(std::move(temp));
        return resolved;
    };
    files.dbf = find(std::string_view(names.dbf).substr(names.base.size()));
    files.fpt = find(".fpt");
    files.cdx = find(".cdx");
    return files;
}

Result<std::unique_ptr<Table>> Table::Open(const std::string& path, Access access, OpenOptions options)
{
    return Open(FindTableFiles(path), access, options);
}

Result<std::unique_ptr<Table>> Table::Open(const TableFiles& files, Access access, OpenOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->base = files.base;
    impl->readOnly = access == Access::ReadOnly;
    if (options.rebuildIndex && impl->readOnly)
        return Status::InvalidArgument("rebuilding the index needs a read-write open");
    if (files.dbf.empty())
        return Status::NotFound(files.base + ": table (.dbf) not found");
    impl->dbfPath = files.dbf;
    // The lock first: a rewrite left half-renamed by a crash is completed only by the one who holds the table,
    // and then the table is opened again (its files were replaced).
    for (int attempt = 0;; ++attempt) {
        Result<File> f = File::Open(files.dbf, impl->readOnly ? Access::ReadOnly : Access::ReadWrite);
        if (!f)
            return f.status();
        impl->dbf = std::move(*f);
        if (Status s = LockWaiting(impl->dbf, impl->readOnly ? LockKind::Shared : LockKind::Exclusive,
                                   options.lockWaitMilliseconds);
            !s)
            return s;
        if (!FileExists(files.dbf + kSwapSuffix))
            break;
        if (attempt > 0)
            return Status::Corrupt(files.dbf + kSwapSuffix + ": an interrupted rewrite cannot be completed");
        impl->dbf.Close();
        Result<File> w = File::Open(files.dbf, Access::ReadWrite); // completing it needs the table to itself
        if (!w)
            return w.status();
        if (Status s = LockWaiting(*w, LockKind::Exclusive, options.lockWaitMilliseconds); !s)
            return s;
        if (Status s = RollForward(files.dbf, files.base); !s)
            return s;
    }
    if (!impl->readOnly)
        for (const std::string& p : files.leftovers)
            (void)RemoveFile(p);
    if (Status s = impl->LoadHeader(); !s)
        return s;
    bool rebuild = options.rebuildIndex;
    if (!options.freshIndex.empty()) {
        if (impl->readOnly)
            return Status::InvalidArgument("a fresh index needs a read-write open");
        impl->freshTags = options.freshIndex;
        impl->oldIndexKeptAs = options.oldIndexKeptAs;
    }
    if (Status s = impl->OpenCompanions(rebuild, &files); !s)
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
        return Status::InvalidArgument("no such tag");
    if (!t.tags[static_cast<std::size_t>(tag.m_index)].usable)
        return Status::Unsupported(t.cdxPath + ": tag " + t.tags[static_cast<std::size_t>(tag.m_index)].name +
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
        return Status::InvalidArgument(t.dbfPath + ": Append without AppendStart");
    if (t.hdr.count >= 0xFFFFFFFEu)
        return Status::DiskFull(t.dbfPath + ": table full");
    const std::uint32_t n = t.hdr.count + 1;
    const std::uint64_t at = t.hdr.RecordOffset(n);

    // 1. memo blocks, on the disk before the record points to them
    bool wroteMemo = false;
    Impl::PendingTally tally{t.memoTally, {}};
    if (Status s = t.WriteMemos(wroteMemo, nullptr, tally.pending); !s)
        return s;
    if (wroteMemo)
        if (Status s = t.fpt->file().Sync(); !s)
            return s;
    // 2. the record, with the end-of-file mark after it
    std::string bytes = t.rec;
    bytes += static_cast<char>(dbf::kEndOfFile);
    auto undo = [&](std::size_t keysIn) {
        for (std::size_t i = 0; i < keysIn; ++i) {
            TagState& tag = t.tags[i];
            if (tag.usable && t.Indexed(tag, t.rec))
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
        if (!tag.usable || !t.Indexed(tag, t.rec))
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
    tally.landed = true;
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
        return Status::NoRecord(dbfPath + ": no current record");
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
        return Status::NoRecord(dbfPath + ": no current record");
    if (index < 0 || static_cast<std::size_t>(index) >= hdr.fields.size())
        return Status::InvalidArgument("unbound field");
    const std::size_t i = static_cast<std::size_t>(index);
    const char type = hdr.fields[i].type;
    if (memo && !(type == 'M' || type == 'G' || type == 'P'))
        return Status::InvalidArgument("field " + hdr.fields[i].name + " is no memo");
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
        return Status::Corrupt(t.dbfPath + ": memo field without a memo file");
    std::string out;
    if (Status s = t.fpt->Read(block, out); !s)
        return s;
    return out;
}

Result<Table::MemoStart> Table::MemoReadPrefix(Field field, std::size_t maxBytes)
{
    Impl& t = *m_impl;
    const Result<std::size_t> at = t.RecordField(field.m_index, true);
    if (!at)
        return at.status();
    const std::size_t i = *at;
    const dbf::Field& f = t.hdr.fields[i];
    MemoStart start;
    if (t.memos[i]) {
        start.length = static_cast<std::uint32_t>(t.memos[i]->size());
        start.bytes = t.memos[i]->substr(0, maxBytes);
        return start;
    }
    const std::uint32_t block = t.MemoBlock(f, t.rec);
    if (block == 0)
        return start;
    if (!t.fpt)
        return Status::Corrupt(t.dbfPath + ": memo field without a memo file");
    if (Status s = t.fpt->ReadPrefix(block, maxBytes, start.bytes, start.length); !s)
        return s;
    return start;
}

Table::MemoTally Table::MemoWrites() const
{
    return m_impl->memoTally;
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
        return Status::Corrupt(t.dbfPath + ": memo field without a memo file");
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
        return Status::InvalidArgument("memo too long");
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
        return Status::InvalidArgument("memo too long");
    t.memos[i]->append(bytes);
    if (!t.appending)
        t.changed = true;
    return Status::Ok();
}

Result<std::optional<std::string>> Table::KeyInTag(std::uint32_t recno)
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (t.selected < 0)
        return Status::InvalidArgument(t.dbfPath + ": the walk needs a selected tag");
    if (Status s = t.Settle(); !s)
        return s;
    t.recno = 0;
    t.cursorValid = false;
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    cdx::Tree::Cursor c;
    bool more = false;
    Status s = tag.tree->First(c, more);
    for (; s.ok() && more; s = tag.tree->Next(c, more)) {
        if (cdx::Tree::CurrentRec(c) != recno)
            continue;
        const std::string_view key = cdx::Tree::CurrentKey(c);
        if (tag.kind != KeyKind::Date)
            return std::optional<std::string>(std::string(key));
        return std::optional<std::string>(DateFromKey(key));
    }
    if (!s.ok()) {
        tag.tree->DropCache();
        return s;
    }
    return std::optional<std::string>();
}

Result<Table::CheckResult> Table::Check()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (t.selected < 0)
        return Status::InvalidArgument(t.dbfPath + ": the check needs a selected tag");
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
            if (t.Indexed(tag, r))
                ++result.taggedRecords;
            if (r[0] == dbf::kDeleted)
                continue;
            if (!t.HasKey(tag, r))
                result.badKey.push_back(recno);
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

} // namespace xbase
