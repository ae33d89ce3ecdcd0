/*
 * Converts index nodes and tag headers between FoxPro compact index bytes and their in-memory
 * form, and builds whole trees from sorted entries. In a leaf, packed entries grow up from the
 * header while key bytes, stripped of shared prefixes and trailing fill, grow down from the page
 * end; sizing, encoding, decoding and building must count those bytes alike. Interior nodes hold
 * whole keys, each with a record number and a child offset. Building writes leaves left to right,
 * then derives each upper level from the last entry of every node below. Page offsets and file
 * access go through PageFile, which can answer reads from a copy of the file's start.
 */
#include "xbase/Cdx.h"

#include "xbase/Bytes.h"

#include <algorithm>
#include <cstring>

namespace xbase::cdx {

using namespace xbase::bytes;

namespace {

// Position of the highest set bit, counted from 1: 10 (binary 1010) gives 4, 255 gives 8, and 0
// gives 0.
int BitsFor(std::uint64_t value)
{
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return bits;
}

std::uint64_t Mask(int bits)
{
    // A 64-bit value shifted by 64 is undefined in C++, so the full mask needs its own branch.
    // Mask(4) is 15.
    return bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
}

// Scans back from the end, so fill bytes inside the key do not count. A key made only of fill
// gives its whole length.
int TrailCount(std::string_view key, char trail)
{
    int n = 0;
    for (std::size_t i = key.size(); i > 0 && key[i - 1] == trail; --i)
        ++n;
    return n;
}

// Bytes shared with the previous key, as FoxPro counts them: never reaching into the trailing bytes of this
// key or of the previous one.
int DupCount(std::string_view prev, int prevTrail, std::string_view key, int trail)
{
    // The larger trailing count caps the comparison. With spaces as fill, "AB   " followed by "AB
    // C" has trailing counts 3 and 0, so the limit is 2 and two bytes are shared, although four
    // match.
    const int limit = static_cast<int>(key.size()) - std::max(prevTrail, trail);
    int n = 0;
    while (n < limit && prev[static_cast<std::size_t>(n)] == key[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

// Bytes a leaf needs for its entries and key bytes (without the 24-byte header).
int LeafBytes(const Node& node, char trail)
{
    // The largest record number sets the entry width for the whole leaf, so one large number can
    // make every entry a byte wider.
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : node.recs)
        maxRec = std::max(maxRec, r);
    const LeafLayout layout = LeafLayoutFor(node.keyLength, maxRec);
    int total = node.count() * layout.entryBytes;
    int prevTrail = 0;
    for (int i = 0; i < node.count(); ++i) {
        const std::string_view key = node.key(i);
        const int trl = TrailCount(key, trail);
        const int dup = i == 0 ? 0 : DupCount(node.key(i - 1), prevTrail, key, trl);
        total += node.keyLength - dup - trl;
        prevTrail = trl;
    }
    return total;
}

// Unsigned byte order from position `from` on; keys are short and differ early, so a plain loop beats a call.
inline int CompareBytes(const char* a, const char* b, std::size_t from, std::size_t n)
{
    // The casts matter where char is signed: without them 0xE9 would sort before 'A'.
    for (std::size_t k = from; k < n; ++k)
        if (a[k] != b[k])
            return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]) ? -1 : 1;
    return 0;
}

} // namespace

// Orders by key bytes, then by length (a prefix sorts first, "AB" before "ABC"), then by record
// number. The record number gives equal keys a definite order, the same one DecodeNode demands
// inside a node.
int Compare(std::string_view a, std::uint32_t recA, std::string_view b, std::uint32_t recB)
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = CompareBytes(a.data(), b.data(), 0, n);
    if (c != 0)
        return c;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    if (recA != recB)
        return recA < recB ? -1 : 1;
    return 0;
}

// Keys lie end to end in one string, so entry 3 with 10-byte keys starts at byte 30. The key must
// be exactly keyLength bytes, or every later key would be read from the wrong place. An index
// equal to the count appends; child is ignored for a leaf.
void Node::Insert(int i, std::string_view key, std::uint32_t rec, std::uint32_t child)
{
    keys.insert(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), key.data(), key.size());
    recs.insert(recs.begin() + i, rec);
    if (!leaf())
        children.insert(children.begin() + i, child);
}

// Removes the entry from each parallel array, so that one index still names the same entry in all
// of them.
void Node::Erase(int i)
{
    keys.erase(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), static_cast<std::size_t>(keyLength));
    recs.erase(recs.begin() + i);
    if (!leaf())
        children.erase(children.begin() + i);
}

