/*
 * Reads, searches, changes and builds B+trees of fixed-length keys in the pages of a compact index
 * file. Load turns a page into a cached Node, and Store encodes and caches a fresh copy, so
 * cursors holding older nodes stay readable. A cursor carries the path from root to leaf: a
 * descent fills it, Step moves it, and StoreAt and RemoveNodeAt climb it to adjust the parents.
 * Entries are ordered by key bytes, then record number, and each parent entry is an upper bound
 * for its child. PageFile hands out new pages and mirrors the start of the file in memory.
 */
#include "xbase/Cdx.h"

#include "xbase/Bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace xbase::cdx {

using namespace xbase::bytes;

namespace {

// Counts the binary digits of value: 10 is 1010 and gives 4. Zero gives 0, so LeafLayoutFor asks
// for at least one record bit.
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
    // Shifting a 64-bit value by 64 is undefined, so the full mask is a case of its own.
    return bits >= 64 ? ~0ULL : ((1ULL << bits) - 1);
}

// Counts the fill bytes at the end of a key, which a leaf records as a number instead of storing
// them. With a space as trail, "AB   " gives 3.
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
    // The limit keeps dup plus trail within the key length, so the stored part cannot be negative.
    // With spaces as trail, "A    " followed by "A  B " has the limit 5 - 4 = 1: one byte counts
    // as shared although three agree.
    const int limit = static_cast<int>(key.size()) - std::max(prevTrail, trail);
    int n = 0;
    while (n < limit && prev[static_cast<std::size_t>(n)] == key[static_cast<std::size_t>(n)])
        ++n;
    return n;
}

// Bytes a leaf needs for its entries and key bytes (without the 24-byte header).
int LeafBytes(const Node& node, char trail)
{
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
        // The sum must match what EncodeLeaf writes, since Fits decides from it whether a node is
        // split.
        total += node.keyLength - dup - trl;
        prevTrail = trl;
    }
    return total;
}

// Unsigned byte order from position `from` on; keys are short and differ early, so a plain loop beats a call.
inline int CompareBytes(const char* a, const char* b, std::size_t from, std::size_t n)
{
    // Plain char may be signed; without the casts, bytes from 0x80 up could sort before ASCII.
    for (std::size_t k = from; k < n; ++k)
        if (a[k] != b[k])
            return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]) ? -1 : 1;
    return 0;
}

} // namespace

// Orders entries by key, then by record number, so equal keys of different records have a definite
// place. A key that begins a longer one sorts before it, so a search with a partial key lands on
// the first key starting with it.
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

// Puts an entry before position i; i equal to the count appends. The key must have exactly
// keyLength bytes, as entry i is found at i * keyLength, and the node's kind must be set
// beforehand because it decides whether child is kept.
void Node::Insert(int i, std::string_view key, std::uint32_t rec, std::uint32_t child)
{
    keys.insert(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), key.data(), key.size());
    recs.insert(recs.begin() + i, rec);
    if (!leaf())
        children.insert(children.begin() + i, child);
}

void Node::Erase(int i)
{
    keys.erase(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), static_cast<std::size_t>(keyLength));
    recs.erase(recs.begin() + i);
    if (!leaf())
        children.erase(children.begin() + i);
}

// The child of an interior entry is left alone, so the entry still leads to the same page.
void Node::Set(int i, std::string_view key, std::uint32_t rec)
{
    keys.replace(static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength), static_cast<std::size_t>(keyLength),
                 key);
    recs[static_cast<std::size_t>(i)] = rec;
}

// Divides the bits of a leaf entry. Key length 10 needs 4 bits for each count; with 100 as the
// greatest record, 3 bytes leave 24 - 8 = 16 record bits. Record 70000 needs 17, so every entry of
// the leaf grows to 4 bytes with 24 record bits.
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

// An entry is the whole key plus 4 bytes each for record number and child offset, so the capacity
// depends on the key length alone.
int InteriorCapacity(int keyLength)
{
    return kInteriorSpace / (keyLength + 8);
}

// Fills the page from both ends: entries grow up from the header, key bytes grow down from the
// page end. Returns false when the two would overlap; the page is then partly filled and must not
// be written.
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
        // Just the bytes between the shared start and the trailing fill are stored. After "ABC  ",
        // the key "ABD  " has dup 2 and trail 2, which leaves the single byte D.
        const int chunk = node.keyLength - dup - trl;
        if (info + layout.entryBytes > dataEnd - chunk)
            return false;
        dataEnd -= chunk;
        std::memcpy(page + dataEnd, key.data() + dup, static_cast<std::size_t>(chunk));
        // The record number takes the low bits, then come dup and trail. With 16 record bits and
        // 4-bit counts, record 5, dup 2 and trail 3 give 0x320005.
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
    EncodeLE16(page + 12, static_cast<std::uint16_t>(dataEnd - info));
    // The mask field has 4 bytes, but recBits can be greater: key length 1 with a 32-bit record
    // number needs 5-byte entries, which leaves 38 record bits.
    EncodeLE32(page + 14, static_cast<std::uint32_t>(Mask(std::min(layout.recBits, 32))));
    page[18] = static_cast<unsigned char>(Mask(layout.dupBits));
    page[19] = static_cast<unsigned char>(Mask(layout.trailBits));
    page[20] = static_cast<unsigned char>(layout.recBits);
    page[21] = static_cast<unsigned char>(layout.dupBits);
    page[22] = static_cast<unsigned char>(layout.trailBits);
    page[23] = static_cast<unsigned char>(layout.entryBytes);
    return true;
}

