// Hostile and damaged files: each case gives a failure code from the engine, never a crash, a hang or an
// out-of-bounds read (the sanitizer build runs these too).

#include "XbaseTestUtil.h"

#include <functional>
#include <random>

using namespace xbasetest;
using namespace xbase;

namespace {

// Must be large enough to give the index root at least three leaves, because the damage cases
// reach as far as leaves[2]. The days run from 0 to 599.
constexpr int kRecords = 600;

// A journal-like table with a two-level index and memos; returns the folder's file names.
void MakeSample(const TempDir& dir)
{
    auto t = Table::Create(dir.File("s"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
    ASSERT_TRUE(t.ok()) << t.message();
    Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
    // The fixed seed repeats the same shuffle on every run of a build, so a record offset in the
    // cases meets the same day each time.
    std::mt19937 rng(5);
    std::vector<int> days(kRecords);
    for (int i = 0; i < kRecords; ++i)
        days[static_cast<std::size_t>(i)] = i;
    // Records are appended out of date order, so a walk along the tag and a walk by record number
    // take different paths through the file.
    std::shuffle(days.begin(), days.end(), rng);
    // Memo lengths cycle from 0 to 299 characters, which gives days 0 and 300 an empty memo.
    for (int d : days) {
        XB_ASSERT_OK((*t)->AppendStart());
        XB_ASSERT_OK((*t)->AssignText(date, DayKey(d)));
        XB_ASSERT_OK((*t)->MemoAssign(entry, std::string(static_cast<std::size_t>(d % 300), 'm')));
        XB_ASSERT_OK((*t)->Append());
    }
    // The callers change bytes on disk next, so everything has to be written and the handle closed
    // by then.
    XB_ASSERT_OK((*t)->Close());
}

// Everything a reader does with a table: open, walk the tag both ways, seek, positions, all memos.
Status Exercise(const std::string& base, Access access = Access::ReadOnly)
{
    // The first failure ends the run and is returned as it is. The order of the steps therefore
    // decides which code a damaged file gives: open, tag walks, seeks, then the pass by record
    // number.
    auto opened = Table::Open(base, access);
    if (!opened)
        return opened.status();
    Table& t = **opened;
    // A table without this tag is still walked, in the order it has after opening; the seeks
    // further down are then left out.
    if (auto tag = t.TagByName("DATE")) {
        if (Status s = t.SelectTag(*tag); !s)
            return s;
    }
    std::optional<Field> entry = t.FieldByName("ENTRY");
    // One pass from either end, reading the memo and the relative position at each record. An
    // empty table gives a false first result and ends at once with Ok.
    auto walk = [&](bool forward) -> Status {
        Result<bool> first = forward ? t.Top() : t.Bottom();
        if (!first)
            return first.status();
        int guard = 0;
        while (*first && !t.Eof()) {
            if (entry) {
                Result<std::string> m = t.MemoRead(*entry);
                if (!m)
                    return m.status();
            }
            Result<double> p = t.RelativePosition();
            if (!p)
                return p.status();
            Result<SkipResult> s = t.Skip(forward ? 1 : -1);
            if (!s)
                return s.status();
            // Stepping back from the first record does not set Eof for this loop to rely on, so
            // the backward walk ends on the result of Skip.
            if (*s != SkipResult::Moved)
                break;
            // The sample has 600 records, so a walk of more than 100000 steps can only be going
            // round in a cycle. The limit turns a hang into a failure.
            if (++guard > 100000)
                return Status::Error(StatusCode::Corrupt, "test: walk does not end");
        }
        return Status::Ok();
    };
    if (Status s = walk(true); !s)
        return s;
    if (Status s = walk(false); !s)
        return s;
    if (t.SelectedTag()) {
        // Tries days -5, 8, 21 and so on up to 593: one miss before the first stored day, then 46
        // days that the sound sample holds.
        for (int d = -5; d < kRecords + 5; d += 13) {
            Result<SeekResult> r = t.Seek(DayKey(d));
            if (!r)
                return r.status();
        }
        // Both ends are included, since 0.0 and 1.0 are where a position is most easily computed
        // one record too far.
        for (double f : {0.0, 0.3, 0.77, 1.0}) {
            Result<bool> r = t.SetRelativePosition(f);
            if (!r)
                return r.status();
        }
    }
    // Leaves the index out of it: records are numbered from 1, and going to each one also reaches
    // memos of records that the tag does not list.
    t.SelectRecordOrder();
    for (std::uint32_t n = 1; n <= t.RecordCount(); ++n) {
        if (Status s = t.Go(n); !s)
            return s;
        if (entry) {
            Result<std::string> m = t.MemoRead(*entry);
            if (!m)
                return m.status();
        }
    }
    return t.Close();
}

// Each byte goes through unsigned char first, because a signed char of 0x80 or more would extend
// its sign over the higher bytes. Bytes 00 00 0A 00 give 2560.
std::uint32_t BE32(const std::string& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
// Low byte first, and n is at most 4. LEBytes(60000, 2) gives 60 EA, since 60000 is 0xEA60;
// whatever does not fit in n bytes is dropped.
std::string LEBytes(std::uint32_t v, int n = 4)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}
// High byte first, as the memo lengths and the child pointers in index nodes are stored.
std::string BEBytes(std::uint32_t v)
{
    std::string s;
    for (int i = 3; i >= 0; --i)
        s += static_cast<char>(v >> (8 * i));
    return s;
}

struct Files
{
    std::string dbf, fpt, cdx;
    // Byte offset in the CDX of the root node of the tag, as are the leaves below.
    std::uint32_t root = 0;
    std::vector<std::uint32_t> leaves; // children of the root, in order
};

// Must run on the undamaged files, as it follows their pointers without checks. The tag header at
// 1536 starts with the root offset. In the root, 16-byte entries follow 12 bytes of header, and
// the last four bytes of an entry are the child, so the second child pointer is at root + 12 + 16
// + 12 = root + 40.
Files Locate(const TempDir& dir)
{
    Files f;
    f.dbf = dir.File("s.DBF");
    f.fpt = dir.File("s.FPT");
    f.cdx = dir.File("s.CDX");
    const std::string c = ReadFile(f.cdx);
    f.root = LE32(c, 1536);
    const int count = LE16(c, f.root + 2);
    for (int i = 0; i < count; ++i)
        f.leaves.push_back(BE32(c, f.root + 12 + static_cast<std::size_t>(i) * 16 + 12));
    return f;
}

// resize_file throws when the file cannot be resized, and a size above the current one would
// lengthen the file instead.
void Truncate(const std::string& path, std::uint64_t size)
{
    std::filesystem::resize_file(path, size);
}

// The damage runs on closed files, after Locate. The expected code is what the read-only pass of
// Exercise must return. The name also serves as the test's name and as the key by which the
// rebuild test finds its cases, so it has to stay unique.
struct Case
{
    const char* name;
    std::function<void(const TempDir&, const Files&)> damage;
    StatusCode expected;
};

// The list is built on the first call and then stays, so gtest can ask for its size and names
// while registering tests, and references into it remain valid.
const std::vector<Case>& Cases()
{
    // Records start at 97, after a 32-byte header, two 32-byte field descriptors and an end mark.
    // Each takes 19 bytes: the deletion flag, 8 for the date and 10 for the memo pointer. So 97 +
    // 19 * 7 + 9 = 239 is the memo pointer of the eighth record. In a leaf, 3-byte entries follow
    // 24 bytes of header, and the key text fills the page from its end backwards.
    static const std::vector<Case> cases = {
        {"truncated DBF header", [](auto&, const Files& f) { Truncate(f.dbf, 20); }, StatusCode::Corrupt},
        {"not a DBF", [](auto&, const Files& f) { Poke(f.dbf, 0, "\x42"); }, StatusCode::Corrupt},
        {"record count larger than the file", [](auto&, const Files& f) { Poke(f.dbf, 4, LEBytes(kRecords + 50)); },
         StatusCode::Corrupt},
        {"header length past the end", [](auto&, const Files& f) { Poke(f.dbf, 8, LEBytes(60000, 2)); },
         StatusCode::Corrupt},
        {"fields wider than the record", [](auto&, const Files& f) { Poke(f.dbf, 32 + 16, "\xF0"); },
         StatusCode::Corrupt},
        {"record length zero", [](auto&, const Files& f) { Poke(f.dbf, 10, LEBytes(0, 2)); }, StatusCode::Corrupt},
        {"records cut off", [](auto&, const Files& f) { Truncate(f.dbf, 97 + 19 * 100); }, StatusCode::Corrupt},
        {"memo block pointer past the end of the FPT",
         [](auto&, const Files& f) { Poke(f.dbf, 97 + 19 * 7 + 9, "   9999999"); }, StatusCode::Corrupt},
        {"memo length past the end of the FPT",
         [](auto&, const Files& f) {
             // the first record's memo starts at block 8
             Poke(f.fpt, 512 + 4, BEBytes(0x7FFFFFF0));
         },
         StatusCode::Corrupt},
        {"memo block inside the FPT header", [](auto&, const Files& f) { Poke(f.dbf, 97 + 19 * 2 + 9, "         1"); },
         StatusCode::Corrupt},
        {"FPT shorter than its header", [](auto&, const Files& f) { Truncate(f.fpt, 100); }, StatusCode::Corrupt},
        {"FPT block size 0", [](auto&, const Files& f) { Poke(f.fpt, 6, std::string(2, '\0')); }, StatusCode::Corrupt},
        {"FPT missing", [](auto&, const Files& f) { std::filesystem::remove(f.fpt); }, StatusCode::NotFound},
        {"CDX missing", [](auto&, const Files& f) { std::filesystem::remove(f.cdx); }, StatusCode::NotFound},
        {"CDX truncated", [](auto&, const Files& f) { Truncate(f.cdx, 1500); }, StatusCode::Corrupt},
        {"leaf key count overflows the page",
         [](auto&, const Files& f) { Poke(f.cdx, f.leaves[1] + 2, LEBytes(200, 2)); }, StatusCode::Corrupt},
        {"interior key count overflows the page",
         [](auto&, const Files& f) { Poke(f.cdx, f.root + 2, LEBytes(40, 2)); }, StatusCode::Corrupt},
        {"interior node without keys", [](auto&, const Files& f) { Poke(f.cdx, f.root + 2, LEBytes(0, 2)); },
         StatusCode::Corrupt},
        {"cycle between sibling nodes",
         [](auto&, const Files& f) { Poke(f.cdx, f.leaves[1] + 8, LEBytes(f.leaves[0])); }, StatusCode::IndexOutOfDate},
        {"sibling pointer to itself", [](auto&, const Files& f) { Poke(f.cdx, f.leaves[0] + 8, LEBytes(f.leaves[0])); },
         StatusCode::IndexOutOfDate},
        {"child pointer to its parent",
         [](auto&, const Files& f) { Poke(f.cdx, f.root + 12 + 16 + 12, BEBytes(f.root)); }, StatusCode::Corrupt},
        {"child pointer past the end",
         [](auto&, const Files& f) { Poke(f.cdx, f.root + 12 + 12, BEBytes(0x00FFFE00)); }, StatusCode::Corrupt},
        {"child pointer off a page boundary",
         [](auto&, const Files& f) { Poke(f.cdx, f.root + 12 + 12, BEBytes(f.leaves[0] + 3)); }, StatusCode::Corrupt},
        {"two parent entries for one leaf",
         [](auto&, const Files& f) { Poke(f.cdx, f.root + 12 + 16 + 12, BEBytes(f.leaves[0])); },
         StatusCode::IndexOutOfDate},
        {"impossible leaf bit layout", [](auto&, const Files& f) { Poke(f.cdx, f.leaves[0] + 23, "\x09"); },
         StatusCode::Corrupt},
        {"record bits zero", [](auto&, const Files& f) { Poke(f.cdx, f.leaves[0] + 20, std::string(1, '\0')); },
         StatusCode::Corrupt},
        {"duplicate and trailing counts longer than the key",
         [](auto&, const Files& f) {
             // second entry: all count bits set
             Poke(f.cdx, f.leaves[0] + 24 + 3 + 2, "\xFF");
         },
         StatusCode::Corrupt},
        {"keys longer than the node",
         [](auto&, const Files& f) {
             std::string page = ReadFile(f.cdx).substr(f.leaves[0], 512);
             const int count = LE16(page, 2);
             // Only the third byte of each entry changes; the record number in the first two
             // stays. With all 8 key bytes stored, an entry needs 11 of the 488 bytes after the
             // header, so a leaf of more than 44 keys no longer fits.
             for (int i = 0; i < count; ++i) // no sharing, no trailing bytes: 8 bytes a key
                 page[static_cast<std::size_t>(24 + i * 3 + 2)] = 0;
             Poke(f.cdx, f.leaves[0], page);
         },
         StatusCode::Corrupt},
        {"keys out of order in a leaf",
         [](auto&, const Files& f) {
             // make the first key's own bytes the greatest possible
             Poke(f.cdx, f.leaves[0] + 512 - 4, "\xFF\xFF\xFF\xFF");
         },
         StatusCode::Corrupt},
        {"record number zero in a leaf",
         [](auto&, const Files& f) { Poke(f.cdx, f.leaves[0] + 24, std::string(2, '\0')); }, StatusCode::Corrupt},
        {"key pointing past the record count",
         [](auto&, const Files& f) { Poke(f.cdx, f.leaves[2] + 24, LEBytes(0xFFFF, 2)); }, StatusCode::IndexOutOfDate},
        {"index disagrees with the record", [](auto&, const Files& f) { Poke(f.dbf, 97 + 19 * 10 + 1, "1899"); },
         StatusCode::IndexOutOfDate},
        {"deleted record still in the filtered tag", [](auto&, const Files& f) { Poke(f.dbf, 97 + 19 * 10, "*"); },
         StatusCode::IndexOutOfDate},
        {"tag root outside the file", [](auto&, const Files& f) { Poke(f.cdx, 1536, LEBytes(0x7FFFFE00)); },
         StatusCode::Corrupt},
        {"tag key length zero", [](auto&, const Files& f) { Poke(f.cdx, 1536 + 12, LEBytes(0, 2)); },
         StatusCode::Corrupt},
        {"tag expression pool overrun", [](auto&, const Files& f) { Poke(f.cdx, 1536 + 510, LEBytes(900, 2)); },
         StatusCode::Corrupt},
        {"tag directory root in the header", [](auto&, const Files& f) { Poke(f.cdx, 0, LEBytes(512)); },
         StatusCode::Corrupt},
        {"tag directory pointing at garbage",
         [](auto&, const Files& f) { Poke(f.cdx, 1024 + 24, LEBytes(0x00FFFE00, 3)); }, StatusCode::Corrupt},
        {"node attribute unknown", [](auto&, const Files& f) { Poke(f.cdx, f.leaves[0], "\xFF\x00"); },
         StatusCode::Corrupt},
        {"leaf where an interior node belongs", [](auto&, const Files& f) { Poke(f.cdx, f.root, LEBytes(3, 2)); },
         StatusCode::Corrupt},
        {"rename list naming another file",
         [](const TempDir& dir, auto&) { WriteFile(dir.File("s.DBF.swap~"), dir.File("other.txt") + "\n"); },
         StatusCode::Corrupt},
    };
    return cases;
}

// The parameter is an index into Cases(), so the test body and the name generator look up the same
// entry.
class XbaseBadInput : public ::testing::TestWithParam<std::size_t>
{
};

} // namespace

// The control for the cases below: their codes mean something only if the same files pass Exercise
// undamaged.
TEST(XbaseBadInputSample, IsSound)
{
    TempDir dir;
    MakeSample(dir);
    const Files f = Locate(dir);
    ASSERT_GE(f.leaves.size(), 3u);
    XB_EXPECT_OK(Exercise(dir.File("s")));
}

TEST_P(XbaseBadInput, GivesAFailureCode)
{
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    TempDir dir;
    MakeSample(dir);
    // Taken before the damage, which may overwrite the very pointers that Locate follows or remove
    // the file.
    const Files f = Locate(dir);
    ASSERT_GE(f.leaves.size(), 3u);
    c.damage(dir, f);
    const Status s = Exercise(dir.File("s"));
    EXPECT_EQ(s.code(), c.expected) << c.name << ": " << s.message();
    EXPECT_FALSE(s.message().empty());
    // A read-write open meets the same damage, and never makes it worse than a failure.
    const Status w = Exercise(dir.File("s"), Access::ReadWrite);
    // Only a failure is required here, not c.expected, because opening for writing may take
    // another path through the same damage.
    EXPECT_FALSE(w.ok()) << c.name;
}

// The range leaves out its end, so the last index is Cases().size() - 1.
INSTANTIATE_TEST_SUITE_P(Cases, XbaseBadInput, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             std::string n = Cases()[param.param].name;
                             // gtest takes only letters, digits and underscores in a name, so "FPT
                             // block size 0" becomes FPT_block_size_0. Names that differ only in
                             // punctuation would collide.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// In these cases the damage is to the index, or to a record that is still readable, so a new index
// can be built from the DBF. The names must match those in Cases() exactly, as they are found by
// comparing text.
TEST(XbaseBadInputRepair, RebuildIndexRepairsWhatTheRecordsStillHold)
{
    for (const char* name :
         {"cycle between sibling nodes", "key pointing past the record count", "index disagrees with the record",
          "deleted record still in the filtered tag", "leaf key count overflows the page"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        MakeSample(dir);
        const Files f = Locate(dir);
        for (const Case& c : Cases())
            if (std::string(c.name) == name)
                c.damage(dir, f);
        OpenOptions repair;
        repair.rebuildIndex = true;
        auto t = Table::Open(dir.File("s"), Access::ReadWrite, repair);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->Close());
        // A fresh read-only open without the rebuild option shows that the repair has reached the
        // files.
        XB_EXPECT_OK(Exercise(dir.File("s")));
    }
}

// An append stopped after its record and before the record count: a read-only open reads the table as the count
// says; a read-write open takes in a whole record, cuts off one that is not, rebuilds the index and says so.
TEST(XbaseBadInputRepair, RecordsPastTheCountAreTakenInOrCutOff)
{
    struct Trailing
    {
        const char* name;
        std::function<void(const Files&)> damage; // on the last record, which the count no longer covers
        // What Repairs() must report after the read-write open; each case expects one record in
        // exactly one of the two.
        std::uint32_t takenIn, cutOff;
    };
    // Offset of record 600, the last one: 97 + 19 * 599 = 11478. Cutting the file at last + 7
    // leaves its flag and six characters of its date.
    const std::uint64_t last = 97 + 19 * static_cast<std::uint64_t>(kRecords - 1);
    const std::vector<Trailing> cases = {
        {"whole", [](const Files&) {}, 1, 0},
        {"date no date", [&](const Files& f) { Poke(f.dbf, last + 1, "2024x301"); }, 0, 1},
        {"flag no flag", [&](const Files& f) { Poke(f.dbf, last, "?"); }, 0, 1},
        {"memo pointer not digits", [&](const Files& f) { Poke(f.dbf, last + 9, "12ab567890"); }, 0, 1},
        {"memo past the memo file", [&](const Files& f) { Poke(f.dbf, last + 9, " 99999999 "); }, 0, 1},
        {"half a record", [&](const Files& f) { std::filesystem::resize_file(f.dbf, last + 7); }, 0, 1},
    };
    for (const Trailing& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeSample(dir);
        const Files f = Locate(dir);
        // Lowers the count to 599 and leaves the record in place, which is the state after a
        // stopped append.
        Poke(f.dbf, 4, LEBytes(kRecords - 1));
        c.damage(f);
        {
            auto ro = Table::Open(dir.File("s"), Access::ReadOnly);
            XB_ASSERT_OK(ro);
            EXPECT_EQ((*ro)->RecordCount(), static_cast<std::uint32_t>(kRecords - 1));
            EXPECT_FALSE((*ro)->Repairs().any());
        }
        // Only the DBF was changed, so the index still has the key of the uncounted record, and
        // the read-only pass must succeed all the same.
        XB_EXPECT_OK(Exercise(dir.File("s")));
        {
            auto rw = Table::Open(dir.File("s"), Access::ReadWrite);
            XB_ASSERT_OK(rw);
            EXPECT_EQ((*rw)->Repairs().recordsTakenIn, c.takenIn);
            EXPECT_EQ((*rw)->Repairs().recordsCutOff, c.cutOff);
            EXPECT_TRUE((*rw)->Repairs().indexRebuilt);
            // 600 when the record was whole, 599 when it was cut off; the index is rebuilt either
            // way.
            EXPECT_EQ((*rw)->RecordCount(), static_cast<std::uint32_t>(kRecords - 1) + c.takenIn);
            XB_ASSERT_OK((*rw)->Close());
        }
        XB_EXPECT_OK(Exercise(dir.File("s"), Access::ReadWrite));
        auto again = Table::Open(dir.File("s"), Access::ReadWrite);
        XB_ASSERT_OK(again);
        // The repair was stored by the earlier open, so a further one finds nothing left to do.
        EXPECT_FALSE((*again)->Repairs().any());
    }
}
