/*
 * Cuts a finished zip archive into a split set and joins such a set back into one archive, without
 * unpacking any member. SplitArchive reads the directory, copies the members through PartWriter in
 * the order of their bytes, notes in each entry where its header landed, and writes the directory
 * and end records last, once those places are known. PartWriter holds the open part and its number
 * and moves on when the size limit is reached or the medium is full. For the way back,
 * JoinedReader presents the parts as one run of bytes, and JoinParts turns disk and offset pairs
 * into plain offsets in it.
 */
#include "transfer/SplitZipSet.h"

#include <algorithm>
#include <cerrno>
#include <functional>

namespace splitzip {

namespace {

constexpr std::uint64_t kMinimumPartSize = 64 * 1024;
constexpr std::size_t kCopyPiece = 1 << 20;

// Writes pieces into the current part, moving to the next when a piece does not fit or the medium is full.
class PartWriter
{
public:
    // The factory is held by reference and must outlive the writer. Start has to succeed before
    // anything else is written, since the write methods use m_part unchecked.
    PartWriter(PartFactory& factory, std::uint64_t partSize) : m_factory(factory), m_partSize(partSize) {}

    // The disk (0-based) and offset where the next byte goes, once a part is open.
    std::uint32_t Disk() const { return static_cast<std::uint32_t>(m_number - 1); }
    std::uint64_t Offset() const { return m_part ? m_part->Written() : 0; }
    int Parts() const { return m_number; }

    bool Start()
    {
        if (!Open(false))
            return false;
        // Not through Whole: when part 1 must start again elsewhere, RecoverFrom writes the signature there.
        std::string signature;
        AppendLE32(signature, kSplitSignature);
        const int error = m_part->Write(signature.data(), signature.size());
        return error == 0 || RecoverFrom(error, 0);
    }

    // A piece that must not be cut (a header, the end records): placed whole in one part.
    bool Whole(const std::string& bytes)
    {
        return Whole([&](std::uint32_t, std::uint64_t) { return bytes; });
    }
    // The same for a piece whose bytes name where it lies: encoded again for each place it is tried at.
    bool Whole(const std::function<std::string(std::uint32_t disk, std::uint64_t offset)>& encode)
    {
        // Each successful recovery has opened another part, so the next round encodes for the new
        // place and tries again.
        for (;;) {
            std::string bytes = encode(Disk(), Offset());
            // A piece longer than a whole part cannot be helped by another part: at offset 0 it is
            // written anyway and that part grows past m_partSize. Room() allows for this by not
            // going below 0.
            if (Offset() + bytes.size() > m_partSize && Offset() > 0) {
                if (!Next(false))
                    return false;
                bytes = encode(Disk(), Offset());
            }
            const std::uint64_t before = Offset();
            const int error = m_part->Write(bytes.data(), bytes.size());
            if (error == 0)
                return true;
            if (!RecoverFrom(error, before))
                return false;
        }
    }

    // Bytes that may be cut anywhere (member data).
    bool Data(const char* bytes, std::size_t length)
    {
        while (length > 0) {
            if (Offset() >= m_partSize && !Next(false))
                return false;
            // Does not wrap: the line above has left the offset below m_partSize. With a limit of
            // 65536, an offset of 65000 and 1000 bytes to go, 536 go here and 464 into the next
            // part.
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, m_partSize - Offset()));
            const std::uint64_t before = Offset();
            const int error = m_part->Write(bytes, n);
            if (error != 0) {
                if (!RecoverFrom(error, before))
                    return false;
                // Neither bytes nor length has moved, so the whole piece is sent again;
                // RecoverFrom has cut off whatever part of it had reached the full medium.
                continue;
            }
            bytes += n;
            length -= n;
        }
        return true;
    }

    // Room left in the current part.
    std::uint64_t Room() const { return m_partSize - std::min(m_partSize, Offset()); }
    bool NewPart() { return Next(false); }