// Writes keys uncompressed, with record number and child offset big-endian, unlike the header. The
// count must already be within InteriorCapacity: StoreAt ensures it with Fits, Build by the way it
// cuts its levels.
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

// Rebuilds a node from its page and refuses what the searches could not work with, such as counts
// that leave the page or entries out of order. out may be a recycled node, so its arrays are
// cleared first. On failure it is left half filled, and Load discards it.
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
        // The widths come from the page and are not worked out with LeafLayoutFor, so leaves laid
        // out with other widths can be read too.
        const int recBits = page[20];
        const int dupBits = page[21];
        const int trailBits = page[22];
        const int entryBytes = page[23];
        if (entryBytes < 1 || entryBytes > 8 || recBits < 1 || dupBits > 8 || trailBits > 8 ||
            recBits + dupBits + trailBits > entryBytes * 8)
            return corrupt("leaf bit layout " + std::to_string(recBits) + "/" + std::to_string(dupBits) + "/" +
                           std::to_string(trailBits) + " in " + std::to_string(entryBytes) + " bytes");
        // Checked before entries are read, so the entry table stays inside the page. A count of
        // zero passes, as a leaf may be empty.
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
            // Keeps chunk from going negative; converted to a size it would become a huge copy.
            if (dup + trl > keyLength)
                return corrupt("key " + std::to_string(i) + " duplicate and trailing counts exceed the key length");
            const int chunk = keyLength - dup - trl;
            if (dataEnd - chunk < infoEnd)
                return corrupt("keys longer than the node");
            dataEnd -= chunk;
            char* key = keys + static_cast<std::size_t>(i) * kl;
            // The shared bytes come from the previous key, already complete in the array, so
            // entries have to be decoded in order from the first.
            if (dup > 0)
                std::memcpy(key, key - kl, static_cast<std::size_t>(dup));
            std::memcpy(key + dup, page + dataEnd, static_cast<std::size_t>(chunk));
            std::memset(key + dup + chunk, static_cast<unsigned char>(trail), static_cast<std::size_t>(trl));
            // The field can be wider than 32 bits, so the value is tested before it is narrowed.
            if (rec == 0 || rec > 0xFFFFFFFFULL)
                return corrupt("record number " + std::to_string(rec));
            out.recs[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(rec);
            if (i > 0) {
                // The first dup bytes are the previous key's: the order shows from there on.
                const int c = CompareBytes(key - kl, key, static_cast<std::size_t>(dup), kl);
                // Equal keys are accepted if their record numbers rise; the same pair twice is
                // not.
                if (c > 0 || (c == 0 && out.recs[static_cast<std::size_t>(i - 1)] >= rec))
                    return corrupt("keys out of order in a leaf");
            }
        }
    } else {
        // Without an entry there is no child to follow. RemoveNodeAt takes such a node out of the
        // tree instead of storing it.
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
    // The sum is made in 64 bits, since a high 32-bit offset plus length could wrap round and
    // pass.
    if (offset == kNoPage || offset % kPageSize != 0 || static_cast<std::uint64_t>(offset) + length > m_file.size())
        return Status::Corrupt(m_file.path() + ": " + what + " at " + std::to_string(offset) + " outside the file");
    return Status::Ok();
}

// Serves a range wholly inside the kept head from memory; a range that runs past its end is read
// from the file as a whole. The head must mirror the file, so index writes have to go through
// Write.
Status PageFile::Read(std::uint32_t offset, unsigned char* buf, std::uint32_t length) const
{
    if (static_cast<std::uint64_t>(offset) + length <= m_head.size()) {
        std::memcpy(buf, m_head.data() + offset, length);
        return Status::Ok();
    }
    return m_file.ReadExact(offset, buf, length);
}

Status PageFile::Write(std::uint32_t offset, const unsigned char* buf, std::uint32_t length)
{
    // The file comes first: the head takes the new bytes once they are written, and just for the
    // part of the range it covers.
    Status s = m_file.Write(offset, buf, length);
    if (!s)
        m_head.clear(); // what the file holds there is not known
    else if (offset < m_head.size())
        std::memcpy(m_head.data() + offset, buf, std::min<std::size_t>(length, m_head.size() - offset));
    return s;
}

Status PageFile::ReadHead(std::uint32_t length)
{
    // Cleared before the read, so a failed read leaves no old head behind.
    m_head.clear();
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(length, m_file.size())), '\0');
    if (Status s = m_file.ReadExact(0, head.data(), head.size()); !s)
        return s;
    m_head = std::move(head);
    return Status::Ok();
}

std::uint32_t PageFile::Allocate(std::uint32_t length)
{
    const std::uint64_t end = (m_file.size() + kPageSize - 1) / kPageSize * kPageSize;
    // m_next covers pages handed out but not yet written, while the file has not grown. With
    // 512-byte pages and a file of 1000 bytes, two page requests in a row give 1024 and 1536, not
    // 1024 twice.
    const std::uint64_t at = std::max(end, m_next);
    m_next = at + length;
    return static_cast<std::uint32_t>(at);
}

