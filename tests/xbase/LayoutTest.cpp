// The bytes of our files against layouts worked out by hand from the public FoxPro file-structure references
// (DBF table, FPT memo, CDX compact compound index), and a CDX file assembled by hand that our reader follows.

#include "XbaseTestUtil.h"

#include <cstring>

using namespace xbasetest;
using namespace xbase;

namespace {

// Takes ints because a value such as 0xFF in braces would not fit a signed char without narrowing.
// Bytes are appended one by one, so zeros are kept and do not end the string.
std::string Hex(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s += static_cast<char>(b);
    return s;
}

// A range running past the end comes back shorter, and a start past the end throws, so the tests
// assert the file size before they slice.
std::string Slice(const std::string& s, std::size_t at, std::size_t n)
{
    return s.substr(at, n);
}

// Writes three records whose dates are not in order, so index order (records 2, 1, 3) differs from
// file order, and the middle memo is empty. The function returns void because ASSERT_TRUE needs
// that; a failed assertion leaves only this function, not the calling test.
void MakeThreeDays(const std::string& base)
{
    auto t = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
    ASSERT_TRUE(t.ok()) << t.message();
    Field date = *(*t)->FieldByName("DATE");
    Field entry = *(*t)->FieldByName("ENTRY");
    const char* days[] = {"20000101", "19991231", "20000102"};
    const char* memos[] = {"one", "", "three"};
    for (int i = 0; i < 3; ++i) {
        XB_ASSERT_OK((*t)->AppendStart());
        XB_ASSERT_OK((*t)->AssignText(date, days[i]));
        XB_ASSERT_OK((*t)->MemoAssign(entry, memos[i]));
        XB_ASSERT_OK((*t)->Append());
    }
    XB_ASSERT_OK((*t)->Close());
}

} // namespace

TEST(XbaseLayout, DbfOfTheEntriesTable)
{
    TempDir dir;
    MakeThreeDays(dir.File("t"));
    const std::string b = ReadFile(dir.File("t.DBF"));
    // 97 header bytes, three records of 19 and one end mark: 155 bytes.
    ASSERT_EQ(b.size(), 97u + 3 * 19 + 1);
    EXPECT_EQ(static_cast<unsigned char>(b[0]), 0xF5);  // FoxPro 2.x with memo
    EXPECT_EQ(LE32(b, 4), 3u);                          // record count
    EXPECT_EQ(LE16(b, 8), 97u);                         // 32 + 2 * 32 + 1
    EXPECT_EQ(LE16(b, 10), 19u);                        // 1 + 8 + 10
    EXPECT_EQ(static_cast<unsigned char>(b[28]), 0x01); // has a structural .cdx
    EXPECT_EQ(static_cast<unsigned char>(b[29]), 0x03); // Windows-1252
    EXPECT_EQ(Slice(b, 32, 12), Hex({'D', 'A', 'T', 'E', 0, 0, 0, 0, 0, 0, 0, 'D'}));
    // Field data starts after the one-byte deletion flag, so DATE is at 1 and ENTRY, eight bytes
    // later, at 9.
    EXPECT_EQ(LE32(b, 32 + 12), 1u); // displacement
    EXPECT_EQ(b[32 + 16], 8);
    EXPECT_EQ(Slice(b, 64, 12), Hex({'E', 'N', 'T', 'R', 'Y', 0, 0, 0, 0, 0, 0, 'M'}));
    EXPECT_EQ(LE32(b, 64 + 12), 9u);
    EXPECT_EQ(b[64 + 16], 10);
    // The mark that ends the field list, right after the two 32-byte descriptors: 32 + 64 = 96.
    EXPECT_EQ(static_cast<unsigned char>(b[96]), 0x0D);
    EXPECT_EQ(Slice(b, 97, 19), " 20000101         8");  // memo in block 8, just past the 512-byte header
    EXPECT_EQ(Slice(b, 116, 19), " 19991231          "); // an empty memo has no block
    EXPECT_EQ(Slice(b, 135, 19), " 20000102         9");
    EXPECT_EQ(static_cast<unsigned char>(b.back()), 0x1A);
}

