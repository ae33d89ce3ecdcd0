// Records and memos: the record buffer, writes back to the files, fields and memo content.
#include "xbase/Table.h"

#include "xbase/TableImpl.h"

#include <algorithm>
#include <cstring>

namespace xbase {

using namespace xbase::bytes;

// ---------------------------------------------------------------------------------------------------------------

// --- helpers over the record -----------------------------------------------------------------------------------

std::uint32_t Table::Impl::MemoBlock(const dbf::Field& f, std::string_view record) const
{
    // The width of the field decides how the number is stored: 4 bytes hold it in binary, any
    // other width as decimal text.
    const char* p = record.data() + f.offset;
    if (f.width == 4) // Visual FoxPro: binary block number
        return DecodeLE32(U(p));
    // Characters other than digits are skipped, so "        17" gives 17 and a field of blanks
    // gives 0, which means no memo.
    std::uint64_t v = 0;
    for (int i = 0; i < f.width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<std::uint64_t>(c - '0');
            // Tested after each digit, so v stays far below the 64-bit limit and a damaged number
            // such as 4294967296 does not wrap round to a low block that exists.
            if (v > 0xFFFFFFFFULL)
                return 0xFFFFFFFFu; // surely outside the memo file
        }
    }
    return static_cast<std::uint32_t>(v);
}

// Changes the record buffer alone; the file follows when the record is written. Text numbers are
// right-aligned, so block 17 in a field of width 10 becomes eight spaces and "17". Block 0 leaves
// the field blank, which MemoBlock reads back as 0.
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
    // A date tag on a field is the one kind that can lack a key here, namely when its text is no
    // date. Other tags have a key for every record.
    if (tag.kind != KeyKind::Date || tag.field < 0)
        return true;
    const dbf::Field& f = hdr.fields[static_cast<std::size_t>(tag.field)];
    if (record.size() < static_cast<std::size_t>(f.offset + f.width))
        return true;
    return DateKey(record.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width))).has_value();
}

// tag.field must be a valid field index. A text key is the whole field with its trailing spaces,
// so keys of one tag have the same length.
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

// Records count from 1. The caller checks that n is within the table; on failure out may already
// be resized.
Status Table::Impl::ReadRecord(std::uint32_t n, std::string& out) const
{
    out.resize(hdr.recordLength);
    return dbf.ReadNear(hdr.RecordOffset(n), out.data(), out.size());
}

// Makes record n current and discards edits and pending memos, so the caller must have written
// back or given up the old ones. The read goes into a local string first: if it fails, the current
// record is still whole.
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
    // An entry can point past the table's count when the index and the table come from different
    // moments.
    if (n == 0 || n > hdr.count)
        return Status::IndexOutOfDate(cdxPath + ": tag " + tag.name + " points to record " + std::to_string(n) +
                                      " of " + std::to_string(hdr.count));
    std::string& r = scratch;
    if (Status s = ReadRecord(n, r); !s)
        return s;
    // Compares what the tag should hold for this record with the entry the cursor stands on. This
    // comes before the buffers are replaced, so a mismatch leaves the current record and its edits
    // in place.
    if (!Indexed(tag, r) || KeyOf(tag, r) != cdx::Tree::CurrentKey(cursor))
        return Status::IndexOutOfDate(cdxPath + ": tag " + tag.name + " disagrees with record " + std::to_string(n));
    rec.assign(r);
    // scratch takes over the old storage of diskRec, which the next call can fill again.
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
    // The key comes from diskRec because the tree holds the key of the stored record; unsaved
    // edits in rec are not in it yet.
    const std::string key = KeyOf(tag, diskRec);
    if (Status s = tag.tree->SeekGE(key, recno, cursor, found); !s)
        return s;
    // Several records may share a key, so the record number must match too. If record 7 with key
    // "SMITH" has no entry, the search may stop at record 9 with the same key: found is true,
    // exact is false.
    exact = found && cdx::Tree::CurrentRec(cursor) == recno && cdx::Tree::CurrentKey(cursor) == key;
    cursorValid = exact;
    return Status::Ok();
}

// --- writing a record back -------------------------------------------------------------------------------------