// --- Tree -----------------------------------------------------------------------------------------------------

Tree::Tree(PageFile* file, std::uint32_t headerOffset, std::uint32_t root, int keyLength, char trail,
           std::size_t leafPages)
    : m_file(file), m_headerOffset(headerOffset), m_root(root), m_keyLength(keyLength), m_trail(trail),
      m_leafPages(std::max(kMinLeafPages, leafPages))
{}

std::string Tree::Where(std::uint32_t offset) const
{
    return m_file->path() + ": node " + std::to_string(offset);
}

// Needed when the file may no longer match the cache. Nodes held by a cursor live on through their
// shared pointers, but show the old state.
void Tree::DropCache()
{
    m_cache.clear();
    m_lruInterior.clear();
    m_lruLeaves.clear();
    m_spare.reset();
}

std::shared_ptr<Node> Tree::FreshNode()
{
    // The spare's arrays keep their capacity, which saves allocations during a scan. Moving from
    // m_spare empties it, so the node is not given out twice.
    if (m_spare)
        return std::move(m_spare);
    return std::make_shared<Node>();
}

// Makes a node the most recently used of its kind. Leaves and interior pages have separate lists
// and limits, so a long scan through the leaves cannot push out the upper levels that searches
// pass through.
void Tree::Remember(const NodePtr& node)
{
    const bool leaf = node->leaf();
    auto& lru = leaf ? m_lruLeaves : m_lruInterior;
    auto it = m_cache.find(node->offset);
    if (it != m_cache.end()) {
        if (it->second.node->leaf() == leaf) {
            lru.splice(lru.begin(), lru, it->second.at);
            it->second.node = node;
            return;
        }
        (leaf ? m_lruInterior : m_lruLeaves).erase(it->second.at); // the page changed kind
        // This happens when RemoveNodeAt turns an interior root into an empty leaf on the same
        // page.
        m_cache.erase(it);
    }
    if (lru.size() < (leaf ? m_leafPages : kMaxInteriorPages)) {
        lru.push_front(node->offset);
        m_cache.emplace(node->offset, Cached{node, lru.begin()});
        return;
    }
    // Full: the least recently used page of the kind makes room, its map and list entries reused as they are.
    auto nh = m_cache.extract(lru.back());
    // A count of one means that no cursor or path holds the evicted leaf, so a later Load may
    // overwrite it. The cast is allowed because Load and Store create their nodes as non-const
    // objects.
    if (leaf && nh.mapped().node.use_count() == 1)
        m_spare = std::const_pointer_cast<Node>(std::move(nh.mapped().node));
    nh.key() = node->offset;
    nh.mapped().node = node;
    lru.back() = node->offset;
    lru.splice(lru.begin(), lru, std::prev(lru.end()));
    nh.mapped().at = lru.begin();
    m_cache.insert(std::move(nh));
}

// A cached page is returned without a look at the file, so changes made elsewhere show only after
// DropCache. Nothing is cached when the range check, the read or the decoding fails.
Status Tree::Load(std::uint32_t offset, NodePtr& out)
{
    auto it = m_cache.find(offset);
    if (it != m_cache.end()) {
        auto& lru = it->second.node->leaf() ? m_lruLeaves : m_lruInterior;
        lru.splice(lru.begin(), lru, it->second.at);
        out = it->second.node;
        return Status::Ok();
    }
    if (Status s = m_file->CheckRange(offset, kPageSize, "node"); !s)
        return s;
    unsigned char page[kPageSize];
    if (Status s = m_file->Read(offset, page, kPageSize); !s)
        return s;
    std::shared_ptr<Node> node = FreshNode();
    if (Status s = DecodeNode(page, offset, m_keyLength, m_trail, *node, m_file->path()); !s)
        return s;
    out = std::move(node);
    Remember(out);
    return Status::Ok();
}

// Loads child j and checks what Load cannot know: that leaves lie at one depth and that the
// child's keys are within the bounds its parent gives.
Status Tree::ChildAt(const Node& parent, int j, int childDepth, NodePtr& out)
{
    const std::uint32_t offset = parent.children[static_cast<std::size_t>(j)];
    if (Status s = Load(offset, out); !s)
        return s;
    const Node& child = *out;
    // The first leaf reached sets the depth expected of the others; -1 means not known yet, as
    // after the tree's height has changed.
    if (m_depth < 0 && child.leaf())
        m_depth = childDepth;
    if (child.leaf() != (childDepth == m_depth))
        return Status::Corrupt(Where(offset) + ": leaves at different depths");
    if (child.count() == 0) {
        if (!child.leaf())
            return Status::Corrupt(Where(offset) + ": empty interior node");
        return Status::Ok();
    }
    const int last = child.count() - 1;
    // With parent keys C and F, child 1 may hold keys above C and up to F. The upper bound may be
    // greater than the child's last key, which StoreAt relies on between its writes.
    if (Compare(child.key(last), child.recs.back(), parent.key(j), parent.recs[static_cast<std::size_t>(j)]) > 0 ||
        (j > 0 && Compare(child.key(0), child.recs.front(), parent.key(j - 1),
                          parent.recs[static_cast<std::size_t>(j - 1)]) <= 0))
        return Status::IndexOutOfDate(Where(offset) + ": keys outside the range its parent gives");
    return Status::Ok();
}

