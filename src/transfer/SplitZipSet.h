#pragma once

// Split ("disk-spanning") archives: a whole zip archive cut into parts (name.z01, name.z02, ..., name.zip), and a
// set of parts joined back into one archive that libzip can open. Standard library only.

#include "transfer/ZipStructures.h"

#include <memory>

namespace splitzip {

// A part being written. Written() counts the bytes it holds; TruncateTo takes back bytes that were not all written.
class PartSink : public Sink
{
public:
    virtual std::uint64_t Written() const = 0;
    virtual int TruncateTo(std::uint64_t size) = 0;
};

// Makes the parts of a set as the splitter needs them.
class PartFactory
{
public:
    virtual ~PartFactory() = default;
    // Part number (1-based), in the folder of the part before, or, when afterFullDisk, in a folder the user names
    // for it. nullptr when it cannot be made (or the user gives up); *error is then an errno value, or 0.
    virtual std::unique_ptr<PartSink> OpenPart(int number, bool afterFullDisk, int* error) = 0;
    // A part that the splitter left empty is given back (to be removed).
    virtual void DiscardPart(int number) = 0;
};

// True for the errno values that mean the medium is full: ENOSPC, EDQUOT, EFBIG.
bool IsSpaceError(int error);

struct SplitResult
{
    bool ok = false;
    int parts = 0;       // parts written (the last is the .zip)
    int errorNumber = 0; // the errno of a failed write or open, 0 for anything else
    std::string error;   // what failed
};

// Cuts the whole archive into parts of at most partSize bytes (at least 64 KiB): the split signature opens part 1,
// no header is cut, every central header names the disk of its local header and its offset there, and the end
// records lie whole in the last part. A write that fails for lack of room ends its part at the last whole header
// or data piece and goes on in a part opened with afterFullDisk. An archive that fits one part is copied as it is.
SplitResult SplitArchive(Reader& whole, std::uint64_t partSize, PartFactory& parts);

// The number of the last disk that a lone last part names in its end records (0 for a whole archive); nullopt
// when it holds no end record.
std::optional<std::uint32_t> LastDiskOf(Reader& lastPart);

// The parts of a set, in order, seen as the one archive they make: the bytes of all parts after the signature.
class JoinedReader : public Reader
{
public:
    explicit JoinedReader(std::vector<Reader*> parts);
    std::uint64_t Size() const override { return m_size; }
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override;
    // Where an offset on a disk lies in the joined bytes.
    std::optional<std::uint64_t> PositionOf(std::uint32_t disk, std::uint64_t offset) const;

private:
    std::vector<Reader*> m_parts;
    std::vector<std::uint64_t> m_starts; // joined position of each part's first byte (part 0: after the signature)
    std::uint64_t m_skip = 0;
    std::uint64_t m_size = 0;
};

struct JoinResult
{
    bool ok = false;
    int errorNumber = 0; // errno of a failed write
    std::string error;
};

// Writes the one archive that the parts (in order; the last is the .zip) make: the members' bytes as they are,
// then the central directory and end records with every disk number 0 and every offset counted from the start.
JoinResult JoinParts(const std::vector<Reader*>& parts, Sink& out, std::size_t maxEntries = 65535 * 16);

} // namespace splitzip