// Leaves the child offset alone: an interior entry keeps its subtree while its key and record
// number change. The key must be keyLength bytes, as for Insert.
void Node::Set(int i, std::string_view key, std::uint32_t rec)
{
    keys.replace(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), static_cast<std::size_t>(keyLength),
                 key);
    recs[static_cast<std::size_t>(i)] = rec;
}

// Picks the narrowest entry, from 3 bytes up, that holds both counts and the record number;
// leftover bits go to the record number. Keys of 10 bytes need 4 bits for each count, as a count
// can be 10 itself. Three bytes then leave 16 bits, enough up to record 65535; a maxRec of 70000
// needs 17, so the entry takes 4 bytes and recBits becomes 24.
LeafLayout LeafLayoutFor(int keyLength, std::uint32_t maxRec)
{
    LeafLayout l{};
    l.dupBits = l.trailBits = BitsFor(static_cast<std::uint64_t>(keyLength));
    const int needRec = std::max(1, BitsFor(maxRec));
    l.entryBytes = 3;
    while (l.entryBytes * 8 - 2 * l.dupBits < needRec)
        ++l.entryBytes;
    l.recBits = l.entryBytes * 8 - 2 * l.dupBits;
    return l;
}

// Interior keys are not compressed, so the key length alone decides. The 8 bytes are the record
// number and the child offset, 4 each.
int InteriorCapacity(int keyLength)
{
    return kInteriorSpace / (keyLength + 8);
}

// Returns false when the entries do not fit. The page is then partly filled and without its header
// fields, so it must not be written to the file.
bool EncodeLeaf(const Node& node, char trail, unsigned char* page)
{
    std::memset(page, 0, kPageSize);
    std::uint32_t maxRec = 0;
    for (std::uint32_t r : node.recs)
        maxRec = std::max(maxRec, r);
    const LeafLayout layout = LeafLayoutFor(node.keyLength, maxRec);
    int info = kLeafHeaderSize;
    int dataEnd = static_cast<int>(kPageSize);
    int prevTrail = 0;
    for (int i = 0; i < node.count(); ++i) {
        const std::string_view key = node.key(i);
        const int trl = TrailCount(key, trail);
        const int dup = i == 0 ? 0 : DupCount(node.key(i - 1), prevTrail, key, trl);
        const int chunk = node.keyLength - dup - trl;
        // Tested before this entry is stored, so neither area overwrites the other. They may meet
        // exactly, which leaves no free bytes.
        if (info + layout.entryBytes > dataEnd - chunk)
            return false;
        dataEnd -= chunk;
        std::memcpy(page + dataEnd, key.data() + dup, static_cast<std::size_t>(chunk));
        // The record number takes the low bits, then the shared count, then the trailing count.
        // With 10-byte keys and 3-byte entries, record 5 with 2 shared and 3 trailing bytes packs
        // to 0x320005.
        const std::uint64_t v = static_cast<std::uint64_t>(node.recs[static_cast<std::size_t>(i)]) |
                                (static_cast<std::uint64_t>(dup) << layout.recBits) |
                                (static_cast<std::uint64_t>(trl) << (layout.recBits + layout.dupBits));
        EncodeLEn(page + info, v, layout.entryBytes);
        info += layout.entryBytes;
        prevTrail = trl;
    }
    EncodeLE16(page + 0, node.attr);
    EncodeLE16(page + 2, static_cast<std::uint16_t>(node.count()));
    EncodeLE32(page + 4, node.left);
    EncodeLE32(page + 8, node.right);
    // The free space is the gap between the last entry and the lowest key byte.
    EncodeLE16(page + 12, static_cast<std::uint16_t>(dataEnd - info));
    // This field has only 32 bits, but recBits can be larger: 20-byte keys with a 32-bit record
    // number need 6-byte entries, which leave 38 bits. DecodeNode works from the bit counts
    // further on, not from the stored masks.
    EncodeLE32(page + 14, static_cast<std::uint32_t>(Mask(std::min(layout.recBits, 32))));
    page[18] = static_cast<unsigned char>(Mask(layout.dupBits));
    page[19] = static_cast<unsigned char>(Mask(layout.trailBits));
    page[20] = static_cast<unsigned char>(layout.recBits);
    page[21] = static_cast<unsigned char>(layout.dupBits);
    page[22] = static_cast<unsigned char>(layout.trailBits);
    page[23] = static_cast<unsigned char>(layout.entryBytes);
    return true;
}