// Writes the node's page and caches the node as a new object, which replaces the one in the
// caller's path through stored. The earlier object is not altered, so other cursors keep a
// consistent old node. A leaf that does not fit is refused before anything is written.
Status Tree::Store(Node node, NodePtr* stored)
{
    unsigned char page[kPageSize];
    if (node.leaf()) {
        if (!EncodeLeaf(node, m_trail, page))
            return Status::InvalidArgument(Where(node.offset) + ": keys do not fit a leaf");
    } else {
        EncodeInterior(node, page);
    }
    if (Status s = m_file->Write(node.offset, page, kPageSize); !s) {
        DropCache(); // what is on disk is no longer known
        return s;
    }
    NodePtr ptr = std::make_shared<Node>(std::move(node)); // not const: a spare may be reused
    Remember(ptr);
    if (stored)
        *stored = ptr;
    return Status::Ok();
}

// The root offset is the first field of the tag header. m_root follows only after the write, so
// after a failure the tree still starts at the old root.
Status Tree::SetRoot(std::uint32_t root)
{
    unsigned char b[4];
    EncodeLE32(b, root);
    if (Status s = m_file->Write(m_headerOffset, b, 4); !s)
        return s;
    m_root = root;
    return Status::Ok();
}

bool Tree::Fits(const Node& node) const
{
    // Leaves are compressed, so their size depends on the keys and record numbers they hold, not
    // on the count alone.
    if (node.leaf())
        return LeafBytes(node, m_trail) <= kLeafSpace;
    return node.count() <= InteriorCapacity(m_keyLength);
}

// From the root down to a leaf. choose(node, index) picks the entry to follow in an interior node, and the
// cursor's place in the leaf.
template <class Choose> Status Tree::DescendBy(Cursor& c, Choose choose)
{
    // valid stays false during the descent; the callers set it once the cursor stands on an entry.
    c.path.clear();
    c.valid = false;
    NodePtr node;
    if (Status s = Load(m_root, node); !s)
        return s;
    for (int depth = 0;; ++depth) {
        // Ends the loop if damaged child offsets lead round in a circle.
        if (depth > kMaxDepth)
            return Status::Corrupt(Where(m_root) + ": tree deeper than " + std::to_string(kMaxDepth) + " levels");
        const Node& n = *node;
        int j = 0;
        if (Status s = choose(n, j); !s)
            return s;
        c.path.push_back({node, j});
        if (n.leaf())
            return Status::Ok();
        NodePtr child;
        if (Status s = ChildAt(n, j, depth + 1, child); !s)
            return s;
        node = child;
    }
}

