// Round trips through the engine's own API, checked against an in-memory model of the table.

#include "XbaseTestUtil.h"

#include <algorithm>
#include <map>
#include <random>

using namespace xbasetest;
using namespace xbase;

namespace {

// Draws the size from rng and the content from the day. Of 100 draws about 5 give an empty memo,
// 92 give 1 to 3000 bytes and 3 give 100000 to 400000, so a table gets both tiny and very large
// texts. The number of draws varies with the kind, so adding or moving a call changes all later
// random choices of the test.
std::string MemoFor(std::mt19937& rng, int day)
{
    std::uniform_int_distribution<int> kind(0, 99);
    const int k = kind(rng);
    std::size_t size;
    if (k < 5)
        size = 0;
    else if (k < 97)
        size = std::uniform_int_distribution<std::size_t>(1, 3000)(rng);
    else
        size = std::uniform_int_distribution<std::size_t>(100000, 400000)(rng);
    std::string m(size, '\0');
    // The bytes depend on position and day: day 1 starts with 7, 38, 69. As 31 is odd, 256 bytes
    // in a row hold every byte value once, zero included, so a memo treated as a C string would
    // come back cut short.
    for (std::size_t i = 0; i < size; ++i)
        m[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(day) * 7) & 0xFF);
    return m;
}

// Saves the memo of a day as the journal does: seek, append when missing, then the memo in 4500-byte pieces.
void SaveDay(Table& t, const std::string& day, const std::string& memo)
{
    Field date = *t.FieldByName("DATE");
    Field entry = *t.FieldByName("ENTRY");
    // Seek uses the tag that is current. EntriesTable has DATE selected by VerifySeeks before its
    // first save.
    auto r = t.Seek(day);
    XB_ASSERT_OK(r);
    // After and Eof both mean that the day has no record in the tag; After leaves some later day
    // current, which must not be overwritten.
    if (*r != SeekResult::Exact) {
        XB_ASSERT_OK(t.AppendStart());
        XB_ASSERT_OK(t.Blank());
        XB_ASSERT_OK(t.AssignText(date, day));
        XB_ASSERT_OK(t.Append());
    }
    // MemoAppend adds to what is there, so the old text is cleared first. This also covers an
    // empty memo, for which the loop below does not run.
    XB_ASSERT_OK(t.AssignText(entry, ""));
    // A memo of 10000 bytes goes in as 4500, 4500 and 1000.
    for (std::size_t at = 0; at < memo.size(); at += 4500)
        XB_ASSERT_OK(t.MemoAppend(entry, std::string_view(memo).substr(at, 4500)));
    XB_ASSERT_OK(t.Flush());
}

using Model = std::map<std::string, std::string>;

// Checks the current record without moving, so the walks can call it between skips. The day must
// be in the model, since at() throws otherwise.
void ExpectAt(Table& t, const std::string& day, const Model& model)
{
    ASSERT_FALSE(t.Eof());
    EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), day);
    auto m = t.MemoRead(*t.FieldByName("ENTRY"));
    XB_ASSERT_OK(m);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not hundreds of
    // thousands of binary bytes.
    EXPECT_TRUE(*m == model.at(day)) << "memo of " << day << " differs (" << m->size() << " vs " << model.at(day).size()
                                     << " bytes)";
}