// Does not check the size: the caller must keep the count within InteriorCapacity, or the loop
// writes past the page. Record numbers and child offsets are big-endian here, unlike the
// little-endian header fields and leaf entries.
void EncodeInterior(const Node& node, unsigned char* page)
{
    std::memset(page, 0, kPageSize);
    EncodeLE16(page + 0, node.attr);
    EncodeLE16(page + 2, static_cast<std::uint16_t>(node.count()));
    EncodeLE32(page + 4, node.left);
    EncodeLE32(page + 8, node.right);
    const std::size_t kl = static_cast<std::size_t>(node.keyLength);
    unsigned char* p = page + kInteriorHeaderSize;
    for (int i = 0; i < node.count(); ++i) {
        std::memcpy(p, node.key(i).data(), kl);
        EncodeBE32(p + kl, node.recs[static_cast<std::size_t>(i)]);
        EncodeBE32(p + kl + 4, node.children[static_cast<std::size_t>(i)]);
        p += kl + 8;
    }
}

// The page stores neither the key length nor the fill byte, so both must come from the caller.
// Counts and lengths are checked before the copies that depend on them. After an error, out may
// hold part of the node and must not be used.
Status DecodeNode(const unsigned char* page, std::uint32_t offset, int keyLength, char trail, Node& out,
                  const std::string& path)
{
    auto corrupt = [&](const std::string& what) {
        return Status::Corrupt(path + ": node " + std::to_string(offset) + ": " + what);
    };
    out.offset = offset;
    out.keyLength = keyLength;
    out.attr = DecodeLE16(page);
    out.keys.clear();
    out.recs.clear();
    out.children.clear();
    if (out.attr > (kAttrRoot | kAttrLeaf))
        return corrupt("node attribute " + std::to_string(out.attr));
    const int count = DecodeLE16(page + 2);
    out.left = DecodeLE32(page + 4);
    out.right = DecodeLE32(page + 8);
    const std::size_t kl = static_cast<std::size_t>(keyLength);

    if (out.leaf()) {
        const int recBits = page[20];
        const int dupBits = page[21];
        const int trailBits = page[22];
        const int entryBytes = page[23];
        // An entry is read as one 64-bit value, which is why 8 bytes is the most it may take, and
        // the three fields together must fit inside it.
        if (entryBytes < 1 || entryBytes > 8 || recBits < 1 || dupBits > 8 || trailBits > 8 ||
            recBits + dupBits + trailBits > entryBytes * 8)
            return corrupt("leaf bit layout " + std::to_string(recBits) + "/" + std::to_string(dupBits) + "/" +
                           std::to_string(trailBits) + " in " + std::to_string(entryBytes) + " bytes");
        // The count comes from the page and can be as high as 65535. Checking it first keeps the
        // entry reads inside the node and bounds the buffers sized from it below.
        if (count * entryBytes > kLeafSpace)
            return corrupt("key count " + std::to_string(count) + " overflows the node");
        const int infoEnd = kLeafHeaderSize + count * entryBytes;
        const std::uint64_t recMask = Mask(recBits), dupMask = Mask(dupBits), trailMask = Mask(trailBits);
        out.keys.resize(static_cast<std::size_t>(count) * kl);
        out.recs.resize(static_cast<std::size_t>(count));
        char* keys = out.keys.data();
        int dataEnd = static_cast<int>(kPageSize);
        for (int i = 0; i < count; ++i) {
            const std::uint64_t v = DecodeLEn(page + kLeafHeaderSize + i * entryBytes, entryBytes);
            const std::uint64_t rec = v & recMask;
            // The first key of a node shares nothing, whatever its count says.
            const int dup = i == 0 ? 0 : static_cast<int>((v >> recBits) & dupMask);
            const int trl = static_cast<int>((v >> (recBits + dupBits)) & trailMask);
            // Otherwise chunk would be negative and turn into a huge copy length. With 10-byte
            // keys, 7 shared and 5 trailing bytes would give -2.
            if (dup + trl > keyLength)
                return corrupt("key " + std::to_string(i) + " duplicate and trailing counts exceed the key length");
            const int chunk = keyLength - dup - trl;
            // Key bytes may reach down to the end of the entries, but not into them.
            if (dataEnd - chunk < infoEnd)
                return corrupt("keys longer than the node");
            dataEnd -= chunk;
            char* key = keys + static_cast<std::size_t>(i) * kl;
            // Keys must be rebuilt in order, since each takes its start from the finished key
            // before it. The first key has dup 0 and so never reads in front of the buffer.
            if (dup > 0)
                std::memcpy(key, key - kl, static_cast<std::size_t>(dup));
            std::memcpy(key + dup, page + dataEnd, static_cast<std::size_t>(chunk));
            std::memset(key + dup + chunk, static_cast<unsigned char>(trail), static_cast<std::size_t>(trl));
            // The field can be wider than 32 bits, so the value is checked before it is narrowed.
            // Build refuses record number 0 as well.
            if (rec == 0 || rec > 0xFFFFFFFFULL)
                return corrupt("record number " + std::to_string(rec));
            out.recs[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(rec);
            if (i > 0) {
                // The first dup bytes are the previous key's: the order shows from there on.
                const int c = CompareBytes(key - kl, key, static_cast<std::size_t>(dup), kl);
                // Equal keys need rising record numbers, so the same key and record twice counts
                // as corrupt.
                if (c > 0 || (c == 0 && out.recs[static_cast<std::size_t>(i - 1)] >= rec))
                    return corrupt("keys out of order in a leaf");
            }
        }
    } else {
        // An empty leaf is accepted, being what Build writes for an index without entries, but an
        // interior node without keys leads to no child.
        if (count < 1)
            return corrupt("interior node without keys");
        if (count * (keyLength + 8) > kInteriorSpace)
            return corrupt("key count " + std::to_string(count) + " overflows the node");
        out.keys.resize(static_cast<std::size_t>(count) * kl);
        out.recs.resize(static_cast<std::size_t>(count));
        out.children.resize(static_cast<std::size_t>(count));
        const unsigned char* p = page + kInteriorHeaderSize;
        for (int i = 0; i < count; ++i, p += kl + 8) {
            char* key = out.keys.data() + static_cast<std::size_t>(i) * kl;
            std::memcpy(key, p, kl);
            const std::uint32_t rec = DecodeBE32(p + kl);
            out.recs[static_cast<std::size_t>(i)] = rec;
            out.children[static_cast<std::size_t>(i)] = DecodeBE32(p + kl + 4);
            if (i > 0) {
                const int c = CompareBytes(key - kl, key, 0, kl);
                if (c > 0 || (c == 0 && out.recs[static_cast<std::size_t>(i - 1)] >= rec))
                    return corrupt("keys out of order in an interior node");
            }
        }
    }
    return Status::Ok();
}

// --- PageFile -------------------------------------------------------------------------------------------------

Status PageFile::CheckRange(std::uint32_t offset, std::uint32_t length, const char* what) const
{
    // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFE00 plus 512 would wrap to 0 and
    // pass.
    if (offset == kNoPage || offset % kPageSize != 0 || static_cast<std::uint64_t>(offset) + length > m_file.size())
        return Status::Corrupt(m_file.path() + ": " + what + " at " + std::to_string(offset) + " outside the file");
    return Status::Ok();
}

// Uses the copy in m_head only when the whole range lies in it; a range that runs past its end is
// read entirely from the file.
Status PageFile::Read(std::uint32_t offset, unsigned char* buf, std::uint32_t length) const
{
    if (static_cast<std::uint64_t>(offset) + length <= m_head.size()) {
        std::memcpy(buf, m_head.data() + offset, length);
        return Status::Ok();
    }
    return m_file.ReadExact(offset, buf, length);
}

// Writes the file first, then patches the part of m_head that overlaps, so later reads see the new
// bytes. With a head of 1024 bytes, writing 1024 bytes at 512 updates its last 512.
Status PageFile::Write(std::uint32_t offset, const unsigned char* buf, std::uint32_t length)
{
    Status s = m_file.Write(offset, buf, length);
    if (!s)
        m_head.clear(); // what the file holds there is not known
    else if (offset < m_head.size())
        std::memcpy(m_head.data() + offset, buf, std::min<std::size_t>(length, m_head.size() - offset));
    return s;
}

// Keeps up to length bytes from the start of the file for Read, fewer when the file is shorter.
// The old copy is dropped first and the new one set only after a complete read, so a failure
// leaves Read going to the file.
Status PageFile::ReadHead(std::uint32_t length)
{
    m_head.clear();
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(length, m_file.size())), '\0');
    if (Status s = m_file.ReadExact(0, head.data(), head.size()); !s)
        return s;
    m_head = std::move(head);
    return Status::Ok();
}

