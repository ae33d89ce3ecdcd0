#include "XbaseTestUtil.h"

using namespace xbasetest;
using namespace xbase;

TEST(XbaseSmoke, CreateAppendSeekReopen) {
    TempDir dir;
    const std::string base = dir.File("diary");
    {
        auto t = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        Table& table = **t;
        Field date = *table.FieldByName("DATE");
        Field entry = *table.FieldByName("entry");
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