// Walks the DATE tag in both directions and by position and compares it with the model. The map
// sorts its keys as text, which for eight-digit days is also date order, so keys[i] is the record
// expected at place i. The model must be empty or hold at least two days, because the first
// position has to be 0.0 and the last 1.0.
void VerifyOrder(Table& t, const Model& model)
{
    XB_ASSERT_OK(t.SelectTag(*t.TagByName("DATE")));
    std::vector<std::string> keys;
    for (const auto& [k, v] : model)
        keys.push_back(k);

    // Forward walk.
    auto top = t.Top();
    XB_ASSERT_OK(top);
    // Top tells whether there is a record at all, so an empty table must give false and not an
    // error.
    ASSERT_EQ(*top, !keys.empty());
    // Below every valid position, so the first comparison passes with 0.0.
    double lastPos = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ExpectAt(t, keys[i], model);
        auto pos = t.RelativePosition();
        XB_ASSERT_OK(pos);
        if (i == 0) {
            EXPECT_EQ(*pos, 0.0);
        }
        if (i + 1 == keys.size()) {
            EXPECT_EQ(*pos, 1.0);
        }
        EXPECT_GE(*pos, lastPos);
        lastPos = *pos;
        auto s = t.Skip(1);
        XB_ASSERT_OK(s);
        // Only the skip from the last record reports Eof; every earlier one must have moved.
        EXPECT_EQ(*s, i + 1 == keys.size() ? SkipResult::Eof : SkipResult::Moved);
    }
    EXPECT_TRUE(t.Eof());
    // From the end back one: the last record.
    if (!keys.empty()) {
        auto s = t.Skip(-1);
        XB_ASSERT_OK(s);
        EXPECT_EQ(*s, SkipResult::Moved);
        ExpectAt(t, keys.back(), model);
    }
    // Backward walk.
    auto bottom = t.Bottom();
    XB_ASSERT_OK(bottom);
    ASSERT_EQ(*bottom, !keys.empty());
    // Testing before decrementing lets the unsigned index reach 0 without wrapping: three keys are
    // visited as 2, 1, 0.
    for (std::size_t i = keys.size(); i-- > 0;) {
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys[i]);
        auto s = t.Skip(-1);
        XB_ASSERT_OK(s);
        EXPECT_EQ(*s, i == 0 ? SkipResult::Bof : SkipResult::Moved);
    }
    if (!keys.empty()) {
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys.front()); // Bof leaves the first record current
    }
    // Skips by more than one.
    if (keys.size() > 20) {
        XB_ASSERT_OK(t.Top());
        // From place 0 to 17, and then 9 back to 8.
        auto s = t.Skip(17);
        XB_ASSERT_OK(s);
        EXPECT_EQ(*s, SkipResult::Moved);
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys[17]);
        s = t.Skip(-9);
        XB_ASSERT_OK(s);
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys[8]);
        // More steps than records remain, so the skip stops past the end instead of failing.
        s = t.Skip(static_cast<long>(keys.size()));
        XB_ASSERT_OK(s);
        EXPECT_EQ(*s, SkipResult::Eof);
        s = t.Skip(-3);
        XB_ASSERT_OK(s);
        // The end counts as the place after the last record, so three back from there is the third
        // from last.
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys[keys.size() - 3]);
        // Again further than there are records; the skip reports Bof and leaves the first record
        // current.
        s = t.Skip(-static_cast<long>(keys.size()));
        XB_ASSERT_OK(s);
        EXPECT_EQ(*s, SkipResult::Bof);
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys.front());
    }
    // Relative positions set.
    auto p0 = t.SetRelativePosition(0.0);
    XB_ASSERT_OK(p0);
    EXPECT_EQ(*p0, !keys.empty());
    if (!keys.empty()) {
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys.front());
        XB_ASSERT_OK(t.SetRelativePosition(1.0));
        EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys.back());
        XB_ASSERT_OK(t.SetRelativePosition(0.5));
        const std::string mid = t.FieldText(*t.FieldByName("DATE"));
        // The middle is only approximate, so the record found may lie anywhere in the middle half:
        // with 2000 keys, from index 501 to 1499.
        const auto at = std::find(keys.begin(), keys.end(), mid) - keys.begin();
        EXPECT_GT(at, static_cast<long>(keys.size()) / 4);
        EXPECT_LT(at, static_cast<long>(keys.size()) * 3 / 4);
        auto back = t.RelativePosition();
        XB_ASSERT_OK(back);
        EXPECT_NEAR(*back, 0.5, 0.1);
    }
}