    SplitResult Failure() const
    {
        SplitResult r;
        r.parts = m_number;
        r.errorNumber = m_errorNumber;
        r.error = m_error;
        return r;
    }

private:
    bool Open(bool afterFullDisk)
    {
        // Raised before the attempt, so the message names the part that could not be made and
        // Failure() counts it.
        ++m_number;
        int error = 0;
        m_part = m_factory.OpenPart(m_number, afterFullDisk, &error);
        if (!m_part) {
            // When the factory gives no reason after a full disk, the failure is still reported as
            // a lack of space; otherwise the number stays 0.
            m_errorNumber = error != 0 ? error : (afterFullDisk ? ENOSPC : 0);
            m_error = "cannot create part " + std::to_string(m_number);
            return false;
        }
        return true;
    }

    bool Next(bool afterFullDisk)
    {
        // The finished part's sink is released before the next is asked for, so two are not held
        // at once. If Open then fails, m_part is null and callers must stop.
        m_part.reset();
        return Open(afterFullDisk);
    }

    // A write failed: when the medium is full, the part ends at what was whole before it and the piece goes on in a
    // part elsewhere. A part left empty is given back and asked for again (part 1 keeps its number too).
    bool RecoverFrom(int error, std::uint64_t before)
    {
        // Truncating is tried for space errors alone; other errors, and a part that cannot be cut
        // back, end the split with the error of the write.
        if (!IsSpaceError(error) || m_part->TruncateTo(before) != 0) {
            m_errorNumber = error;
            m_error = "cannot write part " + std::to_string(m_number);
            return false;
        }
        // Four bytes in part 1 are just the split signature, so such a part holds nothing of the
        // archive and counts as empty.
        const bool empty = before == 0 || (m_number == 1 && before <= 4);
        m_part.reset();
        if (empty) { // nothing of the set is on that disk: the part is made again on the next one
            m_factory.DiscardPart(m_number);
            // Undoes the count so that Open arrives at the same number. If part 3 fills up at
            // offset 0, the number drops to 2 and part 3 is made again; had it held data, part 4
            // would follow.
            --m_number;
        }
        if (!Open(true)) {
            if (m_errorNumber == 0)
                m_errorNumber = error;
            return false;
        }
        if (m_number == 1) { // part 1 started again elsewhere: it opens with the signature
            std::string signature;
            AppendLE32(signature, kSplitSignature);
            return m_part->Write(signature.data(), signature.size()) == 0 || RecoverFrom(error, 0);
        }
        return true;
    }

    PartFactory& m_factory;
    // Upper limit for a part's length in bytes; a full medium can end a part earlier.
    std::uint64_t m_partSize;
    // Null before Start and after a failed Open.
    std::unique_ptr<PartSink> m_part;
    // Counts from 1, while the disk numbers in the zip records count from 0.
    int m_number = 0;
    int m_errorNumber = 0;
    std::string m_error;
};

// Reads at most kCopyPiece bytes at a time to bound memory; Data cuts these pieces further where a
// part ends.
bool CopyRange(Reader& from, std::uint64_t position, std::uint64_t length, PartWriter& to)
{
    std::string buffer;
    while (length > 0) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(length, kCopyPiece));
        buffer.resize(n);
        if (!from.ReadAt(position, buffer.data(), n) || !to.Data(buffer.data(), n))
            return false;
        position += n;
        length -= n;
    }
    return true;
}

// The copy is byte for byte, without the split signature a set begins with, so the offsets in its
// directory stay right. A failed copy is left in place for the caller to discard.
SplitResult CopyWhole(Reader& whole, PartFactory& parts)
{
    SplitResult r;
    int error = 0;
    std::unique_ptr<PartSink> part = parts.OpenPart(1, false, &error);
    if (!part) {
        r.errorNumber = error;
        r.error = "cannot create the archive";
        return r;
    }
    std::string buffer;
    for (std::uint64_t at = 0; at < whole.Size();) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(whole.Size() - at, kCopyPiece));
        buffer.resize(n);
        if (!whole.ReadAt(at, buffer.data(), n)) {
            r.error = "cannot read the archive";
            return r;
        }
        if (const int e = part->Write(buffer.data(), n); e != 0) {
            r.errorNumber = e;
            r.error = "cannot write the archive";
            return r;
        }
        at += n;
    }
    r.ok = true;
    r.parts = 1;
    return r;
}

} // namespace

