#pragma once

// The FoxPro compound index (.CDX): a tag directory that is itself a compact index (keys: tag names, record
// numbers: offsets of the tag headers) and one compact B-tree per tag. Layout in docs/formats/cdx.md.
//
// Reading validates every page before use: page offsets inside the file and on page boundaries, key counts
// that fit the page, bit fields that fit their entry, keys in strict order inside a node and between a node and
// the keys of its parent, a bounded depth, leaf levels at one depth, and sibling pointers that agree with the
// tree. Any disagreement is Corrupt (impossible bytes) or IndexOutOfDate (a tree that is valid page by page
// but inconsistent, as after an interrupted update), never a crash or an endless walk.

#include "xbase/File.h"
#include "xbase/Status.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase {

// One end of an index or a table's order: its first or its last key.
enum class Edge
{
    First,
    Last
};

} // namespace xbase

namespace xbase::cdx {

constexpr std::uint32_t kPageSize = 512;      // every node is one page
constexpr std::uint32_t kHeaderSize = 1024;   // a tag header (and the directory header) spans two pages
constexpr std::uint32_t kNoPage = 0xFFFFFFFF; // "-1": no sibling, no free list
constexpr int kLeafHeaderSize = 24;     // attr 2, count 2, left 4, right 4, free 2, masks 4+1+1, bits 1+1+1, bytes 1
constexpr int kLeafSpace = 488;         // kPageSize - kLeafHeaderSize
constexpr int kInteriorHeaderSize = 12; // attr 2, count 2, left 4, right 4
constexpr int kInteriorSpace = 500;     // kPageSize - kInteriorHeaderSize
constexpr int kMaxKeyLength = 240;
constexpr int kMaxDepth = 32;
constexpr std::uint16_t kAttrRoot = 1;
constexpr std::uint16_t kAttrLeaf = 2;

// Index options byte of a header.
constexpr unsigned char kOptUnique = 0x01;
constexpr unsigned char kOptFor = 0x08;
constexpr unsigned char kOptCompact = 0x20;
constexpr unsigned char kOptCompound = 0x40;
constexpr unsigned char kOptStructure = 0x80;

// Orders (key, record number) pairs: key bytes unsigned, then record number.
int Compare(std::string_view a, std::uint32_t recA, std::string_view b, std::uint32_t recB);

struct Node
{
    std::uint32_t offset = 0;
    std::uint16_t attr = 0;
    std::uint32_t left = kNoPage;
    std::uint32_t right = kNoPage;
    int keyLength = 0;
    std::string keys;                    // count() * keyLength bytes, trailing bytes filled in
    std::vector<std::uint32_t> recs;     // record numbers (directory: tag header offsets)
    std::vector<std::uint32_t> children; // interior nodes: child page offsets

    bool leaf() const { return (attr & kAttrLeaf) != 0; }
    int count() const { return static_cast<int>(recs.size()); }
    std::string_view key(int i) const
    {
        return {keys.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(keyLength),
                static_cast<std::size_t>(keyLength)};
    }
    void Insert(int i, std::string_view key, std::uint32_t rec, std::uint32_t child = 0);
    void Erase(int i);
    void Set(int i, std::string_view key, std::uint32_t rec);
};

// Bit layout of a leaf's entries for a key length and the greatest record number of the node.
struct LeafLayout
{
    int entryBytes; // 3..8
    int recBits;
    int dupBits;
    int trailBits;
};
LeafLayout LeafLayoutFor(int keyLength, std::uint32_t maxRec);

// Page images. EncodeLeaf returns false when the keys do not fit one leaf.
bool EncodeLeaf(const Node& node, char trail, unsigned char* page);
void EncodeInterior(const Node& node, unsigned char* page);
// Decodes a page of a tree with this key length; checks everything that a page alone can show.
Status DecodeNode(const unsigned char* page, std::uint32_t offset, int keyLength, char trail, Node& out,
                  const std::string& path);
int InteriorCapacity(int keyLength);

// The CDX file: page reads and writes, page allocation at the end of the file.
class PageFile
{
public:
    explicit PageFile(File file) : m_file(std::move(file)) {}
    File& file() { return m_file; }
    const std::string& path() const { return m_file.path(); }
    // Checks that [offset, offset+length) is page-aligned and inside the file.
    Status CheckRange(std::uint32_t offset, std::uint32_t length, const char* what) const;
    Status Read(std::uint32_t offset, unsigned char* buf, std::uint32_t length) const;
    Status Write(std::uint32_t offset, const unsigned char* buf, std::uint32_t length);
    std::uint32_t Allocate(std::uint32_t length = kPageSize);
    // Reads the file's first length bytes (at most its size) in one call: the tag directory and the first tags'
    // headers, which opening reads one by one. Later reads inside them take no call; writes keep them current.
    Status ReadHead(std::uint32_t length);

private:
    File m_file;
    std::uint64_t m_next = 0;
    std::string m_head;
};

// One compact B-tree: a tag's keys or the tag directory.
class Tree
{
public:
    struct Level
    {
        std::shared_ptr<const Node> node;
        int index = 0;
    };
    // A position in the tree: the path from the root to a leaf entry.
    struct Cursor
    {
        std::vector<Level> path;
        bool valid = false; // positioned on an entry
    };