// Compares Seek with lower_bound on the model: Exact for a key that exists, After on the next
// greater one, Eof when there is none.
void VerifySeeks(Table& t, const Model& model)
{
    XB_ASSERT_OK(t.SelectTag(*t.TagByName("DATE")));
    std::vector<std::string> keys;
    for (const auto& [k, v] : model)
        keys.push_back(k);
    // Exact on the first, the last and a sample between.
    for (std::size_t i = 0; i < keys.size(); i += std::max<std::size_t>(1, keys.size() / 50)) {
        auto r = t.Seek(keys[i]);
        XB_ASSERT_OK(r);
        EXPECT_EQ(*r, SeekResult::Exact) << keys[i];
        ExpectAt(t, keys[i], model);
    }
    if (keys.empty()) {
        auto r = t.Seek("20000101");
        XB_ASSERT_OK(r);
        EXPECT_EQ(*r, SeekResult::Eof);
        EXPECT_TRUE(t.Eof());
        return;
    }
    // The sampling above can step over the last key, so it is sought on its own.
    auto r = t.Seek(keys.back());
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    // Before all: positioned on the first.
    r = t.Seek("19000101");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::After);
    EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), keys.front());
    // After all: none greater.
    r = t.Seek("29991231");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Eof);
    EXPECT_TRUE(t.Eof());
    // Between: every missing day of a stretch lands on the next greater key.
    for (int n = 0; n < 400; n += 7) {
        const std::string day = DayKey(n);
        auto it = model.lower_bound(day);
        auto s = t.Seek(day);
        XB_ASSERT_OK(s);
        if (it == model.end()) {
            EXPECT_EQ(*s, SeekResult::Eof);
        } else {
            EXPECT_EQ(*s, it->first == day ? SeekResult::Exact : SeekResult::After) << day;
            EXPECT_EQ(t.FieldText(*t.FieldByName("DATE")), it->first);
        }
    }
    // Not a date.
    EXPECT_EQ(t.Seek("2000AB01").code(), StatusCode::InvalidArgument);
    // All digits, but February has no 31st: the key is checked as a date, not only for its
    // characters.
    EXPECT_EQ(t.Seek("20000231").code(), StatusCode::InvalidArgument);
}

std::uint64_t FileSize(const std::string& p)
{
    return std::filesystem::file_size(p);
}

} // namespace