// Reserves space without writing. The file size is rounded up to a page boundary, and m_next
// remembers what was already handed out, so calls made before the file grows get different
// offsets.
std::uint32_t PageFile::Allocate(std::uint32_t length)
{
    const std::uint64_t end = (m_file.size() + kPageSize - 1) / kPageSize * kPageSize;
    const std::uint64_t at = std::max(end, m_next);
    m_next = at + length;
    return static_cast<std::uint32_t>(at);
}

// --- what fits a page, and trees built whole ------------------------------------------------------------------

bool Tree::Fits(const Node& node) const
{
    // A leaf's size depends on its contents, so it is worked out from the entries; an interior
    // node only needs its count compared.
    if (node.leaf())
        return LeafBytes(node, m_trail) <= kLeafSpace;
    return node.count() <= InteriorCapacity(m_keyLength);
}

// Builds from the leaves up and returns the root's offset. The entries must already be in
// Compare's order, which is not checked here: DecodeNode would later reject the nodes otherwise.
// Nothing else may allocate from the file meanwhile, as sibling links are predicted.
Result<std::uint32_t> Tree::Build(PageFile& file, const std::vector<BuildEntry>& sorted, int keyLength, char trail)
{
    unsigned char page[kPageSize];
    // What a finished node passes to the level above: its last key and record number, and its
    // offset.
    struct Up
    {
        std::string key;
        std::uint32_t rec;
        std::uint32_t child;
    };
    std::vector<Up> level;

    Node leaf;
    leaf.attr = kAttrLeaf;
    leaf.keyLength = keyLength;
    std::uint32_t prevOffset = kNoPage;
    // Running size of the leaf being filled.
    int chunks = 0, prevTrail = 0;
    std::uint32_t maxRec = 0;
    // Writes the leaf being filled, notes it for the level above and clears it and its running
    // totals for the next one.
    auto flush = [&](bool lastNode) -> Status {
        leaf.offset = file.Allocate();
        leaf.left = prevOffset;
        // The next leaf is not allocated yet, but consecutive single-page allocations are
        // adjacent, so its offset is known already.
        leaf.right = lastNode ? kNoPage : leaf.offset + kPageSize;
        // An empty level here means no leaf came before, so this one is the whole tree and also
        // its root.
        if (lastNode && level.empty())
            leaf.attr = kAttrLeaf | kAttrRoot;
        if (!EncodeLeaf(leaf, trail, page))
            return Status::InvalidArgument("index build: leaf overflow");
        if (Status s = file.Write(leaf.offset, page, kPageSize); !s)
            return s;
        // Only an index without entries gets here with an empty leaf. It has no last key to pass
        // up, so level stays empty and Build returns this leaf as the root.
        if (leaf.count() > 0)
            level.push_back({std::string(leaf.key(leaf.count() - 1)), leaf.recs.back(), leaf.offset});
        prevOffset = leaf.offset;
        leaf.keys.clear();
        leaf.recs.clear();
        chunks = 0;
        prevTrail = 0;
        maxRec = 0;
        return Status::Ok();
    };
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const BuildEntry& e = sorted[i];
        if (static_cast<int>(e.key.size()) != keyLength || e.rec == 0)
            return Status::InvalidArgument("index build: bad key");
        // When the entry does not fit, the leaf is flushed and the second attempt sizes it for the
        // fresh one, where it shares nothing and must be counted anew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int trl = TrailCount(e.key, trail);
            const int dup = leaf.count() == 0 ? 0 : DupCount(leaf.key(leaf.count() - 1), prevTrail, e.key, trl);
            const std::uint32_t newMax = std::max(maxRec, e.rec);
            // The entry width is worked out again for all entries, as this record number may widen
            // them. With 10-byte keys, 50 entries up to record 65535 take 3 bytes each; adding
            // record 70000 makes it 51 times 4, or 204 bytes, instead of 153.
            const int size =
                (leaf.count() + 1) * LeafLayoutFor(keyLength, newMax).entryBytes + chunks + (keyLength - dup - trl);
            if (size <= kLeafSpace) {
                leaf.Insert(leaf.count(), e.key, e.rec);
                chunks += keyLength - dup - trl;
                prevTrail = trl;
                maxRec = newMax;
                break;
            }
            if (Status s = flush(false); !s)
                return s;
        }
    }
    // Runs even when there were no entries, so every index has at least one leaf.
    if (Status s = flush(true); !s)
        return s;
    if (level.size() <= 1)
        return prevOffset; // the one leaf is the root

    const int capacity = InteriorCapacity(keyLength);
    // Each pass groups the nodes of one level under parents until one node is left. With a
    // capacity of 20, 450 leaves get 23 parents, those get 2, and these get the root.
    while (level.size() > 1) {
        std::vector<Up> upper;
        prevOffset = kNoPage;
        // When all entries fit one node, this pass writes only that node, and it is the root.
        const bool top = static_cast<int>(level.size()) <= capacity;
        for (std::size_t from = 0; from < level.size(); from += static_cast<std::size_t>(capacity)) {
            const std::size_t to = std::min(level.size(), from + static_cast<std::size_t>(capacity));
            Node n;
            n.attr = top ? kAttrRoot : 0;
            n.keyLength = keyLength;
            for (std::size_t k = from; k < to; ++k)
                n.Insert(n.count(), level[k].key, level[k].rec, level[k].child);
            n.offset = file.Allocate();
            n.left = prevOffset;
            // Predicts the right neighbour as the leaves do: the next node of this level gets the
            // next page.
            n.right = to < level.size() ? n.offset + kPageSize : kNoPage;
            EncodeInterior(n, page);
            if (Status s = file.Write(n.offset, page, kPageSize); !s)
                return s;
            upper.push_back({std::string(n.key(n.count() - 1)), n.recs.back(), n.offset});
            prevOffset = n.offset;
        }
        level = std::move(upper);
    }
    return level.front().child;
}

