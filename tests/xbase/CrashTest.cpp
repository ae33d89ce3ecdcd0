// Crash safety: every write of the engine passes one seam (FaultInjection.h). Stopping all writes after n bytes
// stands for a kill (or a full disk) at any point of an operation; the files must then still open and read,
// at worst with an index that the rebuild repairs, and every record that was stored before stays as it was.

#include "XbaseTestUtil.h"

#include "xbase/FaultInjection.h"

#include <functional>
#include <map>

using namespace xbasetest;
using namespace xbase;

namespace {

using Model = std::map<std::string, std::string>;

std::string MemoOf(int d)
{
    return std::string(static_cast<std::size_t>(40 + (d * 37) % 700), static_cast<char>('a' + d % 26));
}

void MakeBase(const TempDir& dir, Model& model)
{
    auto t = Table::Create(dir.File("c"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
    ASSERT_TRUE(t.ok()) << t.message();
    Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
    for (int i = 0; i < 300; ++i) {
        const int d = (i * 71) % 300 * 2;
        XB_ASSERT_OK((*t)->AppendStart());
        XB_ASSERT_OK((*t)->AssignText(date, DayKey(d)));
        XB_ASSERT_OK((*t)->MemoAssign(entry, MemoOf(d)));
        XB_ASSERT_OK((*t)->Append());
        model[DayKey(d)] = MemoOf(d);
    }
    // some deleted records for pack to remove
    for (int d = 0; d < 600; d += 50) {
        XB_ASSERT_OK((*t)->SelectTag(*(*t)->TagByName("DATE")));
        XB_ASSERT_OK((*t)->Seek(DayKey(d)));
        XB_ASSERT_OK((*t)->Delete());
        model.erase(DayKey(d));
    }
    XB_ASSERT_OK((*t)->Close());
}

void CopyTable(const TempDir& from, const TempDir& to)
{
    for (const char* n : {"c.DBF", "c.FPT", "c.CDX"})
        std::filesystem::copy_file(from.File(n), to.File(n), std::filesystem::copy_options::overwrite_existing);
}

// One operation on an open table; `day` is the day it touches (empty: all of them, as pack does).
struct Op
{
    const char* name;
    std::string day;
    std::function<Status(Table&)> run;
};

Status SaveDay(Table& t, const std::string& day, const std::string& memo)
{
    if (Status s = t.SelectTag(*t.TagByName("DATE")); !s)
        return s;
    Result<SeekResult> r = t.Seek(day);
    if (!r)
        return r.status();
    if (*r != SeekResult::Exact) {
        if (Status s = t.AppendStart(); !s)
            return s;
        if (Status s = t.AssignText(*t.FieldByName("DATE"), day); !s)
            return s;
        if (Status s = t.Append(); !s)
            return s;
    }
    if (Status s = t.AssignText(*t.FieldByName("ENTRY"), ""); !s)
        return s;
    for (std::size_t at = 0; at < memo.size(); at += 4500)
        if (Status s = t.MemoAppend(*t.FieldByName("ENTRY"), std::string_view(memo).substr(at, 4500)); !s)
            return s;
    return t.Close();
}

std::vector<Op> Ops()
{
    return {
        {"append a new day", DayKey(301), [](Table& t) { return SaveDay(t, DayKey(301), std::string(9000, 'N')); }},
        {"append before all", DayKey(-5), [](Table& t) { return SaveDay(t, DayKey(-5), "first"); }},
        {"grow a memo", DayKey(2), [](Table& t) { return SaveDay(t, DayKey(2), std::string(20000, 'G')); }},
        {"shrink a memo", DayKey(4), [](Table& t) { return SaveDay(t, DayKey(4), "short"); }},
        {"delete a day", DayKey(6),
         [](Table& t) {
             if (Status s = t.SelectTag(*t.TagByName("DATE")); !s)
                 return s;
             if (Result<SeekResult> r = t.Seek(DayKey(6)); !r)
                 return r.status();
             if (Status s = t.Delete(); !s)
                 return s;
             return t.Close();
         }},
        {"change a key", DayKey(8),
         [](Table& t) {
             if (Status s = t.SelectTag(*t.TagByName("DATE")); !s)
                 return s;
             if (Result<SeekResult> r = t.Seek(DayKey(8)); !r)
                 return r.status();
             if (Status s = t.AssignText(*t.FieldByName("DATE"), DayKey(9)); !s)
                 return s;
             return t.Close();
         }},
        {"pack", "", [](Table& t) { return t.Pack(); }},
        {"memo compress", "", [](Table& t) { return t.MemoCompress(); }},
    };
}

// The table after a stop: it opens (maybe after a rebuild) and every untouched day reads as before.
void CheckAfterStop(const TempDir& dir, const Model& model, const std::string& touched, const std::string& what)
{
    SCOPED_TRACE(what);
    auto t = Table::Open(dir.File("c"), Access::ReadWrite);
    if (!t.ok() && t.code() == StatusCode::IndexOutOfDate) {
        OpenOptions repair;
        repair.rebuildIndex = true;
        t = Table::Open(dir.File("c"), Access::ReadWrite, repair);
    }
    ASSERT_TRUE(t.ok()) << t.message();
    Table& table = **t;
    XB_ASSERT_OK(table.SelectTag(*table.TagByName("DATE")));
    Field date = *table.FieldByName("DATE"), entry = *table.FieldByName("ENTRY");
    Model seen;
    Result<bool> top = table.Top();
    // An out-of-date index met while walking: repaired as the program would, then everything is checked again.
    const auto rebuildAndCheckAgain = [&] {
        (void)table.Close();
        OpenOptions repair;
        repair.rebuildIndex = true;
        auto again = Table::Open(dir.File("c"), Access::ReadWrite, repair);
        ASSERT_TRUE(again.ok()) << again.message();
        (void)(*again)->Close();
        CheckAfterStop(dir, model, touched, what + " (rebuilt)");
    };
    if (top.code() == StatusCode::IndexOutOfDate)
        return rebuildAndCheckAgain();
    XB_ASSERT_OK(top);
    while (!table.Eof()) {
        Result<std::string> m = table.MemoRead(entry);
        ASSERT_TRUE(m.ok()) << m.message();
        seen[table.FieldText(date)] = *m;
        Result<SkipResult> s = table.Skip(1);
        if (s.code() == StatusCode::IndexOutOfDate)
            return rebuildAndCheckAgain();
        ASSERT_TRUE(s.ok()) << s.message();
    }
    for (const auto& [day, memo] : model) {
        if (!touched.empty() && (day == touched || day == DayKey(9)))
            continue;
        auto it = seen.find(day);
        ASSERT_NE(it, seen.end()) << day << " is gone";
        EXPECT_TRUE(it->second == memo) << day << " changed";
    }
    for (const auto& [day, memo] : seen) {
        if (day != touched && day != DayKey(9)) {
            EXPECT_TRUE(model.count(day)) << day << " appeared";
        }
    }
    XB_EXPECT_OK(table.Close());
}

} // namespace

TEST(XbaseCrash, EveryStopPointLeavesAReadableTable)
{
    TempDir base;
    Model model;
    MakeBase(base, model);
    for (const Op& op : Ops()) {
        // How many bytes the operation writes when nothing stops it.
        std::int64_t cost = 0;
        {
            TempDir dir;
            CopyTable(base, dir);
            auto t = Table::Open(dir.File("c"), Access::ReadWrite);
            XB_ASSERT_OK(t);
            const std::int64_t before = fault::BytesWritten();
            XB_ASSERT_OK(op.run(**t));
            cost = fault::BytesWritten() - before;
            ASSERT_GT(cost, 0) << op.name;
        }
        const std::int64_t step = std::max<std::int64_t>(1, cost / 150);
        for (std::int64_t budget = 0; budget < cost; budget += (budget < 64 ? 1 : step)) {
            TempDir dir;
            CopyTable(base, dir);
            {
                auto t = Table::Open(dir.File("c"), Access::ReadWrite);
                XB_ASSERT_OK(t);
                fault::FailWritesAfter(budget);
                const Status s = op.run(**t);
                EXPECT_FALSE(s.ok()) << op.name << " at " << budget;
                if (!s.ok()) {
                    EXPECT_TRUE(s.code() == StatusCode::DiskFull) << s.message();
                }
                // The handle goes while writes still fail: nothing more lands, as after a kill.
            }
            fault::ClearWriteFailure();
            CheckAfterStop(dir, model, op.day, std::string(op.name) + " stopped after " + std::to_string(budget));
        }
    }
}

TEST(XbaseCrash, AFullDiskIsReportedAndTheTableGoesOn)
{
    TempDir dir;
    Model model;
    MakeBase(dir, model);
    auto t = Table::Open(dir.File("c"), Access::ReadWrite);
    XB_ASSERT_OK(t);
    Table& table = **t;
    XB_ASSERT_OK(table.SelectTag(*table.TagByName("DATE")));
    Field date = *table.FieldByName("DATE"), entry = *table.FieldByName("ENTRY");
    for (std::int64_t budget : {0, 10, 700, 719, 740, 1200}) {
        fault::FailWritesAfter(budget);
        XB_ASSERT_OK(table.AppendStart());
        XB_ASSERT_OK(table.AssignText(date, DayKey(1001)));
        XB_ASSERT_OK(table.MemoAssign(entry, std::string(700, 'f')));
        const Status s = table.Append();
        fault::ClearWriteFailure();
        if (s.ok())
            break;
        EXPECT_EQ(s.code(), StatusCode::DiskFull);
        // What was stored before reads as it was, through the same handle.
        std::size_t n = 0;
        XB_ASSERT_OK(table.Top());
        while (!table.Eof()) {
            ASSERT_TRUE(model.count(table.FieldText(date)));
            EXPECT_EQ(*table.MemoRead(entry), model[table.FieldText(date)]);
            ++n;
            XB_ASSERT_OK(table.Skip(1));
        }
        EXPECT_EQ(n, model.size());
    }
    // Room again: the append goes through, the table is whole.
    XB_ASSERT_OK(table.AppendStart());
    XB_ASSERT_OK(table.AssignText(date, DayKey(1001)));
    XB_ASSERT_OK(table.MemoAssign(entry, "fits"));
    XB_ASSERT_OK(table.Append());
    XB_ASSERT_OK(table.Close());
    model[DayKey(1001)] = "fits";
    auto again = Table::Open(dir.File("c"), Access::ReadOnly);
    XB_ASSERT_OK(again);
    XB_ASSERT_OK((*again)->SelectTag(*(*again)->TagByName("DATE")));
    std::size_t n = 0;
    XB_ASSERT_OK((*again)->Top());
    while (!(*again)->Eof()) {
        EXPECT_EQ(*(*again)->MemoRead(*(*again)->FieldByName("ENTRY")),
                  model[(*again)->FieldText(*(*again)->FieldByName("DATE"))]);
        ++n;
        XB_ASSERT_OK((*again)->Skip(1));
    }
    EXPECT_EQ(n, model.size());
}

TEST(XbaseCrash, InterruptedRewriteIsCompletedOnOpen)
{
    TempDir dir;
    Model model;
    MakeBase(dir, model);
    // A rewrite whose new files were finished and listed, but not yet renamed.
    {
        TempDir scratch;
        CopyTable(dir, scratch);
        auto t = Table::Open(scratch.File("c"), Access::ReadWrite);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->Pack());
        XB_ASSERT_OK((*t)->Close());
        std::filesystem::copy_file(scratch.File("c.DBF"), dir.File("c.DBF.new~"));
        std::filesystem::copy_file(scratch.File("c.CDX"), dir.File("c.CDX.new~"));
        WriteFile(dir.File("c.DBF.swap~"), dir.File("c.DBF") + "\n" + dir.File("c.CDX") + "\n");
    }
    auto t = Table::Open(dir.File("c"), Access::ReadOnly);
    XB_ASSERT_OK(t);
    EXPECT_EQ((*t)->RecordCount(), model.size()); // packed
    EXPECT_FALSE(std::filesystem::exists(dir.File("c.DBF.swap~")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("c.DBF.new~")));
    (void)(*t)->Close();
    CheckAfterStop(dir, model, "", "rolled forward");
}

// The memo at the end of the memo file is the one a save is most likely to grow. A stop while the longer text
// is written must leave the day with its old text or the whole new one, never a mix of the two.
TEST(XbaseCrash, AStoppedSaveNeverMixesTheOldAndTheNewText)
{
    TempDir base;
    const std::string day = DayKey(42), old = "old text that must survive", grown(20000, 'G');
    {
        auto t = Table::Create(base.File("c"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK(SaveDay(**t, DayKey(41), "an earlier day"));
    }
    {
        auto t = Table::Open(base.File("c"), Access::ReadWrite);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK(SaveDay(**t, day, old));
    }
    for (std::int64_t budget = 0; budget < 20000 + 4096; budget += 97) {
        TempDir dir;
        CopyTable(base, dir);
        {
            auto t = Table::Open(dir.File("c"), Access::ReadWrite);
            XB_ASSERT_OK(t);
            fault::FailWritesAfter(budget);
            (void)SaveDay(**t, day, grown);
        }
        fault::ClearWriteFailure();
        auto t = Table::Open(dir.File("c"), Access::ReadOnly);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->SelectTag(*(*t)->TagByName("DATE")));
        Result<SeekResult> r = (*t)->Seek(day);
        XB_ASSERT_OK(r);
        ASSERT_EQ(*r, SeekResult::Exact) << "stopped after " << budget;
        Result<std::string> memo = (*t)->MemoRead(*(*t)->FieldByName("ENTRY"));
        XB_ASSERT_OK(memo);
        EXPECT_TRUE(*memo == old || *memo == grown) << "stopped after " << budget << ": " << memo->substr(0, 40);
    }
}

// A create that fails part-way (a full disk) leaves no file behind, so the next try is not refused.
TEST(XbaseCrash, AFailedCreateLeavesNothing)
{
    std::int64_t cost = 0;
    {
        TempDir dir;
        const std::int64_t before = fault::BytesWritten();
        auto t = Table::Create(dir.File("c"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        cost = fault::BytesWritten() - before;
    }
    for (std::int64_t budget = 0; budget < cost; budget += 512) {
        TempDir dir;
        fault::FailWritesAfter(budget);
        auto t = Table::Create(dir.File("c"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
        fault::ClearWriteFailure();
        EXPECT_EQ(t.code(), StatusCode::DiskFull) << "stopped after " << budget;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "stopped after " << budget;
        XB_EXPECT_OK(Table::Create(dir.File("c"), EntriesFields(), EntriesTags(), Overwrite::Refuse));
    }
}
