/*
 * Reads and adds memos in a file divided into equal blocks; a memo is known by the number of its
 * first block, and that number times the block size is its byte offset. Open or Create sets the
 * block size and the next block to write, which Append uses and then moves on. Reading checks the
 * block and the stored length against the file size before any memo bytes are handed out. A
 * changed memo gets fresh blocks, so the caller must store the returned number in its record.
 */
#include "xbase/Fpt.h"

#include "xbase/Bytes.h"

#include <algorithm>
#include <cstring>

namespace xbase::fpt {

using namespace xbase::bytes;

namespace {
// Bytes read together with a block header at most: memos of a table tend to be alike, so the length of the last
// one read is read with the next header, and a memo costs one read.
constexpr std::size_t kMaxGuess = 65536;
} // namespace

Result<MemoFile> MemoFile::Open(const std::string& path, Access access)
{
    Result<File> f = File::Open(path, access);
    if (!f)
        return f.status();
    MemoFile m;
    m.m_file = std::move(*f);
    unsigned char h[8];
    if (m.m_file.size() < kHeaderSize)
        return Status::Corrupt(path + ": truncated memo header");
    if (Status s = m.m_file.ReadExact(0, h, sizeof h); !s)
        return s;
    m.m_headerNextFree = DecodeBE32(h);
    m.m_blockSize = DecodeBE16(h + 6);
    if (m.m_blockSize == 0)
        return Status::Corrupt(path + ": memo block size 0");
    // New memos go to the end of the file, whatever the header says: a next free block inside the header, short
    // of the end (after an interrupted write) or far past it (a damaged header) is never followed.
    const std::uint64_t firstBlock = (kHeaderSize + m.m_blockSize - 1) / m.m_blockSize;
    // Rounds up, so a file that ends inside a block continues at the next boundary: 1000 bytes in
    // blocks of 64 give block 16, at offset 1024.
    const std::uint64_t endBlock = (m.m_file.size() + m.m_blockSize - 1) / m.m_blockSize;
    // At the upper limit Append still fails cleanly, because any memo takes at least one block and
    // the next number would no longer fit 32 bits.
    m.m_nextFree = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::max(firstBlock, endBlock), 0xFFFFFFFFULL));
    return m;
}

// blockSize must be 1 to 65535: it is a divisor here and is stored in two bytes. With 64 the first
// memo block is 8 (512 / 64); with 1024 it is 1, and the rest of block 0 after the header is
// unused.
Result<MemoFile> MemoFile::Create(File file, std::uint32_t blockSize)
{
    MemoFile m;
    m.m_file = std::move(file);
    m.m_blockSize = blockSize;
    m.m_nextFree = (kHeaderSize + blockSize - 1) / blockSize;
    m.m_headerNextFree = m.m_nextFree;
    unsigned char h[kHeaderSize] = {};
    EncodeBE32(h, m.m_nextFree);
    EncodeBE16(h + 6, static_cast<std::uint16_t>(blockSize));
    if (Status s = m.m_file.Write(0, h, sizeof h); !s)
        return s;
    return m;
}

// With blocks of 64, a memo of 56 bytes fills one block together with its 8-byte header, and one
// of 57 bytes needs two.
std::uint32_t MemoFile::BlocksFor(std::uint64_t bytes) const
{
    return static_cast<std::uint32_t>((kBlockHeaderSize + bytes + m_blockSize - 1) / m_blockSize);
}

Status MemoFile::CheckBlock(std::uint32_t block, std::uint32_t& length) const
{
    // Multiplied in 64 bits, since a block number times the block size can pass 4 GB. Block 0 lies
    // in the file header and is refused by the next test.
    const std::uint64_t at = static_cast<std::uint64_t>(block) * m_blockSize;
    if (at < kHeaderSize || at + kBlockHeaderSize > m_file.size())
        return Status::Corrupt(m_file.path() + ": memo block " + std::to_string(block) + " outside the file");
    unsigned char h[kBlockHeaderSize];
    if (Status s = m_file.ReadExact(at, h, sizeof h); !s)
        return s;
    length = DecodeBE32(h + 4);
    if (at + kBlockHeaderSize + length > m_file.size())
        return Status::Corrupt(m_file.path() + ": memo at block " + std::to_string(block) + " longer than the file");
    return Status::Ok();
}

Status MemoFile::ReadHead(std::uint32_t block, std::size_t want, std::string& out, std::uint32_t& length,
                          std::size_t& have) const
{
    out.clear();
    const std::uint64_t at = static_cast<std::uint64_t>(block) * m_blockSize;
    if (at < kHeaderSize || at + kBlockHeaderSize > m_file.size())
        return Status::Corrupt(m_file.path() + ": memo block " + std::to_string(block) + " outside the file");
    // The read stops at the end of the file: with want 512, a memo at offset 1024 of a 1152-byte
    // file gives 128 bytes, not 520. The test above keeps the subtraction from wrapping.
    const std::size_t first =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlockHeaderSize + want, m_file.size() - at));
    out.resize(first);
    Result<std::size_t> got = m_file.ReadSome(at, out.data(), first);
    if (!got)
        return got.status();
    if (*got < kBlockHeaderSize)
        return Status::Corrupt(m_file.path() + ": truncated memo block");
    length = DecodeBE32(U(out.data()) + 4);
    if (at + kBlockHeaderSize + length > m_file.size())
        return Status::Corrupt(m_file.path() + ": memo at block " + std::to_string(block) + " longer than the file");
    // This counts what arrived after the header, which may run past a short memo into padding or
    // the next memo. Callers must cut it to length.
    have = *got - kBlockHeaderSize;
    return Status::Ok();
}