TEST(XbaseLayout, FptMemoBlocks)
{
    TempDir dir;
    MakeThreeDays(dir.File("t"));
    const std::string f = ReadFile(dir.File("t.FPT"));
    // "one" needs 8 + 3 = 11 bytes and "three" 8 + 5 = 13, so each fills one 64-byte block. Block
    // numbers count from the start of the file: 512 / 64 = 8 for the first, 576 / 64 = 9 for the
    // second, and 640 / 64 = 10 is the next free one.
    ASSERT_EQ(f.size(), 512u + 64 + 64);
    EXPECT_EQ(Slice(f, 0, 8), Hex({0, 0, 0, 10, 0, 0, 0, 64})); // next free block 10 (big-endian), block size 64
    EXPECT_EQ(Slice(f, 512, 11), Hex({0, 0, 0, 1, 0, 0, 0, 3, 'o', 'n', 'e'})); // type 1 (text), length 3
    EXPECT_EQ(Slice(f, 576, 13), Hex({0, 0, 0, 1, 0, 0, 0, 5, 't', 'h', 'r', 'e', 'e'}));
}

TEST(XbaseLayout, CdxDirectoryTagHeaderAndLeaf)
{
    TempDir dir;
    MakeThreeDays(dir.File("t"));
    const std::string c = ReadFile(dir.File("t.CDX"));
    // Headers take 1024 bytes and leaves 512, which puts the four parts at 0, 1024, 1536 and 2560.
    // The offsets below rest on this order.
    ASSERT_EQ(c.size(), 3072u); // directory header, directory leaf, tag header, tag leaf

    // Directory header: root at 1024, no free list, key length 10, options compact+compound+structure.
    EXPECT_EQ(Slice(c, 0, 16), Hex({0x00, 0x04, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x0A, 0x00, 0xE0, 0x01}));
    EXPECT_EQ(Slice(c, 502, 10), Hex({0, 0, 1, 0, 1, 0, 0, 0, 1, 0})); // ascending; empty FOR and key pools

    // Directory leaf: one key "DATE" (6 trailing blanks) pointing at the tag header at 1536.
    EXPECT_EQ(Slice(c, 1024, 24), Hex({0x03, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE1, 0x01, // free: 488 - 3 - 4 = 481
                                       0xFF, 0xFF, 0x00, 0x00,                   // record mask: 16 bits
                                       0x0F, 0x0F, // duplicate and trailing masks: 4 bits each
                                       0x10, 0x04, 0x04, 0x03}));
    // rec 0x600 | dup 0 << 16 | trail 6 << 20
    EXPECT_EQ(Slice(c, 1048, 3), Hex({0x00, 0x06, 0x60}));
    // Key bytes are packed against the end of the page. Only "DATE" is stored; the six blanks
    // exist only as the trailing count in the entry.
    EXPECT_EQ(Slice(c, 1536 - 4, 4), "DATE");

    // Tag header: root at 2560, key length 8, options compact+compound+FOR.
    EXPECT_EQ(Slice(c, 1536, 16), Hex({0x00, 0x0A, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x08, 0x00, 0x68, 0x01}));
    // After the ascending flag come FOR start 5 and length 16, then key start 0 and length 5.
    // Lengths include the closing zero: "DATE" is 4 + 1, ".NOT. DELETED()" is 15 + 1.
    EXPECT_EQ(Slice(c, 1536 + 502, 10), Hex({0, 0, 5, 0, 16, 0, 0, 0, 5, 0}));
    // The length 20 is given because the literal holds a zero byte that would otherwise end it.
    // The last zero is added separately to make 21.
    EXPECT_EQ(Slice(c, 1536 + 512, 21), std::string("DATE\0.NOT. DELETED()", 20) + '\0');

    // Tag leaf. Keys in date order with their Julian day numbers as doubles:
    //   19991231 = 2451544 -> 41 42 B4 2C 00 00 00 00 -> key C1 42 B4 2C 00 00 00 00 (trail 4), record 2
    //   20000101 = 2451545 -> 41 42 B4 2C 80 00 00 00 -> key C1 42 B4 2C 80 00 00 00 (dup 4, trail 3), record 1
    //   20000102 = 2451546 -> 41 42 B4 2D 00 00 00 00 -> key C1 42 B4 2D 00 00 00 00 (dup 3, trail 4), record 3
    EXPECT_EQ(Slice(c, 2560, 24), Hex({0x03, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xD9, 0x01, // free: 488 - 3 * 3 - (4 + 1 + 1) = 473
                                       0xFF, 0xFF, 0x00, 0x00, 0x0F, 0x0F, 0x10, 0x04, 0x04, 0x03}));
    // Each entry is three bytes, lowest first: 01 00 34 is 0x340001, so record 1 in the low 16
    // bits, then 4 duplicate and 3 trailing bytes. That leaves 8 - 4 - 3 = 1 byte to store.
    EXPECT_EQ(Slice(c, 2584, 9), Hex({0x02, 0x00, 0x40,    // rec 2, dup 0, trail 4
                                      0x01, 0x00, 0x34,    // rec 1, dup 4, trail 3
                                      0x03, 0x00, 0x43})); // rec 3, dup 3, trail 4
    // Read from the right, by key: C1 42 B4 2C belongs to the first, 80 to the second, 2D to the
    // third.
    EXPECT_EQ(Slice(c, 3072 - 6, 6), Hex({0x2D, 0x80, 0xC1, 0x42, 0xB4, 0x2C}));
    // The gap between the last entry, ending at 2584 + 9, and the lowest key byte must be zero.
    EXPECT_EQ(Slice(c, 2593, 3072 - 6 - 2593), std::string(3072 - 6 - 2593, '\0'));
}