Status Table::Impl::WriteMemos(bool& wrote, const std::string* stored, Table::MemoTally& tally)
{
    // Stores each pending memo and puts its new block number in rec. Fields with no pending memo
    // keep their number. stored is the record being replaced, or null for a new one, which has no
    // old memos to count.
    wrote = false;
    for (std::size_t i = 0; i < hdr.fields.size(); ++i) {
        if (!memos[i])
            continue;
        const dbf::Field& f = hdr.fields[i];
        if (!fpt)
            return Status::Corrupt(dbfPath + ": memo field without a memo file");
        const std::uint64_t blockSize = fpt->blockSize();
        // The old blocks are counted, not reused. An old memo of 100 bytes in blocks of 64 adds
        // 128 to released.
        if (const std::uint32_t old = stored ? MemoBlock(f, *stored) : 0; old != 0) {
            if (Result<std::uint32_t> length = fpt->Length(old))
                tally.released += static_cast<std::uint64_t>(fpt->BlocksFor(*length)) * blockSize;
            else
                memoTally.exact = false; // what the old memo held is not known
        }
        Result<std::uint32_t> block = fpt->Write(*memos[i]);
        // A failure here can leave rec pointing to new blocks for earlier fields, but the record
        // on disk still points to the old ones. The memos stay pending, so a later attempt stores
        // them again.
        if (!block)
            return block.status();
        if (*block != 0)
            tally.written += static_cast<std::uint64_t>(fpt->BlocksFor(memos[i]->size())) * blockSize;
        SetMemoBlock(f, *block);
        // A memo that became empty writes no block, so it does not make the caller sync the memo
        // file.
        wrote = wrote || *block != 0;
    }
    return Status::Ok();
}

Status Table::Impl::PassBeyondCount(TagState& tag, bool forward, bool& found)
{
    // Steps on in the given direction until an entry is no longer beyond the count. Running off
    // the end of the tag sets found to false, which is no error.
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
    // A record being appended is left to Append; this function handles records already in the
    // table.
    if (!changed || recno == 0 || appending)
        return Status::Ok();
    if (Status s = NeedWritable(); !s)
        return s;
    bool wroteMemo = false;
    // The figures gather in tally.pending and are marked as landed on the last lines, once the
    // record and its keys are stored.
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
        // One entry for each tag touched. The two flags tell which steps succeeded, so that
        // undoing reverses those and no others.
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
        // Nothing to do when the record stays out of the tag or keeps the same key. A record that
        // enters or leaves the tag needs an insert or a removal even when the key text is equal.
        if (oldIn == newIn && (!oldIn || c.oldKey == c.newKey))
            continue;
        // Dropped before the tree changes, because a removal or insert can move the entry the
        // cursor stood on.
        cursorValid = false;
        if (oldIn) {
            failed = tag.tree->Remove(c.oldKey, recno);
            c.removedOld = failed.ok();
        }
        // Skipped when the removal failed, so a tag does not end up with both the old and the new
        // key.
        if (failed.ok() && newIn) {
            failed = tag.tree->Insert(c.newKey, recno);
            c.insertedNew = failed.ok();
        }
        // Recorded even after a failure, so that the undo loop also drops the cache of the tag
        // that failed.
        changes.push_back(std::move(c));
        if (!failed.ok())
            break;
    }
    if (!failed.ok()) {
        // Undo what can be undone, so that the stored record and its keys agree again; the change stays in the
        // record buffer.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            // Suppose tag A was changed and tag B lost its old key but refused the new one. Going
            // backwards, B gets its old key back, then A loses the new key and regains the old.
            if (it->insertedNew)
                (void)it->tag->tree->Remove(it->newKey, recno);
            if (it->removedOld)
                (void)it->tag->tree->Insert(it->oldKey, recno);
            it->tag->tree->DropCache();
        }
        (void)dbf.Write(hdr.RecordOffset(recno), diskRec.data(), diskRec.size());
        // changed and the pending memos are still set, so the edit is not lost and the next write
        // back tries it again.
        return failed;
    }
    // From here the buffer and the stored record are equal, and the next comparison of keys starts
    // from the new content.
    diskRec = rec;
    changed = false;
    for (auto& m : memos)
        m.reset();
    tally.landed = true;
    return Status::Ok();
}

Status Table::Impl::Settle()
{
    // Must run before another record becomes current. An append that was started but not finished
    // is given up, and the record that was current before it is read again; otherwise the edits
    // are written back.
    if (appending) {
        appending = false;
        if (recno != 0) {
            if (Status s = Land(recno); !s) {
                // rec still holds the content of the abandoned append, so no record may count as
                // current.
                recno = 0;
                return s;
            }
        }
        return Status::Ok();
    }
    return WriteBack();
}

// --- records ----------------------------------------------------------------------------------------------------