TEST(XbaseRoundTrip, EntriesTable)
{
    TempDir dir;
    const std::string base = dir.File("diary");
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(12345);
    Model model;
    // Counts records, not days: a deleted record stays in the table until Pack, so this runs ahead
    // of model.size().
    std::uint32_t appended = 0;
    {
        auto created = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(created);
        Table& t = **created;
        // Besides checking seeks on no records, this selects the DATE tag that SaveDay needs.
        VerifySeeks(t, model); // an empty table
        // Thousands of days in random order.
        std::vector<int> days(3000);
        for (int i = 0; i < 3000; ++i)
            days[static_cast<std::size_t>(i)] = i * 2; // every other day, so that odd days are "between"
        std::shuffle(days.begin(), days.end(), rng);
        for (int d : days) {
            const std::string day = DayKey(d);
            std::string memo = MemoFor(rng, d);
            SaveDay(t, day, memo);
            model[day] = memo;
            ++appended;
        }
        EXPECT_EQ(t.RecordCount(), appended);
        // Delete some: they leave the filtered tag.
        int removed = 0;
        for (auto it = model.begin(); it != model.end();) {
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
                // Delete acts on the current record, so the day has to be found first.
                auto r = t.Seek(it->first);
                XB_ASSERT_OK(r);
                ASSERT_EQ(*r, SeekResult::Exact);
                XB_ASSERT_OK(t.Delete());
                EXPECT_TRUE(t.Deleted());
                XB_ASSERT_OK(t.Flush());
                // erase returns the next element; advancing the erased iterator would be
                // undefined.
                it = model.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        // About 300 of the 3000 days should go. The check makes sure that the deleted records
        // really play a part in what follows.
        ASSERT_GT(removed, 100);
        // A deleted day gets text again: a new record.
        SaveDay(t, DayKey(0), "again");
        // Asked before the model is updated. If day 0 had been deleted, Seek no longer found it in
        // the filtered tag and SaveDay appended a record; otherwise the existing record was
        // rewritten and the count stays.
        if (model.count(DayKey(0)) == 0)
            ++appended;
        model[DayKey(0)] = "again";
        // Rewrites go to fresh blocks, never over the old text: the file grows, and compression takes back
        // exactly the dead space that was measured.
        const std::uint64_t before = FileSize(dir.File("diary.FPT"));
        int rewritten = 0;
        for (auto& [day, memo] : model) {
            if (memo.size() > 1000 && rewritten < 200) {
                // memo refers to the entry in the model, so shortening it here changes the
                // expected text along with the stored one.
                memo = memo.substr(0, memo.size() / 2);
                SaveDay(t, day, memo);
                ++rewritten;
            }
        }
        EXPECT_GT(FileSize(dir.File("diary.FPT")), before);
        // Taken before the compression, so that liveBytes is a prediction the new file size can be
        // held against.
        Result<Table::MemoSpace> space = t.MeasureMemoSpace();
        XB_ASSERT_OK(space);
        EXPECT_EQ(space->fileBytes, FileSize(dir.File("diary.FPT")));
        EXPECT_LT(space->liveBytes, before);
        XB_ASSERT_OK(t.MemoCompress());
        XB_ASSERT_OK(t.SelectTag(*t.TagByName("DATE")));
        EXPECT_EQ(FileSize(dir.File("diary.FPT")), space->liveBytes);
        // Compression touches the memo file only; the records marked as deleted are all still
        // there.
        EXPECT_EQ(t.RecordCount(), appended);
        VerifyOrder(t, model);
        VerifySeeks(t, model);
        XB_ASSERT_OK(t.Close());
    }
    {
        auto opened = Table::Open(base, Access::ReadOnly);
        XB_ASSERT_OK(opened);
        Table& t = **opened;
        EXPECT_EQ(t.RecordCount(), appended);
        VerifyOrder(t, model);
        VerifySeeks(t, model);
        // Record order sees the deleted ones too.
        t.SelectRecordOrder();
        XB_ASSERT_OK(t.Top());
        std::uint32_t n = 0, deleted = 0;
        // The body runs before the first skip, so the record that Top found is counted too.
        do {
            ++n;
            deleted += t.Deleted() ? 1 : 0;
        } while (*t.Skip(1) == SkipResult::Moved);
        EXPECT_EQ(n, appended);
        // Each day of the model has exactly one live record, so all the others must be marked as
        // deleted.
        EXPECT_EQ(deleted, appended - model.size());
    }
    {
        auto opened = Table::Open(base, Access::ReadWrite);
        XB_ASSERT_OK(opened);
        Table& t = **opened;
        const std::uint64_t fptBefore = FileSize(dir.File("diary.FPT"));
        XB_ASSERT_OK(t.Pack());
        // Pack drops the marked records, and from here on records and days are equal in number.
        EXPECT_EQ(t.RecordCount(), model.size());
        VerifyOrder(t, model);
        XB_ASSERT_OK(t.MemoCompress());
        // The memo file was already compressed in the first block, so what shrinks it now is the
        // text of the records that Pack removed.
        EXPECT_LT(FileSize(dir.File("diary.FPT")), fptBefore);
        VerifyOrder(t, model);
        VerifySeeks(t, model);
        XB_ASSERT_OK(t.Close());
    }
    {
        // A fresh open checks what the rewrites left on disk, independent of anything the previous
        // handle kept in memory.
        auto opened = Table::Open(base, Access::ReadOnly);
        XB_ASSERT_OK(opened);
        EXPECT_EQ((*opened)->RecordCount(), model.size());
        VerifyOrder(**opened, model);
        VerifySeeks(**opened, model);
    }
    // No rewrite leftovers.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(e.path().extension() == ".DBF" || e.path().extension() == ".FPT" || e.path().extension() == ".CDX")
            << e.path();
}

TEST(XbaseRoundTrip, SearchResultTable)
{
    TempDir dir;
    const std::string path = dir.File("QRS}{1.dbf");
    auto created = Table::Create(path, ResultFields(), ResultTags(), Overwrite::Refuse);
    XB_ASSERT_OK(created);
    Table& t = **created;
    // The result fields bring no memo file, and the companion's extension follows the case of the
    // requested .dbf, hence .cdx below.
    EXPECT_FALSE(std::filesystem::exists(dir.File("QRS}{1.fpt")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("QRS}{1.cdx")));
    Field date = *t.FieldByName("DATE"), context = *t.FieldByName("CONTEXT");
    Model model;
    for (int i = 0; i < 1500; ++i) {
        XB_ASSERT_OK(t.AppendStart());
        XB_ASSERT_OK(t.Blank());
        const std::string day = DayKey(i * 3);
        XB_ASSERT_OK(t.AssignText(date, day));
        // The text is 11 to 130 characters long, so it falls short of the field, fits it exactly
        // at i = 69, and overflows it.
        const std::string text = "Dear diary " + std::string(static_cast<std::size_t>(i % 120), 'x');
        XB_ASSERT_OK(t.AssignText(context, text));
        XB_ASSERT_OK(t.Append());
        // What the 80-character field gives back: longer text is cut, shorter text is padded with
        // blanks.
        std::string stored = text.substr(0, 80);
        stored.resize(80, ' ');
        model[day] = stored;
    }
    // Without a filter a deleted record stays in the tag.
    XB_ASSERT_OK(t.Seek(DayKey(30)));
    XB_ASSERT_OK(t.Delete());
    XB_ASSERT_OK(t.Close());

    auto opened = Table::Open(path, Access::ReadOnly);
    XB_ASSERT_OK(opened);
    Table& r = **opened;
    XB_ASSERT_OK(r.SelectTag(*r.TagByName("DATE")));
    auto top = r.Top();
    XB_ASSERT_OK(top);
    std::size_t n = 0;
    auto it = model.begin();
    do {
        // Stops before the iterator is dereferenced if the tag holds more records than the model.
        ASSERT_NE(it, model.end());
        EXPECT_EQ(r.FieldText(*r.FieldByName("DATE")), it->first);
        EXPECT_EQ(r.FieldText(*r.FieldByName("CONTEXT")), it->second);
        EXPECT_EQ(r.Deleted(), it->first == DayKey(30));
        ++it;
        ++n;
    } while (*r.Skip(1) == SkipResult::Moved);
    // The loop ends at the first skip that does not move, so a walk that stopped early shows up
    // here.
    EXPECT_EQ(n, model.size());
}

TEST(XbaseRoundTrip, DuplicateCharacterKeysKeepRecordOrder)
{
    TempDir dir;
    auto created = Table::Create(dir.File("names"), {{"NAME", FieldType::Character, 12, 0}}, {{"NAME", "NAME", ""}},
                                 Overwrite::Refuse);
    XB_ASSERT_OK(created);
    Table& t = **created;
    Field name = *t.FieldByName("NAME");
    std::mt19937 rng(7);
    // A multimap keeps equal keys in the order of insertion. Records are added in rising number,
    // so the model lists them by key and then by record number, the order the tag must have.
    std::multimap<std::string, std::uint32_t> model;
    // Several words are prefixes or near neighbours of others, and one is blank, to exercise
    // comparison on shared beginnings and on padding.
    const char* words[] = {"apple", "apricot", "banana", "band", "bandana", "cherry", "", "zz"};
    for (std::uint32_t i = 1; i <= 5000; ++i) {
        std::string w = words[std::uniform_int_distribution<int>(0, 7)(rng)];
        XB_ASSERT_OK(t.AppendStart());
        XB_ASSERT_OK(t.AssignText(name, w));
        XB_ASSERT_OK(t.Append());
        // Keys are compared at the full field width, so the model holds the padded form.
        w.resize(12, ' ');
        model.emplace(w, i);
    }
    XB_ASSERT_OK(t.Top());
    for (const auto& [w, rec] : model) {
        // ASSERT ends the walk at the first wrong record, since all later ones would be off as
        // well.
        ASSERT_EQ(t.RecNo(), rec);
        EXPECT_EQ(t.FieldText(name), w);
        (void)t.Skip(1);
    }
    EXPECT_TRUE(t.Eof());
    // A shorter seek text matches by prefix, on the first record of the key.
    auto r = t.Seek("band");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    EXPECT_EQ(t.FieldText(name), "band        ");
    EXPECT_EQ(t.RecNo(), model.lower_bound("band        ")->second);
    // Greater than bandana at the fifth letter and a prefix of no key, so the seek lands on
    // cherry.
    r = t.Seek("bandb");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::After);
    EXPECT_EQ(t.FieldText(name), "cherry      ");
    // No key equals it, but it begins bandana, and that counts as Exact.
    r = t.Seek("bandan");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    EXPECT_EQ(t.FieldText(name), "bandana     ");
    r = t.Seek("zzz");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Eof);
    // Key changes move the record in the tag.
    XB_ASSERT_OK(t.Go(1));
    XB_ASSERT_OK(t.AssignText(name, "aaa"));
    // No Flush comes between the change and this seek, so Seek itself has to take the pending
    // change into account.
    r = t.Seek("aaa");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    EXPECT_EQ(t.RecNo(), 1u);
    EXPECT_EQ(t.FieldText(name), "aaa         ");
    // Removing every key of the tag, then adding again.
    for (std::uint32_t i = 1; i <= t.RecordCount(); ++i) {
        XB_ASSERT_OK(t.Go(i));
        // Gives 97 different keys, k0 to k96, with 51 or 52 records each, so long runs of equal
        // keys are built up again.
        XB_ASSERT_OK(t.AssignText(name, "k" + std::to_string(i % 97)));
    }
    XB_ASSERT_OK(t.Flush());
    std::string prev;
    std::uint32_t prevRec = 0, count = 0;
    XB_ASSERT_OK(t.Top());
    do {
        const std::string k = t.FieldText(name);
        // Text order, so k10 comes before k2; within one key the record numbers must rise. The
        // empty start value lets the first record pass.
        EXPECT_TRUE(prev < k || (prev == k && prevRec < t.RecNo()));
        prev = k;
        prevRec = t.RecNo();
        ++count;
    } while (*t.Skip(1) == SkipResult::Moved);
    EXPECT_EQ(count, t.RecordCount());
}