// These are the errors that a part on another medium can get round: a full disk, a used-up quota,
// and a file grown past the size its file system or process limit allows.
bool IsSpaceError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

SplitResult SplitArchive(Reader& whole, std::uint64_t partSize, PartFactory& parts)
{
    SplitResult result;
    partSize = std::max(partSize, kMinimumPartSize);
    std::string why;
    // Read before a part is opened, so an archive whose directory is damaged leaves no output
    // behind.
    std::optional<Directory> dir = ReadDirectory(whole, {}, &why);
    if (!dir) {
        result.error = why;
        return result;
    }
    if (whole.Size() <= partSize) {
        SplitResult copied = CopyWhole(whole, parts);
        if (copied.ok || !IsSpaceError(copied.errorNumber))
            return copied;
        // It does not fit where it goes after all: a set whose parts end where the disks fill up.
        parts.DiscardPart(1);
    }

    // Members in the order of their bytes; each runs up to the next member's header or the directory.
    std::vector<std::size_t> order(dir->entries.size());
    // Indexes are sorted instead of the entries, so the directory is later written in its own
    // order.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return dir->entries[a].localOffset < dir->entries[b].localOffset; });

    PartWriter writer(parts, partSize);
    if (!writer.Start())
        return writer.Failure();
    for (std::size_t k = 0; k < order.size(); ++k) {
        CentralEntry& entry = dir->entries[order[k]];
        // Works while entries are being rewritten because the next one in order still has its
        // offset in the source archive. What lies between a member's data and the next header,
        // such as a data descriptor, is copied along with it.
        const std::uint64_t end = k + 1 < order.size() ? dir->entries[order[k + 1]].localOffset : dir->directoryOffset;
        const std::optional<LocalHeader> local = ReadLocalHeader(whole, entry.localOffset);
        if (!local || entry.localOffset + local->headerLength > end) {
            result.error = "damaged member header";
            return result;
        }
        std::string header(static_cast<std::size_t>(local->headerLength), '\0');
        if (!whole.ReadAt(entry.localOffset, header.data(), header.size())) {
            result.error = "cannot read the archive";
            return result;
        }
        // The header goes whole into one part; where it landed is what the directory records.
        if (writer.Room() < header.size() && !writer.NewPart())
            return writer.Failure();
        // Must be worked out before entry.localOffset is overwritten with the new place below.
        const std::uint64_t dataStart = entry.localOffset + local->headerLength;
        entry.diskStart = writer.Disk();
        entry.localOffset = writer.Offset();
        if (!writer.Whole(header))
            return writer.Failure();
        // Compares where the header ended with where it was expected to end. Say 50 bytes were
        // meant for disk 1 at 60000 but the disk was full: the writer then stands on disk 2 at
        // offset 50, and the entry gets disk 2, offset 0.
        if (writer.Disk() != entry.diskStart || writer.Offset() != entry.localOffset + header.size()) {
            // the medium filled up under the header: it was written again at the start of a new part
            entry.diskStart = writer.Disk();
            entry.localOffset = writer.Offset() - header.size();
        }
        if (!CopyRange(whole, dataStart, end - dataStart, writer))
            return writer.Failure();
    }

    // The directory and the end records, in the last part when they fit in one.
    std::string directory;
    // Encoded here just to learn the size; the loop below encodes and writes entry by entry so
    // that none is cut.
    for (const CentralEntry& entry : dir->entries)
        directory += EncodeCentralEntry(entry);
    const std::size_t endRoom = kZip64EndSize + kZip64LocatorSize + kEndSize + dir->comment.size();
    // Counts the ZIP64 records whether or not they will be needed. With parts of 65536 bytes and
    // 3000 left, a need of 5000 opens a new part, but a need of 70000 fits in none, so the
    // directory starts here and runs on into the next.
    if (writer.Room() < directory.size() + endRoom && directory.size() + endRoom <= partSize && !writer.NewPart())
        return writer.Failure();
    EndValues end;
    end.comment = dir->comment;
    end.entries = dir->entries.size();
    bool first = true;
    for (const CentralEntry& entry : dir->entries) {
        const std::string bytes = EncodeCentralEntry(entry);
        const std::uint32_t disk = writer.Disk();
        if (!writer.Whole(bytes))
            return writer.Failure();
        // The position is known only after the write, since Whole may have changed parts. The
        // count restarts on each new disk: with six entries on disk 2 and four on disk 3 it climbs
        // to 6, falls to 0 and ends at 4.
        if (first || writer.Disk() != disk) {
            if (first) {
                end.directoryDisk = writer.Disk();
                end.directoryOffset = writer.Offset() - bytes.size();
            }
            end.entriesOnLastDisk = 0;
            first = false;
        }
        ++end.entriesOnLastDisk;
        end.directorySize += bytes.size();
    }
    // With no entries the loop set no position, yet the end record must still name one for the
    // empty directory.
    if (first) {
        end.directoryDisk = writer.Disk();
        end.directoryOffset = writer.Offset();
    }
    // Both values are saved because the end records may move to a later disk, which then holds no
    // directory entries, and because the encoder overwrites end.entriesOnLastDisk at each try.
    const std::uint32_t directoryLastDisk = writer.Disk();
    const std::uint64_t entriesThere = end.entriesOnLastDisk;
    const bool ended = writer.Whole([&](std::uint32_t disk, std::uint64_t offset) {
        end.lastDisk = disk;
        end.zip64EndPosition = offset;
        end.entriesOnLastDisk = disk == directoryLastDisk ? entriesThere : 0;
        return EncodeEnd(end);
    });
    if (!ended)
        return writer.Failure();
    result.ok = true;
    result.parts = writer.Parts();
    return result;
}