    // headerOffset: where the header with the root pointer lives (0 for the directory). leafPages: decoded
    // leaves kept; interior nodes are kept apart, up to kMaxInteriorPages.
    Tree(PageFile* file, std::uint32_t headerOffset, std::uint32_t root, int keyLength, char trail,
         std::size_t leafPages = 32);

    int keyLength() const { return m_keyLength; }
    char trail() const { return m_trail; }
    std::uint32_t root() const { return m_root; }

    // Each sets found (false: the tree is empty / nothing at or after the key) and positions the cursor.
    Status First(Cursor& c, bool& found);
    Status Last(Cursor& c, bool& found);
    Status SeekGE(std::string_view key, std::uint32_t rec, Cursor& c, bool& found);
    // Moves one entry; moved false at the end (Next) or the start (Prev), cursor unchanged then.
    Status Next(Cursor& c, bool& moved);
    Status Prev(Cursor& c, bool& moved);
    static std::string_view CurrentKey(const Cursor& c);
    static std::uint32_t CurrentRec(const Cursor& c);

    // Relative place of the cursor's entry from the node positions: 0 on the first entry, strictly growing along
    // the order and below 1 on the last (callers that need exactly 1 there check for the end). And its inverse.
    static double Position(const Cursor& c);
    Status GoPosition(double fraction, Cursor& c, bool& found);

    // Adds or removes one (key, record) pair. Remove of a missing pair gives IndexOutOfDate.
    Status Insert(std::string_view key, std::uint32_t rec);
    Status Remove(std::string_view key, std::uint32_t rec);

    // Writes a new tree of these sorted, distinct pairs into fresh pages of file; returns its root.
    struct BuildEntry
    {
        std::string key;
        std::uint32_t rec;
    };
    static Result<std::uint32_t> Build(PageFile& file, const std::vector<BuildEntry>& sorted, int keyLength,
                                       char trail);

    void DropCache();

private:
    using NodePtr = std::shared_ptr<const Node>;
    Status Load(std::uint32_t offset, NodePtr& out);
    Status ChildAt(const Node& parent, int j, int childDepth, NodePtr& out);
    Status Store(Node node, NodePtr* stored = nullptr);
    template <class Choose> Status DescendBy(Cursor& c, Choose choose);
    Status Descend(std::string_view key, std::uint32_t rec, Cursor& c);
    Status DescendEdge(Cursor& c, Edge edge);
    Status SettleForward(Cursor& c, bool& found);
    Status Step(Cursor& c, bool forward, bool& moved);
    Status SetRoot(std::uint32_t root);
    Status StoreAt(std::vector<Level>& path, std::size_t level, Node node);
    Status SetParentKey(std::vector<Level>& path, std::size_t level, std::string_view key, std::uint32_t rec);
    Status RemoveNodeAt(std::vector<Level>& path, std::size_t level);
    bool Fits(const Node& node) const;
    std::string Where(std::uint32_t offset) const;

    PageFile* m_file;
    std::uint32_t m_headerOffset;
    std::uint32_t m_root;
    int m_keyLength;
    char m_trail;
    int m_depth = -1; // leaf depth once known (root = 0)

    // Decoded pages, least recently used first out within each kind. Every seek passes through the interior
    // nodes, so they are kept apart from the leaves, which a random seek meets once and would otherwise push
    // them out. Both caps are a few pages: what an open table holds does not grow with the table.
    struct Cached
    {
        NodePtr node;
        std::list<std::uint32_t>::iterator at;
    };
    void Remember(const NodePtr& node);
    std::shared_ptr<Node> FreshNode();

public:
    static constexpr std::size_t kMaxInteriorPages = 64;

private:
    static constexpr std::size_t kMinLeafPages = 4;
    std::size_t m_leafPages;
    std::list<std::uint32_t> m_lruInterior;
    std::list<std::uint32_t> m_lruLeaves;
    std::shared_ptr<Node> m_spare; // an evicted leaf no one else holds: its buffers serve the next page read
    std::unordered_map<std::uint32_t, Cached> m_cache;
};

// A tag header: root, key length, options and the key and FOR expressions from its pool.
struct TagHeader
{
    std::uint32_t root = kNoPage;
    int keyLength = 0;
    unsigned char options = 0;
    bool descending = false;
    std::string expression;
    std::string filter;
};
Status DecodeTagHeader(const unsigned char* bytes, TagHeader& out, const std::string& where);
void EncodeTagHeader(const TagHeader& header, unsigned char* bytes); // 1024 bytes

} // namespace xbase::cdx