// Finds the place where (key, rec) is or would be inserted, by binary search on each level. In the
// leaf the index may equal the count: Insert then appends, and SettleForward goes on to the next
// leaf.
Status Tree::Descend(std::string_view key, std::uint32_t rec, Cursor& c)
{
    return DescendBy(c, [&](const Node& n, int& j) {
        // First entry at or after (key, rec).
        int lo = 0, hi = n.count();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (Compare(n.key(mid), n.recs[static_cast<std::size_t>(mid)], key, rec) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        // A key beyond the last bound still belongs to the rightmost child: with entries C and F,
        // a search for G gives lo = 2 but follows entry 1.
        j = n.leaf() ? lo : std::min(lo, n.count() - 1);
        return Status::Ok();
    });
}

Status Tree::DescendEdge(Cursor& c, Edge edge)
{
    const bool last = edge == Edge::Last;
    return DescendBy(c, [&](const Node& n, int& j) {
        // A node on the tree's edge with a neighbour further out means that parents and sibling
        // links disagree.
        if ((last ? n.right : n.left) != kNoPage)
            return Status::IndexOutOfDate(Where(n.offset) + ": the edge node of its level has a sibling");
        j = last && n.count() > 0 ? n.count() - 1 : 0;
        return Status::Ok();
    });
}

// Moves one entry forward or back. At the end of a leaf the path climbs to the nearest ancestor
// with another child on that side and comes down again. At the end of the tree, and on failure,
// moved is false and the cursor stays as it was.
Status Tree::Step(Cursor& c, bool forward, bool& moved)
{
    moved = false;
    if (c.path.empty())
        return Status::Ok();
    {
        // Within the leaf: no copy of the path.
        Level& leaf = c.path.back();
        const int n = leaf.node->count();
        // The index may lie just outside the leaf: -1 going forward leads to 0, and the count
        // going back leads to the last entry. The upper test going back covers an empty leaf.
        if (forward ? leaf.index + 1 < n : (leaf.index - 1 >= 0 && leaf.index - 1 < n)) {
            leaf.index += forward ? 1 : -1;
            c.valid = true;
            moved = true;
            return Status::Ok();
        }
    }
    // Work goes on in a copy, so that the cursor keeps its own path if no entry is reached.
    std::vector<Level> path = c.path;
    const std::size_t leafLevel = path.size() - 1;
    // Bounded by the entries of the levels above the leaves: each round consumes one of them.
    for (;;) {
        Level& leaf = path[leafLevel];
        const int n = leaf.node->count();
        if (forward ? leaf.index + 1 < n : (leaf.index - 1 >= 0 && leaf.index - 1 < n)) {
            leaf.index += forward ? 1 : -1;
            c.path = std::move(path);
            c.valid = true;
            moved = true;
            return Status::Ok();
        }
        // The deepest level that can move sideways.
        std::size_t pivot = leafLevel;
        // Looks upward for a node with a further entry on that side. If even the root has none,
        // pivot returns to leafLevel as the sign for it; a tree of one leaf starts out that way.
        while (pivot > 0) {
            --pivot;
            const Level& l = path[pivot];
            if (forward ? l.index + 1 < l.node->count() : l.index > 0)
                break;
            if (pivot == 0) {
                pivot = leafLevel; // none
                break;
            }
        }
        if (pivot == leafLevel) {
            for (const Level& l : path)
                if ((forward ? l.node->right : l.node->left) != kNoPage)
                    return Status::IndexOutOfDate(Where(l.node->offset) +
                                                  ": a sibling pointer leads past the tree's end");
            return Status::Ok();
        }
        path[pivot].index += forward ? 1 : -1;
        for (std::size_t level = pivot + 1; level <= leafLevel; ++level) {
            NodePtr child;
            if (Status s = ChildAt(*path[level - 1].node, path[level - 1].index, static_cast<int>(level), child); !s)
                return s;
            const Node& old = *path[level].node;
            // The links must agree both ways: going forward from a leaf at 1024, the next one by
            // the parent must be the leaf its right names, and must have 1024 as its left.
            const bool linked = forward ? (old.right == child->offset && child->left == old.offset)
                                        : (old.left == child->offset && child->right == old.offset);
            if (!linked)
                return Status::IndexOutOfDate(Where(child->offset) + ": sibling pointers disagree with the tree");
            const int count = child->count();
            path[level] = {child, forward ? 0 : (count > 0 ? count - 1 : 0)};
            if (level == leafLevel && count > 0) {
                c.path = std::move(path);
                c.valid = true;
                moved = true;
                return Status::Ok();
            }
        }
        // An empty leaf: go on past it.
        path[leafLevel].index = forward ? -1 : 1;
    }
}

// Finishes a descent: an index inside the leaf is kept, one past its end moves to the next leaf
// that has entries. If there is none, found is false and the cursor is not valid.
Status Tree::SettleForward(Cursor& c, bool& found)
{
    found = false;
    Level& leaf = c.path.back();
    if (leaf.index < leaf.node->count()) {
        c.valid = true;
        found = true;
        return Status::Ok();
    }
    leaf.index = leaf.node->count() - 1; // Step then looks at the next leaf
    bool moved = false;
    if (Status s = Step(c, true, moved); !s)
        return s;
    found = moved;
    c.valid = moved;
    return Status::Ok();
}

Status Tree::First(Cursor& c, bool& found)
{
    found = false;
    if (Status s = DescendEdge(c, Edge::First); !s)
        return s;
    c.path.back().index = 0;
    return SettleForward(c, found);
}

Status Tree::Last(Cursor& c, bool& found)
{
    found = false;
    if (Status s = DescendEdge(c, Edge::Last); !s)
        return s;
    Level& leaf = c.path.back();
    if (leaf.node->count() > 0) {
        leaf.index = leaf.node->count() - 1;
        c.valid = found = true;
        return Status::Ok();
    }
    // From index 0 of an empty last leaf, a step back leaves the leaf at once and finds the last
    // entry before it.
    leaf.index = 0;
    bool moved = false;
    if (Status s = Step(c, false, moved); !s)
        return s;
    c.valid = found = moved;
    return Status::Ok();
}

// Places the cursor on the first entry not less than (key, rec). Stored record numbers start at 1,
// so rec 0 finds the first entry of a key. found does not mean an exact match; for that the caller
// has to compare CurrentKey.
Status Tree::SeekGE(std::string_view key, std::uint32_t rec, Cursor& c, bool& found)
{
    found = false;
    if (Status s = Descend(key, rec, c); !s)
        return s;
    return SettleForward(c, found);
}

Status Tree::Next(Cursor& c, bool& moved)
{
    return Step(c, true, moved);
}
Status Tree::Prev(Cursor& c, bool& moved)
{
    return Step(c, false, moved);
}

// Needs a valid cursor. The view points into the node held by the cursor's path, so copy it if it
// must outlast the next move.
std::string_view Tree::CurrentKey(const Cursor& c)
{
    const Level& l = c.path.back();
    return l.node->key(l.index);
}

std::uint32_t Tree::CurrentRec(const Cursor& c)
{
    const Level& l = c.path.back();
    return l.node->recs[static_cast<std::size_t>(l.index)];
}

// Estimates how far through the tree the cursor is, giving each entry of a node an equal share.
// Entry 1 of 4 in the root and entry 5 of 10 in the leaf give 0.25 + 0.25 * 0.5 = 0.375. Subtree
// sizes are not counted, so this is no exact rank.
double Tree::Position(const Cursor& c)
{
    double pos = 0.0;
    double width = 1.0;
    for (std::size_t i = 0; i < c.path.size(); ++i) {
        const Level& l = c.path[i];
        const int n = l.node->count();
        if (n <= 0)
            break;
        pos += width * l.index / n; // strictly increasing along the order; the last entry stays below 1
        width /= n;
    }
    return std::clamp(pos, 0.0, 1.0);
}

// Reverses Position: each level takes the entry the fraction falls in and passes the remainder
// down. For 0.375, a root of 4 gives 1.5, so entry 1 with 0.5 left, and a leaf of 10 gives entry
// 5. Rounding can shift the result slightly.
Status Tree::GoPosition(double fraction, Cursor& c, bool& found)
{
    found = false;
    c.path.clear();
    c.valid = false;
    // clamp would let NaN through, and its conversion to int is undefined.
    double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    NodePtr node;
    if (Status s = Load(m_root, node); !s)
        return s;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            return Status::Corrupt(Where(m_root) + ": tree too deep");
        const Node& n = *node;
        if (n.leaf()) {
            const int count = n.count();
            const int i = static_cast<int>(f * count);
            c.path.push_back({node, std::clamp(i, 0, std::max(0, count - 1))});
            return SettleForward(c, found);
        }
        const int count = n.count();
        // A fraction of 1 gives j equal to the count, so it is limited to the last entry; the
        // remainder stays 1 and leads to the end on every level.
        const int j = std::min(count - 1, static_cast<int>(f * count));
        f = std::clamp(f * count - j, 0.0, 1.0);
        c.path.push_back({node, j});
        NodePtr child;
        if (Status s = ChildAt(n, j, depth + 1, child); !s)
            return s;
        node = child;
    }
}

