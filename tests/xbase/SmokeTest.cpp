/*
 * Two end-to-end tests run the table engine on real files in a temporary folder. One builds a
 * three-record table, closes it and checks through a second, read-only handle that dates, tag and
 * memo can be found again. The other edits records of a 400-record table after reading forward,
 * then compares four full walks with an in-memory copy of the dates. Both take their dates from
 * DayKey, whose text sorts in date order.
 */
#include "XbaseTestUtil.h"

#include <algorithm>

using namespace xbasetest;
using namespace xbase;

TEST(XbaseSmoke, CreateAppendSeekReopen)
{
    TempDir dir;
    const std::string base = dir.File("diary");
    {
        auto t = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        Table& table = **t;
        Field date = *table.FieldByName("DATE");
        Field entry = *table.FieldByName("entry");
        // Dates fall from day 10 to day 8, so tag order reverses record order and Top in the tag
        // must land on the last record appended.
        for (int i = 0; i < 3; ++i) {
            XB_ASSERT_OK(table.AppendStart());
            XB_ASSERT_OK(table.Blank());
            XB_ASSERT_OK(table.AssignText(date, DayKey(10 - i)));
            XB_ASSERT_OK(table.Append());
            XB_ASSERT_OK(table.MemoAssign(entry, "text " + std::to_string(i)));
        }
        XB_ASSERT_OK(table.Close());
    }
    auto t = Table::Open(base, Access::ReadOnly);
    XB_ASSERT_OK(t);
    Table& table = **t;
    XB_ASSERT_OK(table.SelectTag(*table.TagByName("date")));
    auto r = table.Seek(DayKey(9));
    XB_ASSERT_OK(r);
    EXPECT_EQ(*r, SeekResult::Exact);
    auto m = table.MemoRead(*table.FieldByName("ENTRY"));
    XB_ASSERT_OK(m);
    EXPECT_EQ(*m, "text 1");
    auto top = table.Top();
    XB_ASSERT_OK(top);
    EXPECT_EQ(table.FieldText(*table.FieldByName("DATE")), DayKey(8));
}

// Walks read records ahead; a record changed after its bytes were read ahead must read as changed, in both
// directions and in tag order.
TEST(XbaseSmoke, WalkSeesRecordsChangedAfterReadAhead)
{
    TempDir dir;
    auto t = Table::Create(dir.File("diary"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
    XB_ASSERT_OK(t);
    Table& table = **t;
    Field date = *table.FieldByName("DATE");
    std::vector<std::string> model;
    for (int i = 0; i < 400; ++i) {
        XB_ASSERT_OK(table.AppendStart());
        XB_ASSERT_OK(table.AssignText(date, DayKey(2 * i)));
        XB_ASSERT_OK(table.Append());
        model.push_back(DayKey(2 * i));
    }
    XB_ASSERT_OK(table.Go(1));
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(*table.Skip(1), SkipResult::Moved); // forward reads fill a window
    // Record r moves from day 2r - 2 to 2r - 1, so record 12 goes from day 22 to 23. Odd days are
    // otherwise unused, so no keys collide. Ten skips from record 1 end on record 11, with 12 next
    // in line.
    for (std::uint32_t recno : {12u, 200u, 11u}) {
        XB_ASSERT_OK(table.Go(recno));
        XB_ASSERT_OK(table.AssignText(date, DayKey(2 * static_cast<int>(recno) - 1)));
        XB_ASSERT_OK(table.Flush());
        model[recno - 1] = DayKey(2 * static_cast<int>(recno) - 1);
    }
    // A failed ASSERT returns from the lambda only, so the remaining walks still run.
    auto walk = [&](bool tagOrder, bool forward) {
        if (tagOrder)
            XB_ASSERT_OK(table.SelectTag(*table.TagByName("DATE")));
        else
            table.SelectRecordOrder();
        auto start = forward ? table.Top() : table.Bottom();
        XB_ASSERT_OK(start);
        std::vector<std::string> seen;
        // The starting record is collected before the first Skip.
        do
            seen.push_back(table.FieldText(date));
        while (*table.Skip(forward ? 1 : -1) == SkipResult::Moved);
        std::vector<std::string> want = model;
        if (tagOrder)
            std::sort(want.begin(), want.end());
        if (!forward)
            std::reverse(want.begin(), want.end());
        EXPECT_EQ(seen, want) << (tagOrder ? "tag order" : "record order") << (forward ? ", forward" : ", back");
    };
    for (bool tagOrder : {false, true})
        for (bool forward : {true, false})
            walk(tagOrder, forward);
}