Status MemoFile::Read(std::uint32_t block, std::string& out) const
{
    // One read for the header and the first bytes; a second only for a memo longer than the last one.
    std::uint32_t length = 0;
    std::size_t have = 0;
    if (Status s = ReadHead(block, m_readGuess, out, length, have); !s)
        return s;
    // Kept between 64 and kMaxGuess: a memo of 10 bytes sets the guess to 64, one of 100000 to
    // 65536. It changes the number of reads, not the result.
    m_readGuess = std::clamp<std::size_t>(length, 64, kMaxGuess);
    if (length <= have) {
        out.erase(0, kBlockHeaderSize);
        out.resize(length);
        return Status::Ok();
    }
    std::string whole(length, '\0');
    std::memcpy(whole.data(), out.data() + kBlockHeaderSize, have);
    // The second read starts where the first stopped. For a memo of 600 bytes with 512 already
    // here, it fetches the last 88.
    const std::uint64_t rest = static_cast<std::uint64_t>(block) * m_blockSize + kBlockHeaderSize + have;
    if (Status s = m_file.ReadExact(rest, whole.data() + have, length - have); !s)
        return s;
    out = std::move(whole);
    return Status::Ok();
}

Status MemoFile::ReadPrefix(std::uint32_t block, std::size_t maxBytes, std::string& out, std::uint32_t& length) const
{
    std::size_t have = 0;
    if (Status s = ReadHead(block, maxBytes, out, length, have); !s)
        return s;
    out.erase(0, kBlockHeaderSize);
    // A short memo ends before maxBytes: with maxBytes 100 and a length of 10, the other bytes
    // read belong to padding or a later memo and are dropped.
    out.resize(std::min<std::size_t>(have, length));
    return Status::Ok();
}

Result<std::uint32_t> MemoFile::Length(std::uint32_t block) const
{
    std::uint32_t length = 0;
    if (Status s = CheckBlock(block, length); !s)
        return s;
    return length;
}

Status MemoFile::WriteAt(std::uint32_t block, std::string_view bytes)
{
    // One write of header, bytes and the padding to the block boundary.
    const std::uint64_t at = static_cast<std::uint64_t>(block) * m_blockSize;
    const std::uint64_t total = static_cast<std::uint64_t>(BlocksFor(bytes.size())) * m_blockSize;
    // Zero-filled, so the padding is zeros. A memo of 100 bytes in blocks of 64 makes a 128-byte
    // write with 20 of padding, and the file ends on a block boundary.
    std::string buf(static_cast<std::size_t>(total), '\0');
    unsigned char h[kBlockHeaderSize];
    EncodeBE32(h, kTypeText);
    EncodeBE32(h + 4, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(buf.data(), h, sizeof h);
    std::memcpy(buf.data() + kBlockHeaderSize, bytes.data(), bytes.size());
    return m_file.Write(at, buf.data(), buf.size());
}

Status MemoFile::SetNextFree(std::uint32_t next)
{
    unsigned char b[4];
    EncodeBE32(b, next);
    // The fields below change after the header is written. If this fails, the next Append uses the
    // same blocks again, whose number no caller has received.
    if (Status s = m_file.Write(0, b, sizeof b); !s)
        return s;
    m_nextFree = next;
    m_headerNextFree = next;
    return Status::Ok();
}

Result<std::uint32_t> MemoFile::Append(std::string_view bytes)
{
    if (bytes.size() > 0xFFFFFFFFu - kBlockHeaderSize)
        return Status::InvalidArgument("memo too long");
    const std::uint32_t block = m_nextFree;
    const std::uint64_t next = static_cast<std::uint64_t>(block) + BlocksFor(bytes.size());
    // The sum is taken in 64 bits so that it cannot wrap round to a low block and lead to writing
    // over older memos.
    if (next > 0xFFFFFFFFULL)
        return Status::DiskFull(m_file.path() + ": memo file full");
    if (Status s = WriteAt(block, bytes); !s)
        return s;
    if (Status s = SetNextFree(static_cast<std::uint32_t>(next)); !s)
        return s;
    return block;
}

Result<std::uint32_t> MemoFile::Write(std::string_view bytes)
{
    // 0 can stand for "no memo" because block 0 holds the file header.
    if (bytes.empty())
        return std::uint32_t{0};
    return Append(bytes);
}

} // namespace xbase::fpt