// --- tag headers ----------------------------------------------------------------------------------------------

Status DecodeTagHeader(const unsigned char* b, TagHeader& out, const std::string& where)
{
    out = TagHeader{};
    out.root = DecodeLE32(b + 0);
    out.keyLength = DecodeLE16(b + 12);
    out.options = b[14];
    out.descending = DecodeLE16(b + 502) != 0;
    if (out.keyLength < 1 || out.keyLength > kMaxKeyLength)
        return Status::Corrupt(where + ": key length " + std::to_string(out.keyLength));
    if (!(out.options & kOptCompact))
        return Status::Unsupported(where + ": not a compact index");
    // Reads one text from the pool by its stored position and length. The text ends at the first
    // NUL or at the stored length, whichever comes first, so a missing terminator does not lead
    // outside the pool.
    auto pooled = [&](int posAt, int lenAt, std::string& text) -> Status {
        const int pos = DecodeLE16(b + posAt);
        const int len = DecodeLE16(b + lenAt);
        if (pos + len > 512)
            return Status::Corrupt(where + ": expression outside its pool");
        const char* p = reinterpret_cast<const char*>(b + 512 + pos);
        std::size_t n = 0;
        while (n < static_cast<std::size_t>(len) && p[n] != '\0')
            ++n;
        text.assign(p, n);
        return Status::Ok();
    };
    if (Status s = pooled(508, 510, out.expression); !s)
        return s;
    if (Status s = pooled(504, 506, out.filter); !s)
        return s;
    return Status::Ok();
}