// --- updates --------------------------------------------------------------------------------------------------

// Writes a changed node at path[level]. Ancestors whose key must grow are written before it, those whose key
// shrinks after it, so that at every moment each parent key is at least the greatest key of its child; a node
// that no longer fits is split (new right node first, then the parent, then the shrunk node).
Status Tree::StoreAt(std::vector<Level>& path, std::size_t level, Node node)
{
    // The write order matters because ChildAt accepts a parent key that is too great for a moment,
    // but not one that is too small.
    if (Fits(node)) {
        int order = 0; // compare the new greatest key with the parent's key for this node
        if (level > 0 && node.count() > 0) {
            const Level& p = path[level - 1];
            order = Compare(node.key(node.count() - 1), node.recs.back(), p.node->key(p.index),
                            p.node->recs[static_cast<std::size_t>(p.index)]);
        }
        // Copied, because a key view would point into node, which Store takes over.
        const std::string lastKey = node.count() > 0 ? std::string(node.key(node.count() - 1)) : std::string();
        const std::uint32_t lastRec = node.count() > 0 ? node.recs.back() : 0;
        if (order > 0)
            if (Status s = SetParentKey(path, level, lastKey, lastRec); !s)
                return s;
        if (Status s = Store(std::move(node), &path[level].node); !s)
            return s;
        if (order < 0)
            if (Status s = SetParentKey(path, level, lastKey, lastRec); !s)
                return s;
        return Status::Ok();
    }

    // Split. Appending past the end of the rightmost node keeps the old node full and starts a new one.
    const Node& before = *path[level].node;
    const int count = node.count();
    int m = count / 2;
    // True when node is the old one plus one entry at its end, with nothing to its right. Keys
    // added in rising order thus fill their nodes instead of leaving each half empty.
    const bool appended = node.right == kNoPage && before.count() > 0 && count == before.count() + 1 &&
                          node.key(count - 2) == before.key(before.count() - 1) &&
                          node.recs[static_cast<std::size_t>(count - 2)] == before.recs.back();
    auto part = [&](int from, int to) {
        Node p;
        // Neither half stays a root: splitting the root puts a new one above both.
        p.attr = static_cast<std::uint16_t>(node.attr & ~kAttrRoot);
        p.keyLength = node.keyLength;
        p.keys = node.keys.substr(static_cast<std::size_t>(from) * static_cast<std::size_t>(node.keyLength),
                                  static_cast<std::size_t>(to - from) * static_cast<std::size_t>(node.keyLength));
        p.recs.assign(node.recs.begin() + from, node.recs.begin() + to);
        if (!node.leaf())
            p.children.assign(node.children.begin() + from, node.children.begin() + to);
        return p;
    };
    Node left, right;
    bool found = false;
    if (appended) {
        left = part(0, count - 1);
        right = part(count - 1, count);
        found = Fits(left) && Fits(right);
    }
    // Tries cuts from the middle outward: 9 entries give 4, 5, 3, 6, 2 and so on. Leaf entries
    // differ in stored size, so the middle cut can leave one half too big.
    for (int delta = 0; !found && delta < count; ++delta) {
        for (int sign : {1, -1}) {
            const int cut = m + sign * delta;
            if (cut < 1 || cut >= count)
                continue;
            left = part(0, cut);
            right = part(cut, count);
            if (Fits(left) && Fits(right)) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return Status::InvalidArgument(Where(node.offset) + ": cannot split node");

    // The left half keeps the page, so the parent's child offset and the left neighbour's link
    // stay right.
    left.offset = node.offset;
    left.left = node.left;
    right.offset = m_file->Allocate();
    right.left = node.offset;
    right.right = node.right;
    left.right = right.offset;
    const std::string leftMax(left.key(left.count() - 1));
    const std::uint32_t leftMaxRec = left.recs.back();
    const std::string rightMax(right.key(right.count() - 1));
    const std::uint32_t rightMaxRec = right.recs.back();
    const std::uint32_t rightOffset = right.offset;
    const std::uint32_t oldRight = right.right;

    // Nothing points to the new page yet, so a failure here leaves the old tree whole.
    if (Status s = Store(std::move(right)); !s)
        return s;
    if (level == 0) {
        // The tree grows at the top. The new root is written before the header names it, so the
        // header does not lead to an unwritten page.
        Node root;
        root.offset = m_file->Allocate();
        root.attr = kAttrRoot;
        root.keyLength = m_keyLength;
        root.Insert(0, leftMax, leftMaxRec, left.offset);
        root.Insert(1, rightMax, rightMaxRec, rightOffset);
        const std::uint32_t rootOffset = root.offset;
        if (Status s = Store(std::move(root)); !s)
            return s;
        if (Status s = SetRoot(rootOffset); !s)
            return s;
        m_depth = -1;
    } else {
        // Entry j is narrowed to the left half and the right half follows it; the parent may split
        // in turn. The old page still has all its entries here, so an interruption leaves some of
        // them twice rather than lost.
        Node parent = *path[level - 1].node;
        const int j = path[level - 1].index;
        parent.Set(j, leftMax, leftMaxRec);
        parent.Insert(j + 1, rightMax, rightMaxRec, rightOffset);
        if (Status s = StoreAt(path, level - 1, std::move(parent)); !s)
            return s;
    }
    if (Status s = Store(std::move(left), &path[level].node); !s)
        return s;
    // The old neighbour still names the left half as its left. Step compares both links and would
    // refuse the chain without this.
    if (oldRight != kNoPage) {
        NodePtr neighbour;
        if (Status s = Load(oldRight, neighbour); !s)
            return s;
        Node n = *neighbour;
        n.left = rightOffset;
        if (Status s = Store(std::move(n)); !s)
            return s;
    }
    return Status::Ok();
}

// The parent's key for path[level] becomes (key, rec); StoreAt orders the writes by the direction of the change.
Status Tree::SetParentKey(std::vector<Level>& path, std::size_t level, std::string_view key, std::uint32_t rec)
{
    // The count stays the same, so the parent still fits and this call cannot start a split.
    Node parent = *path[level - 1].node;
    parent.Set(path[level - 1].index, key, rec);
    return StoreAt(path, level - 1, std::move(parent));
}

// Takes an emptied node out of its parent, then links its neighbours to each other. A parent left
// without entries goes the same way. The removed node's own page is not rewritten.
Status Tree::RemoveNodeAt(std::vector<Level>& path, std::size_t level)
{
    const NodePtr gone = path[level].node;
    Node parent = *path[level - 1].node;
    parent.Erase(path[level - 1].index);
    if (parent.count() == 0) {
        if (level - 1 == 0) {
            // The tree has no entries left. The root's page becomes an empty leaf, so the root
            // offset in the header stays valid.
            Node root;
            root.offset = parent.offset;
            root.attr = kAttrRoot | kAttrLeaf;
            root.keyLength = m_keyLength;
            if (Status s = Store(std::move(root), &path[0].node); !s)
                return s;
            m_depth = -1;
        } else if (Status s = RemoveNodeAt(path, level - 1); !s) {
            return s;
        }
    } else {
        // The parent's entry for gone is removed; StoreAt looks at the parent's new greatest key.
        if (Status s = StoreAt(path, level - 1, std::move(parent)); !s)
            return s;
    }
    // Both neighbours are changed, since Step checks the links in both directions.
    if (gone->left != kNoPage) {
        NodePtr n;
        if (Status s = Load(gone->left, n); !s)
            return s;
        Node copy = *n;
        copy.right = gone->right;
        if (Status s = Store(std::move(copy)); !s)
            return s;
    }
    if (gone->right != kNoPage) {
        NodePtr n;
        if (Status s = Load(gone->right, n); !s)
            return s;
        Node copy = *n;
        copy.left = gone->left;
        if (Status s = Store(std::move(copy)); !s)
            return s;
    }
    return Status::Ok();
}

// Adds one entry; a key may occur for several records, but the same pair not twice. Descend gives
// the insert position and the path by which StoreAt reaches the parents. Cursors placed earlier
// still show the old nodes and need a new search.
Status Tree::Insert(std::string_view key, std::uint32_t rec)
{
    if (static_cast<int>(key.size()) != m_keyLength || rec == 0)
        return Status::InvalidArgument("index key of wrong length");
    Cursor c;
    if (Status s = Descend(key, rec, c); !s)
        return s;
    const Level& leaf = c.path.back();
    if (leaf.index < leaf.node->count() &&
        Compare(leaf.node->key(leaf.index), leaf.node->recs[static_cast<std::size_t>(leaf.index)], key, rec) == 0)
        return Status::IndexOutOfDate(Where(leaf.node->offset) + ": key of record " + std::to_string(rec) +
                                      " already there");
    Node node = *leaf.node;
    node.Insert(leaf.index, key, rec);
    return StoreAt(c.path, c.path.size() - 1, std::move(node));
}

// Removes exactly this key and record; a missing pair is reported and nothing is written. Nodes
// that become sparse are not merged: a node goes when its last entry does, except a root leaf,
// which may stay empty.
Status Tree::Remove(std::string_view key, std::uint32_t rec)
{
    Cursor c;
    if (Status s = Descend(key, rec, c); !s)
        return s;
    const Level& leaf = c.path.back();
    if (leaf.index >= leaf.node->count() ||
        Compare(leaf.node->key(leaf.index), leaf.node->recs[static_cast<std::size_t>(leaf.index)], key, rec) != 0)
        return Status::IndexOutOfDate(m_file->path() + ": no index key for record " + std::to_string(rec));
    Node node = *leaf.node;
    node.Erase(leaf.index);
    const std::size_t level = c.path.size() - 1;
    if (node.count() == 0 && level > 0)
        return RemoveNodeAt(c.path, level);
    return StoreAt(c.path, level, std::move(node));
}

// Writes a new tree from the bottom up and returns its root's offset; storing that in a tag header
// is left to the caller. sorted must rise by key and record number, since DecodeNode refuses any
// other order when the pages are read.
Result<std::uint32_t> Tree::Build(PageFile& file, const std::vector<BuildEntry>& sorted, int keyLength, char trail)
{
    unsigned char page[kPageSize];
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
    auto flush = [&](bool lastNode) -> Status {
        leaf.offset = file.Allocate();
        leaf.left = prevOffset;
        // The next page is not allocated yet, but Allocate hands pages out one after another, so
        // its offset is known. Nothing else may allocate from the file during the build.
        leaf.right = lastNode ? kNoPage : leaf.offset + kPageSize;
        // No leaf was finished before this last one, so it is the whole tree. Empty input also
        // ends here, with one empty root leaf.
        if (lastNode && level.empty())
            leaf.attr = kAttrLeaf | kAttrRoot;
        if (!EncodeLeaf(leaf, trail, page))
            return Status::InvalidArgument("index build: leaf overflow");
        if (Status s = file.Write(leaf.offset, page, kPageSize); !s)
            return s;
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
        // If the entry does not fit the current leaf, that leaf is written and the second attempt
        // starts an empty one, where nothing is shared and the size is worked out anew.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int trl = TrailCount(e.key, trail);
            const int dup = leaf.count() == 0 ? 0 : DupCount(leaf.key(leaf.count() - 1), prevTrail, e.key, trl);
            const std::uint32_t newMax = std::max(maxRec, e.rec);
            // The new width applies to all entries. With key length 10, 50 entries with records up
            // to 60000 take 3 bytes each; adding record 70000 makes it 51 * 4 = 204 bytes, not
            // 153.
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
    if (Status s = flush(true); !s)
        return s;
    if (level.size() <= 1)
        return prevOffset; // the one leaf is the root

    // Must be at least 2, or a level would not get shorter. With a capacity of 10, 25 leaves need
    // 3 nodes of 10, 10 and 5 entries, and then one root.
    const int capacity = InteriorCapacity(keyLength);
    while (level.size() > 1) {
        std::vector<Up> upper;
        prevOffset = kNoPage;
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
            // As with the leaves, this relies on the next node getting the page right after this
            // one.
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
    // b must hold the fields and the 512-byte text pool behind them, 1024 bytes in all. The root
    // offset is not checked here; Load does that when the page is needed.
    out = TagHeader{};
    out.root = DecodeLE32(b + 0);
    out.keyLength = DecodeLE16(b + 12);
    out.options = b[14];
    out.descending = DecodeLE16(b + 502) != 0;
    if (out.keyLength < 1 || out.keyLength > kMaxKeyLength)
        return Status::Corrupt(where + ": key length " + std::to_string(out.keyLength));
    if (!(out.options & kOptCompact))
        return Status::Unsupported(where + ": not a compact index");
    // Reads a text by its position and length fields in the header. EncodeTagHeader counts the
    // closing null byte, so "NAME" has length 5; reading stops at the null or, without one, at the
    // length.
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

// Puts both texts into the pool, each closed by a null byte that the memset left. "NAME" gets
// position 0 and length 5, and a filter "AGE>5" position 5 and length 6. An empty filter has
// length 1 and reads back as empty.
void EncodeTagHeader(const TagHeader& h, unsigned char* b)
{
    std::memset(b, 0, kHeaderSize);
    EncodeLE32(b + 0, h.root);
    EncodeLE32(b + 4, kNoPage); // no free node list
    EncodeLE16(b + 12, static_cast<std::uint16_t>(h.keyLength));
    b[14] = h.options;
    b[15] = 1; // signature
    EncodeLE16(b + 502, h.descending ? 1 : 0);
    // At most 250 bytes of each text are kept, so with their null bytes they take no more than 502
    // of the pool's 512.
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