TEST(XbaseLayout, DeletedRecordLeavesTheFilteredTag)
{
    TempDir dir;
    MakeThreeDays(dir.File("t"));
    {
        auto t = Table::Open(dir.File("t"), Access::ReadWrite);
        XB_ASSERT_OK(t);
        // Record 1 is 20000101, the middle key in index order, so its removal changes what the
        // next key can share.
        XB_ASSERT_OK((*t)->Go(1));
        XB_ASSERT_OK((*t)->Delete());
        XB_ASSERT_OK((*t)->Close());
    }
    const std::string c = ReadFile(dir.File("t.CDX"));
    // Still root and leaf in one page, now with two keys.
    EXPECT_EQ(Slice(c, 2560, 4), Hex({0x03, 0x00, 0x02, 0x00}));
    // 19991231 (rec 2) stays whole; 20000102 (rec 3) now shares 3 bytes with it.
    EXPECT_EQ(Slice(c, 2584, 6), Hex({0x02, 0x00, 0x40, 0x03, 0x00, 0x43}));
    // Five key bytes remain: four of the first key and the single 2D of the other.
    EXPECT_EQ(Slice(c, 3072 - 5, 5), Hex({0x2D, 0xC1, 0x42, 0xB4, 0x2C}));
    // The record itself stays in the table; its flag, the first byte after the 97-byte header,
    // changes from blank to an asterisk.
    EXPECT_EQ(ReadFile(dir.File("t.DBF"))[97], '*');
}

namespace {

// An independent reading of a compact leaf, straight from the reference: entries after the 24-byte header,
// key bytes from the end of the page backwards.
struct LeafKey
{
    // The whole key, with shared and trailing bytes put back.
    std::string key;
    std::uint32_t rec;
};
// Rebuilds each key from three parts: bytes shared with the key before, the bytes stored in the
// page, and the trailing fill. trail is the fill byte, zero for date keys. The trailing count is
// read with the same bit width as the duplicate count, so the page must use equal widths for both.
std::vector<LeafKey> DecodeLeafByHand(const std::string& page, int keyLength, char trail)
{
    const int count = LE16(page, 2);
    const int recBits = static_cast<unsigned char>(page[20]);
    const int dupBits = static_cast<unsigned char>(page[21]);
    const int entryBytes = static_cast<unsigned char>(page[23]);
    std::vector<LeafKey> out;
    // Runs downwards from the page end; each key's own bytes lie just below those of the key
    // before it.
    std::size_t end = 512;
    std::string prev;
    for (int i = 0; i < count; ++i) {
        // Takes the entry's highest byte first, as entries are stored lowest byte first: 01 00 34
        // becomes 0x340001.
        std::uint64_t v = 0;
        for (int b = entryBytes - 1; b >= 0; --b)
            v = (v << 8) | static_cast<unsigned char>(page[static_cast<std::size_t>(24 + i * entryBytes + b)]);
        const auto rec = static_cast<std::uint32_t>(v & ((1ULL << recBits) - 1));
        const int dup = static_cast<int>((v >> recBits) & ((1ULL << dupBits) - 1));
        const int trl = static_cast<int>(v >> (recBits + dupBits) & ((1ULL << dupBits) - 1));
        const std::size_t own = static_cast<std::size_t>(keyLength - dup - trl);
        end -= own;
        // For a date key with dup 4 and trl 3, this is four bytes of prev, one from the page and
        // three zeros. The first key has no predecessor, so its duplicate count has to be 0.
        std::string key = prev.substr(0, static_cast<std::size_t>(dup)) + page.substr(end, own) +
                          std::string(static_cast<std::size_t>(trl), trail);
        out.push_back({key, rec});
        // prev must be the rebuilt key, not just its stored bytes, because the next duplicate
        // count may reach into bytes that this key itself shared.
        prev = key;
    }
    return out;
}

} // namespace