TEST(XbaseRoundTrip, GoAndSkipFromARecordOutsideTheFilter)
{
    TempDir dir;
    auto created = Table::Create(dir.File("d"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
    XB_ASSERT_OK(created);
    Table& t = **created;
    Field date = *t.FieldByName("DATE");
    for (int i = 1; i <= 5; ++i) {
        XB_ASSERT_OK(t.AppendStart());
        XB_ASSERT_OK(t.AssignText(date, DayKey(i)));
        XB_ASSERT_OK(t.Append());
    }
    XB_ASSERT_OK(t.Go(3));
    XB_ASSERT_OK(t.Delete());
    XB_ASSERT_OK(t.Go(3)); // current, but outside the tag
    // Record 3 has left the filtered tag, but the skip still starts from where its key would
    // stand: one forward is record 4, one back is record 2.
    auto s = t.Skip(1);
    XB_ASSERT_OK(s);
    EXPECT_EQ(t.RecNo(), 4u);
    XB_ASSERT_OK(t.Go(3));
    s = t.Skip(-1);
    XB_ASSERT_OK(s);
    EXPECT_EQ(t.RecNo(), 2u);
    // A deleted record still exists and can be locked; number 6 lies beyond the five records.
    EXPECT_TRUE(t.LockTest(3));
    EXPECT_FALSE(t.LockTest(6));
}

TEST(XbaseRoundTrip, OverwriteProtection)
{
    TempDir dir;
    {
        auto t = Table::Create(dir.File("QRS}{1.dbf"), ResultFields(), ResultTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        // Gives the old table a record, so that a count of 0 after the replacement proves the
        // table is new.
        XB_ASSERT_OK((*t)->AppendBlank());
    }
    auto again = Table::Create(dir.File("QRS}{1.dbf"), ResultFields(), ResultTags(), Overwrite::Refuse);
    EXPECT_EQ(again.code(), StatusCode::AlreadyExists);
    // The handle from the block above is gone by now; a table still open would be Locked even for
    // Replace.
    auto replaced = Table::Create(dir.File("QRS}{1.dbf"), ResultFields(), ResultTags(), Overwrite::Replace);
    XB_ASSERT_OK(replaced);
    EXPECT_EQ((*replaced)->RecordCount(), 0u);
    // Upper-case companions of a lower-case request count as existing too.
    WriteFile(dir.File("other.CDX"), "x");
    // No other.dbf exists, only an index file under another case, and that alone is enough to
    // refuse.
    EXPECT_EQ(Table::Create(dir.File("other.dbf"), ResultFields(), ResultTags(), Overwrite::Refuse).code(),
              StatusCode::AlreadyExists);
}

TEST(XbaseRoundTrip, FilesAreUserOnly)
{
    TempDir dir;
    auto t = Table::Create(dir.File("p"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
    XB_ASSERT_OK(t);
    XB_ASSERT_OK((*t)->Close());
    for (const char* name : {"p.DBF", "p.FPT", "p.CDX"}) {
        const auto perms = std::filesystem::status(dir.File(name)).permissions();
        // The mask leaves out special bits such as set-user-id; of the rest, exactly read and
        // write for the owner may be set.
        EXPECT_EQ(perms & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << name;
    }
}

TEST(XbaseRoundTrip, CompanionsFoundWhateverTheCaseOfTheirExtensions)
{
    TempDir dir;
    {
        auto t = Table::Create(dir.File("j"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->AppendStart());
        XB_ASSERT_OK((*t)->AssignText(*(*t)->FieldByName("DATE"), "20240229"));
        XB_ASSERT_OK((*t)->MemoAssign(*(*t)->FieldByName("ENTRY"), "leap"));
        XB_ASSERT_OK((*t)->Append());
    }
    // Each file gets a different spelling, so the open has to find every extension on its own and
    // cannot derive one from another.
    std::filesystem::rename(dir.File("j.DBF"), dir.File("j.dbf"));
    std::filesystem::rename(dir.File("j.FPT"), dir.File("j.fpt"));
    std::filesystem::rename(dir.File("j.CDX"), dir.File("j.Cdx"));
    // Opened for writing because the Pack below rewrites the files under their changed names.
    auto t = Table::Open(dir.File("j"), Access::ReadWrite);
    XB_ASSERT_OK(t);
    XB_ASSERT_OK((*t)->SelectTag(*(*t)->TagByName("DATE")));
    auto r = (*t)->Seek("20240229");
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    EXPECT_EQ(*(*t)->MemoRead(*(*t)->FieldByName("ENTRY")), "leap");
    XB_ASSERT_OK((*t)->Pack());
    XB_ASSERT_OK((*t)->Close());
    EXPECT_TRUE(std::filesystem::exists(dir.File("j.Cdx"))); // a rewrite goes to the name that exists
    // A second index file in upper case would win later lookups, since 'D' sorts before 'd', and
    // the two could drift apart.
    EXPECT_FALSE(std::filesystem::exists(dir.File("j.CDX")));
}
