#pragma once

// The FoxPro memo file (.FPT): a 512-byte header (next free block and block size, big-endian), then blocks; a
// memo starts at a block with its type (1 = text) and length, big-endian, followed by its bytes. Layout in
// docs/formats/fpt.md.

#include "xbase/File.h"
#include "xbase/Status.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase::fpt {

constexpr std::uint32_t kHeaderSize = 512;    // next free block 4, unused 2, block size 2, unused 504
constexpr std::uint32_t kBlockHeaderSize = 8; // type 4, length 4
constexpr std::uint32_t kDefaultBlockSize = 64;
constexpr std::uint32_t kTypeText = 1;

class MemoFile
{
public:
    static Result<MemoFile> Open(const std::string& path, Access access);
    // Writes the header of a new, empty memo file into file (which must be empty).
    static Result<MemoFile> Create(File file, std::uint32_t blockSize = kDefaultBlockSize);

    File& file() { return m_file; }
    std::uint32_t blockSize() const { return m_blockSize; }
    // The next free block as the header says (new memos go to the end of the file whatever it says).
    std::uint32_t headerNextFree() const { return m_headerNextFree; }

    // The memo at block; Corrupt when the block or its length lies outside the file.
    Status Read(std::uint32_t block, std::string& out) const;
    Result<std::uint32_t> Length(std::uint32_t block) const;
    // The first bytes of the memo at block, at most maxBytes, in one read, and its whole length; checked as Read
    // checks.
    Status ReadPrefix(std::uint32_t block, std::size_t maxBytes, std::string& out, std::uint32_t& length) const;
    // Stores bytes as a new memo in fresh blocks at the end, written before the header's next free block moves
    // past them; returns its block (0 for empty bytes). The blocks of the memo it replaces are never written
    // over: a stop part-way leaves the old memo whole, and no other tool that rewrites the file can be misled by
    // a list of free blocks.
    Result<std::uint32_t> Write(std::string_view bytes);
    // The blocks a memo of that many bytes occupies, its header included.
    std::uint32_t BlocksFor(std::uint64_t bytes) const;
    // Appends a memo at the end (for rewriting a memo file); returns its block.
    Result<std::uint32_t> Append(std::string_view bytes);

private:
    Status CheckBlock(std::uint32_t block, std::uint32_t& length) const;
    // Reads the memo header at block and up to `want` bytes after it into out (header included); length is the
    // memo's, have the bytes of it read.
    Status ReadHead(std::uint32_t block, std::size_t want, std::string& out, std::uint32_t& length,
                    std::size_t& have) const;
    Status WriteAt(std::uint32_t block, std::string_view bytes);
    Status SetNextFree(std::uint32_t next);

    File m_file;
    std::uint32_t m_blockSize = kDefaultBlockSize;
    std::uint32_t m_nextFree = 0;
    std::uint32_t m_headerNextFree = 0;
    mutable std::size_t m_readGuess = 512; // bytes read with a memo's header: the length of the last memo read
};

} // namespace xbase::fpt