std::optional<std::uint32_t> LastDiskOf(Reader& lastPart)
{
    // The lone last part: its end record names its own disk, and a ZIP64 locator (when present) the disk count.
    const std::uint64_t size = lastPart.Size();
    if (size < kEndSize)
        return std::nullopt;
    // The archive comment after the end record is at most 65535 bytes long, so the record must
    // begin within this tail.
    const std::size_t tailLength = static_cast<std::size_t>(std::min<std::uint64_t>(size, kEndSize + 65535));
    std::string tail(tailLength, '\0');
    if (!lastPart.ReadAt(size - tailLength, tail.data(), tailLength))
        return std::nullopt;
    const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
    // Goes backwards from the last place where a record fits. A signature counts only if the
    // comment length stored with it stays inside the file, which passes over most chance matches.
    for (std::size_t i = tailLength - kEndSize + 1; i-- > 0;) {
        if (DecodeLE32(t + i) != kEndSignature || i + kEndSize + DecodeLE16(t + i + 20) > tailLength)
            continue;
        // The end record has 16 bits for the disk number, the locator 32 bits for the number of
        // disks. For a set of three parts they read 2 and 3, and both lead to 2.
        std::uint32_t disk = DecodeLE16(t + i + 4);
        if (i >= kZip64LocatorSize && DecodeLE32(t + i - kZip64LocatorSize) == kZip64LocatorSignature) {
            const std::uint32_t disks = DecodeLE32(t + i - kZip64LocatorSize + 16);
            if (disks > 0)
                disk = disks - 1;
        }
        return disk;
    }
    return std::nullopt;
}

// The readers are borrowed and must outlive this object.
JoinedReader::JoinedReader(std::vector<Reader*> parts) : m_parts(std::move(parts))
{
    // A leading signature is hidden only when there are several parts; a single file keeps its own
    // offsets.
    if (m_parts.size() > 1 && m_parts.front()->Size() >= 4) {
        unsigned char head[4];
        if (m_parts.front()->ReadAt(0, head, 4)) {
            const std::uint32_t signature = DecodeLE32(head);
            if (signature == kSplitSignature || signature == kSingleSpanSignature)
                m_skip = 4;
        }
    }
    // m_starts holds the joined offset at which each part begins. Parts of 100, 100 and 40 bytes
    // with a 4-byte signature start at 0, 96 and 196, and the total is 236.
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        m_starts.push_back(at);
        at += m_parts[i]->Size() - (i == 0 ? m_skip : 0);
    }
    m_size = at;
}