TEST(XbaseLayout, InteriorNodesHoldTheLastKeyOfEachChild)
{
    TempDir dir;
    {
        auto t = Table::Create(dir.File("big"), ResultFields(), ResultTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        Field date = *(*t)->FieldByName("DATE");
        for (int i = 0; i < 400; ++i) {
            XB_ASSERT_OK((*t)->AppendStart());
            // 37 has no common factor with 400, so every day from 0 to 399 comes once and out of
            // order, and inserts land all over the tree.
            XB_ASSERT_OK((*t)->AssignText(date, DayKey((i * 37) % 400)));
            XB_ASSERT_OK((*t)->Append());
        }
        XB_ASSERT_OK((*t)->Close());
    }
    const std::string c = ReadFile(dir.File("big.CDX"));
    // The tag header sits at 1536 as in the small file, and its first four bytes hold the root's
    // offset. The root is looked up because it need not stay in its first place once pages split.
    const std::uint32_t root = LE32(c, 1536);
    const std::string rootPage = c.substr(root, 512);
    ASSERT_EQ(LE16(rootPage, 0), 1); // an interior root
    const int count = LE16(rootPage, 2);
    // A root above the leaves must have at least two children here, or the checks of neighbour
    // links would prove nothing.
    ASSERT_GE(count, 2);
    EXPECT_EQ(LE32(rootPage, 4), 0xFFFFFFFFu);
    EXPECT_EQ(LE32(rootPage, 8), 0xFFFFFFFFu);
    std::uint32_t expectLeft = 0xFFFFFFFFu;
    // Empty at first, so it is smaller than the first key of the first leaf.
    std::string lastKey;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        // Entry: key (8 bytes), record number and child offset (big-endian).
        const std::size_t at = 12 + static_cast<std::size_t>(i) * 16;
        // Entries are 8 + 4 + 4 = 16 bytes after a 12-byte node header: entry 0 is at 12, entry 1
        // at 28.
        const std::string key = rootPage.substr(at, 8);
        auto be = [&](std::size_t p) {
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(rootPage[p])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(rootPage[p + 1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(rootPage[p + 2])) << 8) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(rootPage[p + 3]));
        };
        const std::uint32_t rec = be(at + 8), child = be(at + 12);
        // Child pointers are byte offsets into the file, not page numbers.
        const std::string leaf = c.substr(child, 512);
        // Also fixes the height: each child of the root must be a leaf, so the tree has exactly
        // two levels.
        EXPECT_EQ(LE16(leaf, 0), 2); // a leaf, not the root
        EXPECT_EQ(LE32(leaf, 4), expectLeft);
        expectLeft = child;
        std::vector<LeafKey> keys = DecodeLeafByHand(leaf, 8, '\0');
        ASSERT_FALSE(keys.empty());
        // A search goes down by comparing with the parent's keys, so key and record number there
        // must both equal the child's last entry.
        EXPECT_EQ(keys.back().key, key);
        EXPECT_EQ(keys.back().rec, rec);
        // No two days are equal, so a leaf must start strictly above the end of the one before.
        // std::string compares bytes as unsigned, which is the order of the index keys.
        EXPECT_GT(keys.front().key, lastKey);
        lastKey = key;
        total += static_cast<int>(keys.size());
        // The last leaf has no right neighbour; for the others the right link must equal the child
        // offset in the root's next entry, found at at + 16 + 12.
        if (i + 1 == count)
            EXPECT_EQ(LE32(leaf, 8), 0xFFFFFFFFu);
        else
            EXPECT_EQ(LE32(leaf, 8), be(at + 16 + 12));
    }
    // A page split that lost or doubled a key would show in this sum.
    EXPECT_EQ(total, 400);
}