// Lays out the pool as key expression, NUL, filter, NUL. For an 8-byte key expression the filter
// starts at 9. The NULs come from the memset, and an empty filter is stored with length 1, which
// reads back as empty.
void EncodeTagHeader(const TagHeader& h, unsigned char* b)
{
    std::memset(b, 0, kHeaderSize);
    EncodeLE32(b + 0, h.root);
    EncodeLE32(b + 4, kNoPage); // no free node list
    EncodeLE16(b + 12, static_cast<std::uint16_t>(h.keyLength));
    b[14] = h.options;
    b[15] = 1; // signature
    EncodeLE16(b + 502, h.descending ? 1 : 0);
    // Each text is cut at 250 bytes, so both with their NULs take at most 502 of the pool's 512. A
    // caller that needs longer expressions refused must check before this.
    const std::size_t kl = std::min<std::size_t>(h.expression.size(), 250);
    const std::size_t fl = std::min<std::size_t>(h.filter.size(), 250);
    EncodeLE16(b + 504, static_cast<std::uint16_t>(kl + 1)); // FOR expression: after the key expression
    EncodeLE16(b + 506, static_cast<std::uint16_t>(fl + 1));
    EncodeLE16(b + 508, 0); // key expression at the start of the pool
    EncodeLE16(b + 510, static_cast<std::uint16_t>(kl + 1));
    std::memcpy(b + 512, h.expression.data(), kl);
    std::memcpy(b + 512 + kl + 1, h.filter.data(), fl);
}

} // namespace xbase::cdx