bool JoinedReader::ReadAt(std::uint64_t offset, void* buffer, std::size_t length)
{
    // Written without a sum, so a huge offset or length cannot wrap round and pass.
    if (offset > m_size || length > m_size - offset)
        return false;
    auto* out = static_cast<char*>(buffer);
    // Picks the last part that starts at or before offset: with starts 0, 96 and 196, offset 96
    // belongs to the second part. Further parts are read from their beginning, and an empty one
    // adds nothing.
    std::size_t i =
        static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), offset) - m_starts.begin()) - 1;
    while (length > 0) {
        if (i >= m_parts.size())
            return false;
        const std::uint64_t inPart = offset - m_starts[i] + (i == 0 ? m_skip : 0);
        const std::uint64_t available = m_parts[i]->Size() - inPart;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(available, length));
        if (n > 0 && !m_parts[i]->ReadAt(inPart, out, n))
            return false;
        out += n;
        offset += n;
        length -= n;
        ++i;
    }
    return true;
}

std::optional<std::uint64_t> JoinedReader::PositionOf(std::uint32_t disk, std::uint64_t offset) const
{
    if (disk >= m_parts.size())
        return std::nullopt;
    const std::uint64_t skip = disk == 0 ? m_skip : 0;
    // Offsets in the zip records count from the part's first byte, signature included: with the
    // sizes above, disk 0 offset 4 is 0 and disk 1 offset 20 is 116. An offset equal to the part's
    // size is accepted and means the start of the next part.
    if (offset < skip || offset > m_parts[disk]->Size())
        return std::nullopt;
    return m_starts[disk] + offset - skip;
}

JoinResult JoinParts(const std::vector<Reader*>& parts, Sink& out, std::size_t maxEntries)
{
    JoinResult result;
    if (parts.empty()) {
        result.error = "no parts";
        return result;
    }
    JoinedReader joined(parts);
    std::string why;
    std::optional<Directory> dir = ReadDirectory(
        joined, [&](std::uint32_t d, std::uint64_t o) { return joined.PositionOf(d, o); }, &why, maxEntries);
    if (!dir) {
        result.error = why;
        return result;
    }
    // Catches a part too many or too few before a byte is written to out.
    if (dir->lastDisk + 1 != parts.size()) {
        result.error = "the set has a different number of parts";
        return result;
    }
    const std::uint64_t directoryStart = *joined.PositionOf(dir->directoryDisk, dir->directoryOffset);
    std::string buffer;
    // Everything before the directory is copied unchanged from joined offset 0, so a position in
    // the joined reader is also the position in the output. A failure from here on leaves an
    // unfinished archive in out.
    for (std::uint64_t at = 0; at < directoryStart;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(directoryStart - at, kCopyPiece));
        buffer.resize(n);
        if (!joined.ReadAt(at, buffer.data(), n)) {
            result.error = "cannot read a part";
            return result;
        }
        if (const int e = out.Write(buffer.data(), n); e != 0) {
            result.errorNumber = e;
            result.error = "cannot write the joined archive";
            return result;
        }
        at += n;
    }
    std::string directory;
    // Takes a copy, so the directory that was read keeps its disk numbers and offsets.
    for (CentralEntry entry : dir->entries) {
        const std::optional<std::uint64_t> position = joined.PositionOf(entry.diskStart, entry.localOffset);
        if (!position || *position >= directoryStart) {
            result.error = "a member lies outside the set";
            return result;
        }
        entry.diskStart = 0;
        entry.localOffset = *position;
        directory += EncodeCentralEntry(entry);
    }
    EndValues end;
    end.entries = end.entriesOnLastDisk = dir->entries.size();
    // The size has to be taken before the end records are appended to the same string, as it also
    // fixes where they begin.
    end.directorySize = directory.size();
    end.directoryOffset = directoryStart;
    end.zip64EndPosition = directoryStart + directory.size();
    end.comment = dir->comment;
    directory += EncodeEnd(end);
    if (const int e = out.Write(directory.data(), directory.size()); e != 0) {
        result.errorNumber = e;
        result.error = "cannot write the joined archive";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace splitzip