namespace {

// Keeps the low 16 bits of v, lowest byte first. Like its two siblings it overwrites in place and
// never grows the string, so the page must already have its full size.
void PutLE16(std::string& s, std::size_t at, std::uint32_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}
void PutLE32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}
// Highest byte first, for the record numbers and child offsets of interior nodes.
void PutBE32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * (3 - i)));
}

// A leaf of character keys of length 4 built by hand: masks for 16/3/3 bits in 3 bytes.
std::string HandLeaf(std::uint16_t attr, std::uint32_t left, std::uint32_t right,
                     const std::vector<std::pair<std::string, std::uint32_t>>& keys)
{
    std::string p(512, '\0');
    PutLE16(p, 0, attr);
    PutLE16(p, 2, static_cast<std::uint32_t>(keys.size()));
    PutLE32(p, 4, left);
    PutLE32(p, 8, right);
    p[14] = static_cast<char>(0xFF);
    p[15] = static_cast<char>(0xFF);
    p[18] = 7;
    p[19] = 7;
    p[20] = 18; // record bits: 24 - 2 * 3
    p[21] = 3;
    p[22] = 3;
    p[23] = 3;
    std::size_t end = 512;
    std::string prev;
    int used = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string& k = keys[i].first;
        int trl = 0;
        // Counts the blanks at the end, at most 4, from the last character back: "fig " gives 1.
        while (trl < 4 && k[static_cast<std::size_t>(3 - trl)] == ' ')
            ++trl;
        int dup = 0;
        // Stopping at 4 - trl keeps a blank from being counted both as shared and as trailing, so
        // own below cannot go negative. The first key shares nothing.
        if (i > 0)
            while (dup < 4 - trl && k[static_cast<std::size_t>(dup)] == prev[static_cast<std::size_t>(dup)])
                ++dup;
        const std::size_t own = static_cast<std::size_t>(4 - dup - trl);
        end -= own;
        p.replace(end, own, k.substr(static_cast<std::size_t>(dup), own));
        // The record number takes the low 18 bits, then 3 bits for dup and 3 for trl. "fig " as
        // record 2 after "date" is 2 | 1 << 21 = 0x200002, written as 02 00 20.
        const std::uint32_t v =
            keys[i].second | (static_cast<std::uint32_t>(dup) << 18) | (static_cast<std::uint32_t>(trl) << 21);
        p[24 + i * 3] = static_cast<char>(v);
        p[25 + i * 3] = static_cast<char>(v >> 8);
        p[26 + i * 3] = static_cast<char>(v >> 16);
        used += 3 + static_cast<int>(own);
        prev = k;
    }
    // 488 is the 512-byte page less its 24-byte header. "date" and "fig " use 3 + 4 and 3 + 3
    // bytes, which leaves 475 free.
    PutLE16(p, 12, static_cast<std::uint32_t>(488 - used));
    return p;
}

std::string HandHeader(std::uint32_t root, int keyLength, int options, const std::string& expr)
{
    // 512 bytes of header and 512 for the expressions. The zero fill also supplies the byte that
    // ends the key expression.
    std::string h(1024, '\0');
    PutLE32(h, 0, root);
    PutLE32(h, 4, 0xFFFFFFFF);
    PutLE16(h, 12, static_cast<std::uint32_t>(keyLength));
    h[14] = static_cast<char>(options);
    h[15] = 1;
    // The FOR expression would start right after the key and its zero, and its length 1 is that
    // empty text's own zero. For "NAME" the four values are 5, 1, 0, 5.
    PutLE16(h, 504, static_cast<std::uint32_t>(expr.size() + 1));
    PutLE16(h, 506, 1);
    PutLE16(h, 508, 0);
    PutLE16(h, 510, static_cast<std::uint32_t>(expr.size() + 1));
    h.replace(512, expr.size(), expr);
    return h;
}

} // namespace