Status Table::AppendStart()
{
    Impl& t = *m_impl;
    if (Status s = t.NeedWritable(); !s)
        return s;
    // Writes the edits of the current record before its buffer is reused, and gives up an earlier
    // unfinished append. recno stays as it is, so that Settle can return to that record.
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
    // An existing record keeps its deletion mark when blanked; a new one starts as not deleted.
    const char flag = t.rec[0];
    t.rec.assign(t.hdr.recordLength, ' ');
    t.rec[0] = t.appending ? ' ' : flag;
    for (std::size_t i = 0; i < t.hdr.fields.size(); ++i) {
        const char type = t.hdr.fields[i].type;
        if (type == 'M' || type == 'G' || type == 'P') {
            // An empty pending memo, not just an empty field, makes the next write set the block
            // to 0 and count the old memo as released.
            t.memos[i] = std::string();
            // In a binary field four spaces would read as block 0x20202020, so it needs real
            // zeros. In a text field blanks already mean 0.
            if (t.hdr.fields[i].width == 4)
                t.SetMemoBlock(t.hdr.fields[i], 0);
        }
    }
    // Append writes the buffer in any case, so changed matters for existing records alone.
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
    // The limit keeps the new record number at or below 0xFFFFFFFE.
    if (t.hdr.count >= 0xFFFFFFFEu)
        return Status::DiskFull(t.dbfPath + ": table full");
    // The new record starts where the end-of-file mark stood and overwrites it; the mark is
    // written again after the record.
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
    // Takes the record out of the first keysIn tags, cuts the file back to its old end and
    // restores the end mark. The header needs no repair, because its count is the last thing
    // Append writes.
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
            // The insert into tag i failed, so the tags before it are the ones that hold the key:
            // with i = 2, tags 0 and 1.
            undo(i);
            return s;
        }
    }
    // 4. the record count
    dbf::Header h = t.hdr;
    // Set in a copy, so t.hdr keeps the old count and date if the write below fails.
    h.count = n;
    dbf::Today(h.year, h.month, h.day);
    unsigned char b[7];
    dbf::EncodeDateAndCount(h, b);
    // Date (3 bytes) and count (4 bytes) lie side by side from offset 1 and go out in one write.
    // Until then the stored count does not include the new record.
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
    // If a later step fails, the append stays open; the next Settle gives it up.
    if (Status s = AppendStart(); !s)
        return s;
    if (Status s = Blank(); !s)
        return s;
    return Append();
}

Status Table::Delete()
{
    // The mark is the first byte of the record. It is set in the buffer, and the record keeps its
    // place and its memos.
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
    // Makes the next write back store the buffer even when no field was assigned.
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
    // During an append this writes nothing; the new record reaches the file through Append.
    return m_impl->WriteBack();
}

Status Table::Sync()
{
    Impl& t = *m_impl;
    // Written back first, so that the syncs below cover the latest edits. It runs before the
    // read-only test, so its errors are still reported.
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
    // Takes no lock; it tells whether the record exists in an open, writable table.
    const Impl& t = *m_impl;
    return !t.closed && !t.readOnly && recno >= 1 && recno <= t.hdr.count;
}

// --- fields -----------------------------------------------------------------------------------------------------

std::string Table::FieldText(Field field) const
{
    Impl& t = *m_impl;
    // With no return path for errors, a missing record, an unbound field and a memo that cannot be
    // read all give an empty text.
    if (!t.HasRecord() || field.m_index < 0 || static_cast<std::size_t>(field.m_index) >= t.hdr.fields.size())
        return {};
    const dbf::Field& f = t.hdr.fields[static_cast<std::size_t>(field.m_index)];
    if (f.type == 'M') {
        Result<std::string> m = const_cast<Table*>(this)->MemoRead(field);
        if (!m)
            return {};
        // Memo text is cut to 256 bytes, as is a wide field below. General and picture fields do
        // not come this way and give their raw record bytes.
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
    // Setting the mark it already has does not count as a change, so deleting twice causes no
    // second write.
    if (rec[0] != flag) {
        rec[0] = flag;
        if (!appending)
            changed = true;
    }
    return Status::Ok();
}

// Shared test for field access: returns the index for hdr.fields and memos. With memo set, the
// field must also be of type M, G or P.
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
    // Cut or filled to the width: in a field of 5, "abcdefg" is stored as "abcde" and "ab" as "ab"
    // with three spaces, so nothing of the old text remains.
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
    // A pending memo wins over the file, so a read after an assignment sees the new text before it
    // is saved.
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
        // length is that of the whole memo even when bytes is cut: 1000 pending bytes with
        // maxBytes 64 give 64 bytes and length 1000.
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
    // Reads the block header alone, so asking for the length of a large memo is cheap.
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
    // Keeps the length within 32 bits for the casts above and below the limit in MemoFile::Append,
    // so an overlong memo is refused here and not at the save.
    if (bytes.size() > 0x7FFFFFF0u)
        return Status::InvalidArgument("memo too long");
    // A copy, so the caller's bytes need not outlive the call. The memo file is not touched until
    // the record is written.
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
    // The first append loads the stored memo, and later ones extend that copy. Stored "abc" plus
    // "de" is saved as a new memo "abcde" and not added to the old blocks.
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
    // Pending edits are written first, so that the walk sees their keys. Afterwards the table has
    // no current record, and the caller must move to one.
    if (Status s = t.Settle(); !s)
        return s;
    t.recno = 0;
    t.cursorValid = false;
    TagState& tag = t.tags[static_cast<std::size_t>(t.selected)];
    // A cursor of its own. The walk goes through the tag entry by entry from the start, so its
    // cost grows with the size of the tag.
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
    // An empty value means that the walk reached the end and the record has no entry in this tag;
    // a read failure is returned as a status above.
    return std::optional<std::string>();
}

} // namespace xbase
