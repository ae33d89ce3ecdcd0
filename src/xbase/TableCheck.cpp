// Checks and repair: the damage check, whole records past the count kept at open, and index rebuilds.
#include "xbase/Table.h"

#include "xbase/TableImpl.h"

#include <algorithm>

namespace xbase {

using namespace xbase::bytes;

// --- repair at open ---------------------------------------------------------------------------------------------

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

// Writes a fresh CDX into out (an empty file) with every tag's keys taken from the records of `records`.
Status Table::Impl::BuildIndex(cdx::PageFile& out, std::uint32_t count, File& records, const dbf::Header& h)
{
    std::vector<std::vector<cdx::Tree::BuildEntry>> entries(tags.size());
    Status read = ForEachRecord(records, h, count, [&](std::uint32_t n, std::string_view r) {
        for (std::size_t t = 0; t < tags.size(); ++t)
            if (Indexed(tags[t], r))
                entries[t].push_back({KeyOf(tags[t], r), n});
        return Status::Ok();
    });
    if (!read)
        return read;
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

// --- checks -----------------------------------------------------------------------------------------------------

namespace {

// Where a live record's memo lies in the memo file: its block header and content.
struct Extent
{
    std::uint64_t start, end;
    std::uint32_t recno;
};

// The selected tag's keys, leaf by leaf; a tree that cannot be read to its end is named unreadable.
void CountTagKeys(TagState& tag, Table::CheckResult& result)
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

// The memo fields of one live record: pointers of digits and blanks, each to a block header inside the memo
// file's used part (below limit) whose memo ends there too; the memos found are added to extents. False when a
// field fails.
bool MemoFieldsSound(Table::Impl& t, std::string_view r, std::uint32_t recno, std::uint64_t blockSize,
                     std::uint64_t limit, std::vector<Extent>& extents)
{
    bool bad = false;
    for (const dbf::Field& f : t.hdr.fields) {
        if (!(f.type == 'M' || f.type == 'G' || f.type == 'P'))
            continue;
        const std::string_view text = r.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width));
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
    return !bad;
}

// The records: those the tag should hold, live ones without a key, and live ones whose memo fields fail
// (MemoFieldsSound); the memos of the live ones go into extents.
Status CheckRecords(Table::Impl& t, const TagState& tag, Table::CheckResult& result, std::vector<Extent>& extents)
{
    const std::uint64_t blockSize = t.fpt ? t.fpt->blockSize() : 1;
    const std::uint64_t fileSize = t.fpt ? t.fpt->file().size() : 0;
    const std::uint64_t limit = t.fpt ? std::min<std::uint64_t>(fileSize, t.fpt->headerNextFree() * blockSize) : 0;
    return ForEachRecord(t.dbf, t.hdr, t.hdr.count, [&](std::uint32_t recno, std::string_view r) {
        if (t.Indexed(tag, r))
            ++result.taggedRecords;
        if (r[0] == dbf::kDeleted)
            return Status::Ok();
        if (!t.HasKey(tag, r))
            result.badKey.push_back(recno);
        if (!MemoFieldsSound(t, r, recno, blockSize, limit, extents))
            result.badMemo.push_back(recno);
        return Status::Ok();
    });
}

// Memos that overlap: both records of each overlap, in record order, each once.
void FindSharedMemos(std::vector<Extent>& extents, Table::CheckResult& result)
{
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
}

} // namespace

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
    CountTagKeys(tag, result);
    std::vector<Extent> extents;
    if (Status s = CheckRecords(t, tag, result, extents); !s)
        return s;
    FindSharedMemos(extents, result);
    return result;
}

} // namespace xbase