TEST(XbaseLayout, ReadsAHandMadeTwoLevelIndex)
{
    TempDir dir;
    // Table: NAME C 4, five records in file order: "pear", "fig", "kiwi", "date", "lime".
    const std::vector<std::string> names = {"pear", "fig ", "kiwi", "date", "lime"};
    // Header, one field descriptor and the end mark: 65 bytes, the same figure written at offset 8
    // below.
    std::string dbf(32 + 32 + 1, '\0');
    dbf[0] = 0x03;
    // Date of last update as year less 1900, month and day: 1 January 2024.
    dbf[1] = 124;
    dbf[2] = 1;
    dbf[3] = 1;
    PutLE32(dbf, 4, 5);
    PutLE16(dbf, 8, 65);
    // One flag byte and four characters make a record of five bytes.
    PutLE16(dbf, 10, 5);
    dbf[28] = 0x01;
    dbf[29] = 0x03;
    dbf.replace(32, 4, "NAME");
    dbf[43] = 'C';
    PutLE32(dbf, 44, 1);
    dbf[48] = 4;
    dbf[64] = 0x0D;
    // The leading blank marks each record as not deleted.
    for (const std::string& n : names)
        dbf += " " + n;
    dbf += '\x1A';
    WriteFile(dir.File("fruit.dbf"), dbf);

    // CDX: directory header 0, directory leaf 1024, tag header 1536, root 2560, leaves 3072 and 3584.
    std::string cdx = HandHeader(1024, 10, 0xE0, "");
    // This page only holds the place, so that the next header lands at 1536; its whole content is
    // replaced below.
    cdx += HandLeaf(3, 0xFFFFFFFF, 0xFFFFFFFF, {{"NAME      ", 1536}}).substr(0, 512);
    // the directory leaf was built with key length 4 rules: rebuild it for key length 10 by hand
    {
        std::string d(512, '\0');
        PutLE16(d, 0, 3);
        PutLE16(d, 2, 1);
        PutLE32(d, 4, 0xFFFFFFFF);
        PutLE32(d, 8, 0xFFFFFFFF);
        PutLE16(d, 12, 488 - 3 - 4);
        PutLE32(d, 14, 0xFFFF);
        d[18] = 0x0F;
        d[19] = 0x0F;
        d[20] = 16;
        d[21] = 4;
        d[22] = 4;
        d[23] = 3;
        // In the directory the record number field carries the offset of the tag's header, here
        // 1536. The 6 counts the blanks that pad "NAME" to ten characters.
        const std::uint32_t v = 1536u | (0u << 16) | (6u << 20);
        d[24] = static_cast<char>(v);
        d[25] = static_cast<char>(v >> 8);
        d[26] = static_cast<char>(v >> 16);
        d.replace(508, 4, "NAME");
        cdx.replace(1024, 512, d);
    }
    // 0x60 is compact and compound without the FOR bit, so all five records belong in this tag.
    cdx += HandHeader(2560, 4, 0x60, "NAME");
    std::string root(512, '\0');
    PutLE16(root, 0, 1);
    PutLE16(root, 2, 2);
    PutLE32(root, 4, 0xFFFFFFFF);
    PutLE32(root, 8, 0xFFFFFFFF);
    // Entries are 4 + 4 + 4 bytes here, at 12 and 24. Each holds the last key of its leaf, that
    // key's record number and the leaf's offset: "fig " with record 2 at 3072, "pear" with record
    // 1 at 3584.
    root.replace(12, 4, "fig ");
    PutBE32(root, 16, 2);
    PutBE32(root, 20, 3072);
    root.replace(24, 4, "pear");
    PutBE32(root, 28, 1);
    PutBE32(root, 32, 3584);
    cdx += root;
    // The two leaves point at each other, 3584 to the right and 3072 to the left, and have no
    // neighbours on their outer sides.
    cdx += HandLeaf(2, 0xFFFFFFFF, 3584, {{"date", 4}, {"fig ", 2}});
    cdx += HandLeaf(2, 3072, 0xFFFFFFFF, {{"kiwi", 3}, {"lime", 5}, {"pear", 1}});
    ASSERT_EQ(cdx.size(), 4096u);
    WriteFile(dir.File("fruit.cdx"), cdx);

    auto t = Table::Open(dir.File("fruit"), Access::ReadOnly);
    XB_ASSERT_OK(t);
    ASSERT_EQ((*t)->Tags().size(), 1u);
    EXPECT_TRUE((*t)->Tags()[0].usable);
    // The tag is stored as "NAME"; the lower-case name must find it too.
    XB_ASSERT_OK((*t)->SelectTag(*(*t)->TagByName("name")));
    Field name = *(*t)->FieldByName("NAME");
    XB_ASSERT_OK((*t)->Top());
    std::vector<std::string> seen;
    // Top already stands on the first record, so its name is read before the first Skip.
    do {
        seen.push_back((*t)->FieldText(name));
    } while (*(*t)->Skip(1) == SkipResult::Moved);
    EXPECT_EQ(seen, (std::vector<std::string>{"date", "fig ", "kiwi", "lime", "pear"}));
    // No key begins with "g", which sorts after "fig ", the last key of the first leaf, so the
    // search must end on the first key of the second leaf.
    auto r = (*t)->Seek("g");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::After);
    EXPECT_EQ((*t)->FieldText(name), "kiwi");
    r = (*t)->Seek("lime");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    // RecNo gives the place in the table, not in the index: "lime" is fourth by key but fifth in
    // the file.
    EXPECT_EQ((*t)->RecNo(), 5u);
    XB_ASSERT_OK((*t)->Bottom());
    EXPECT_EQ((*t)->FieldText(name), "pear");
    // From "pear" back over "lime" and "kiwi" to "fig ", crossing the leaf boundary by the left
    // link.
    auto s = (*t)->Skip(-3);
    XB_ASSERT_OK(s);
    EXPECT_EQ((*t)->FieldText(name), "fig ");
    (void)(*t)->Close();

    // The same file with the second leaf's left pointer wrong is refused while walking, not followed.
    std::string bad = cdx;
    // Offset 4 of the second leaf is its left link; it now says there is no neighbour, while the
    // first leaf still points to it.
    PutLE32(bad, 3584 + 4, 0xFFFFFFFF);
    WriteFile(dir.File("fruit.cdx"), bad);
    auto b = Table::Open(dir.File("fruit"), Access::ReadOnly);
    // Opening, choosing the tag and going to the first key must still succeed, as the bad link
    // only matters on the way from one leaf to the next.
    XB_ASSERT_OK(b);
    XB_ASSERT_OK((*b)->SelectTag(*(*b)->TagByName("NAME")));
    XB_ASSERT_OK((*b)->Top());
    Status failed;
    // failed starts out as ok and keeps the first error. The limit of ten steps, more than the
    // five keys, ends the loop even if no step fails.
    for (int i = 0; i < 10 && failed.ok(); ++i) {
        auto step = (*b)->Skip(1);
        if (!step.ok())
            failed = step.status();
    }
    EXPECT_EQ(failed.code(), StatusCode::IndexOutOfDate);
}

