// Whole-file rewrites: Pack and MemoCompress write new files beside the old ones and rename them into place.
#include "xbase/TableImpl.h"

#include "xbase/FileNames.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace xbase {

using namespace xbase::bytes;

namespace {

// One rewrite of the table's files: each new file is made beside the one it replaces (".new~", with the old
// one's permissions), removed again when the rewrite fails before its renames, and renamed into place, in the
// order the files were made, by Finish.
class Rewrite
{
public:
    explicit Rewrite(Table::Impl& table) : m_table(table) {}
    Rewrite(const Rewrite&) = delete;
    Rewrite& operator=(const Rewrite&) = delete;
    ~Rewrite()
    {
        if (!m_committing)
            for (const auto& move : m_moves)
                (void)RemoveFile(move.first);
    }

    // A new, empty file that is to replace path.
    Result<File> Beside(const std::string& path)
    {
        const std::string temp = path + kNewSuffix;
        if (Status s = RemoveFile(temp); !s)
            return s;
        struct stat st
        {
        };
        const unsigned mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0600;
        Result<File> f = File::Create(temp, mode);
        if (f)
            m_moves.push_back({temp, path});
        return f;
    }

    // Makes newDbf durable and locks it before it takes the old one's name, renames every new file into place
    // (a stop between the renames is completed by the next open) and reloads the table from them.
    Status Finish(File newDbf)
    {
        if (Status s = newDbf.Sync(); !s)
            return s;
        if (Status s = newDbf.Lock(LockKind::Exclusive); !s)
            return s;
        m_committing = true;
        if (Status s = m_table.Commit(m_moves); !s)
            return m_table.Abandon(s);
        m_table.dbf = std::move(newDbf);
        return m_table.Reload();
    }

private:
    Table::Impl& m_table;
    std::vector<std::pair<std::string, std::string>> m_moves; // new file, the file it replaces
    bool m_committing = false;
};

} // namespace

// Finishes the renames of a rewrite whose new files were complete (the swap list exists); see Commit.
Status RollForward(const std::string& dbfPath, const std::string& base)
{
    const std::string list = dbfPath + kSwapSuffix;
    if (!FileExists(list))
        return Status::Ok();
    Result<File> f = File::Open(list, Access::ReadOnly);
    if (!f)
        return f.status();
    if (f->size() > 16384)
        return Status::Corrupt(list + ": too long");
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
            return Status::Corrupt(list + ": names a file outside the table");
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

Status Table::Pack()
{
    Impl& t = *m_impl;
    t.memoTally.exact = false; // the memo file is written afresh, or part of it
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (Status s = t.Settle(); !s)
        return s;
    const dbf::Header old = t.hdr;
    Rewrite rewrite(t);
    Result<File> nd = rewrite.Beside(t.dbfPath);
    if (!nd)
        return nd.status();
    File newDbf = std::move(*nd);

    // Records that stay, in their order, then the count and the end mark.
    dbf::Header h = old;
    dbf::Today(h.year, h.month, h.day);
    h.count = 0;
    std::string out;
    Status copied = ForEachRecordChunk(t.dbf, old, old.count, [&](std::uint32_t, std::uint32_t n, std::string_view in) {
        out.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            const char* r = in.data() + static_cast<std::size_t>(i) * old.recordLength;
            if (r[0] != dbf::kDeleted)
                out.append(r, old.recordLength);
        }
        if (out.empty())
            return Status::Ok();
        if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), out.data(), out.size()); !s)
            return s;
        h.count += static_cast<std::uint32_t>(out.size() / old.recordLength);
        return Status::Ok();
    });
    if (!copied)
        return copied;
    {
        std::string head(old.headerLength, '\0');
        if (Status s = t.dbf.ReadExact(0, head.data(), head.size()); !s)
            return s;
        dbf::EncodeDateAndCount(h, U(head.data()) + 1);
        if (Status s = newDbf.Write(0, head.data(), head.size()); !s)
            return s;
        const unsigned char eof = dbf::kEndOfFile;
        if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), &eof, 1); !s)
            return s;
    }
    std::optional<File> newCdx;
    if (t.cdx) {
        Result<File> nc = rewrite.Beside(t.cdxPath);
        if (!nc)
            return nc.status();
        cdx::PageFile pf(std::move(*nc));
        if (Status s = t.BuildIndex(pf, h.count, newDbf, h); !s)
            return s;
        if (Status s = pf.file().Sync(); !s)
            return s;
        newCdx = std::move(pf.file());
    }
    return rewrite.Finish(std::move(newDbf));
}

Status Table::MemoCompress()
{
    Impl& t = *m_impl;
    t.memoTally.exact = false; // the memo file is written afresh, or part of it
    if (Status s = t.NeedWritable(); !s)
        return s;
    if (Status s = t.Settle(); !s)
        return s;
    if (!t.fpt)
        return Status::Ok();
    // The memo file is renamed into place first, then the table that points into it.
    Rewrite rewrite(t);
    Result<File> nf = rewrite.Beside(t.fptPath);
    if (!nf)
        return nf.status();
    Result<fpt::MemoFile> nm = fpt::MemoFile::Create(std::move(*nf), t.fpt->blockSize());
    if (!nm)
        return nm.status();
    fpt::MemoFile newFpt = std::move(*nm);
    Result<File> nd = rewrite.Beside(t.dbfPath);
    if (!nd)
        return nd.status();
    File newDbf = std::move(*nd);

    const dbf::Header& h = t.hdr;
    {
        std::string head(h.headerLength, '\0');
        if (Status s = t.dbf.ReadExact(0, head.data(), head.size()); !s)
            return s;
        if (Status s = newDbf.Write(0, head.data(), head.size()); !s)
            return s;
    }
    std::string r, memo;
    std::string saved = t.rec;
    for (std::uint32_t n = 1; n <= h.count; ++n) {
        if (Status s = t.ReadRecord(n, r); !s)
            return s;
        t.rec = r;
        for (const dbf::Field& f : h.fields) {
            if (!(f.type == 'M' || f.type == 'G' || f.type == 'P'))
                continue;
            const std::uint32_t block = t.MemoBlock(f, r);
            if (block == 0)
                continue;
            if (Status s = t.fpt->Read(block, memo); !s)
                return s;
            Result<std::uint32_t> nb = newFpt.Append(memo);
            if (!nb)
                return nb.status();
            t.SetMemoBlock(f, *nb);
        }
        if (Status s = newDbf.Write(h.RecordOffset(n), t.rec.data(), t.rec.size()); !s)
            return s;
    }
    t.rec = saved;
    const unsigned char eof = dbf::kEndOfFile;
    if (Status s = newDbf.Write(h.RecordOffset(h.count + 1), &eof, 1); !s)
        return s;
    if (Status s = newFpt.file().Sync(); !s)
        return s;
    return rewrite.Finish(std::move(newDbf));
}

Result<Table::MemoSpace> Table::MeasureMemoSpace()
{
    Impl& t = *m_impl;
    if (t.closed)
        return Status::InvalidArgument("table is closed");
    if (Status s = t.Settle(); !s)
        return s;
    MemoSpace space;
    if (!t.fpt)
        return space;
    const std::uint64_t blockSize = t.fpt->blockSize();
    space.fileBytes = t.fpt->file().size();
    space.liveBytes = (fpt::kHeaderSize + blockSize - 1) / blockSize * blockSize;
    const dbf::Header& h = t.hdr;
    Status read = ForEachRecord(t.dbf, h, h.count, [&](std::uint32_t, std::string_view r) {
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
        return Status::Ok();
    });
    if (!read)
        return read;
    return space;
}

} // namespace xbase