TEST(XbaseLayout, DateKeys)
{
    // Day 2451545 as a big-endian double is 41 42 B4 2C 80 00 00 00; with the top bit set, 41
    // becomes C1. Keys can then be compared byte by byte.
    EXPECT_EQ(*DateKey("20000101"), Hex({0xC1, 0x42, 0xB4, 0x2C, 0x80, 0, 0, 0}));
    EXPECT_EQ(*DateKey("        "), Hex({0x80, 0, 0, 0, 0, 0, 0, 0}));
    // A date of zeros is treated as empty and gets the key of a blank date, the value 0 with its
    // top bit set.
    EXPECT_EQ(*DateKey("00000000"), Hex({0x80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(JulianDay(2000, 1, 1), 2451545);
    // The modern calendar is carried back before its introduction, so year 1 is counted by the
    // same leap year rules.
    EXPECT_EQ(JulianDay(1, 1, 1), 1721426);
    // 2001 has no 29 February; 0 is the answer for a day that does not exist.
    EXPECT_EQ(JulianDay(2001, 2, 29), 0);
    // Seven characters are refused for their length, and the next text for its month 13.
    EXPECT_FALSE(DateKey("2000131").has_value());
    EXPECT_FALSE(DateKey("20001301").has_value());
    // Round trips at the edges: an early year, the first day of the Gregorian calendar, the last
    // of February in 1900, two leap days and the last four-digit date.
    for (const char* d : {"01000101", "15821015", "19000228", "19960229", "20000229", "99991231"})
        EXPECT_EQ(*DateFromKey(*DateKey(d)), d);
    EXPECT_EQ(*DateFromKey(*DateKey("        ")), "        ");
    EXPECT_LT(*DateKey("19991231"), *DateKey("20000101"));
    // A blank key starts with 80 and this one with C1, so empty dates sort before real ones.
    EXPECT_LT(*DateKey("        "), *DateKey("00010101"));
}
