// Interoperability with independent xBase code: Debian's python3-dbfread reads what we write, python3-dbf writes
// FoxPro tables that we read. Skipped (not passed) when the interpreter or a module is missing.

#include "XbaseTestUtil.h"

#include "support/TestFiles.h"

#include <QString>
#include <QStringList>

#include <random>
#include <sstream>

using namespace xbasetest;
using namespace xbase;

namespace {

// The interpreter is asked to import the module and exit, so only exit status 0 counts as present.
// An empty interpreter path gives false before anything is started, which lets callers skip on one
// condition.
bool HavePythonModule(const char* module)
{
    const QString py = testfiles::SystemPython();
    if (py.isEmpty())
        return false;
    return testfiles::Run(py, {"-c", QString("import ") + module}) == 0;
}

// The script travels as the -c argument, so args arrive as sys.argv[1] onwards. A non-zero exit
// status is recorded as a non-fatal failure together with the script's stderr; the caller still
// gets whatever was printed and goes on.
std::string RunPython(const std::string& script, const std::vector<std::string>& args)
{
    QStringList a{"-c", QString::fromStdString(script)};
    for (const std::string& s : args)
        a << QString::fromStdString(s);
    QByteArray out, err;
    const int rc = testfiles::Run(testfiles::SystemPython(), a, &out, {}, &err);
    EXPECT_EQ(rc, 0) << err.toStdString();
    return out.toStdString();
}

// Lower-case digits, high half first, to match Python's bytes.hex(). The loop variable must be
// unsigned: as a signed char, 0xE9 would be negative and index before the digits, instead of
// giving "e9".
std::string ToHex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

} // namespace

TEST(XbaseInterop, DbfreadReadsOurTableAndMemos)
{
    if (!HavePythonModule("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    TempDir dir;
    const std::string base = dir.File("diary");
    std::vector<std::string> expected; // "flag date memohex" per record in file order
    {
        auto t = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
        // A fixed seed makes every run write the same memos.
        std::mt19937 rng(99);
        for (int i = 0; i < 300; ++i) {
            std::string memo;
            // Records 0, 50, 100 and so on get 200000 bytes, other multiples of 7 get an empty
            // memo, and the rest get 0 to 4999 bytes.
            const int size = i % 50 == 0 ? 200000 : i % 7 == 0 ? 0 : static_cast<int>(rng() % 5000);
            for (int k = 0; k < size; ++k)
                memo += static_cast<char>(rng() & 0xFF); // every byte value, as the scrambled entries hold
            XB_ASSERT_OK((*t)->AppendStart());
            // 53 has no common factor with 1000, so the 300 dates are all different but not in
            // file order: i = 18 gives day 954, i = 19 gives day 7.
            XB_ASSERT_OK((*t)->AssignText(date, DayKey((i * 53) % 1000)));
            // The record is appended before its memo is written, so the memo calls below change a
            // record that already exists.
            XB_ASSERT_OK((*t)->Append());
            XB_ASSERT_OK((*t)->AssignText(entry, ""));
            // The memo grows in pieces: 200000 bytes take 44 calls of 4500 and a last one of 2000,
            // which substr cuts short by itself. An empty memo makes no call and keeps the ""
            // assigned above.
            for (std::size_t at = 0; at < memo.size(); at += 4500)
                XB_ASSERT_OK((*t)->MemoAppend(entry, std::string_view(memo).substr(at, 4500)));
            // Hits i = 3, 14, 25 and so on. The mark is set after the memo is written, and the
            // record stays in the file with its memo, so the reader must still list it.
            const bool del = i % 11 == 3;
            if (del)
                XB_ASSERT_OK((*t)->Delete());
            XB_ASSERT_OK((*t)->Flush());
            expected.push_back(std::string(del ? "1 " : "0 ") + DayKey((i * 53) % 1000) + " " + ToHex(memo));
        }
        // Rewrite some memos (reused blocks and fresh ones).
        for (std::uint32_t n = 5; n <= 300; n += 37) {
            // Record numbers start at 1, so record n belongs to expected[n - 1]. The loop visits
            // 5, 42, 79 and so on to 264; record 190 goes from an empty memo to a filled one.
            XB_ASSERT_OK((*t)->Go(n));
            const std::string memo = "rewritten " + std::to_string(n);
            XB_ASSERT_OK((*t)->MemoAssign(entry, memo));
            XB_ASSERT_OK((*t)->Flush());
            std::string& line = expected[n - 1];
            // The first 11 characters are kept: flag, blank, eight date digits, blank. Only the
            // memo's hex is replaced.
            line = line.substr(0, 11) + ToHex(memo);
        }
        XB_ASSERT_OK((*t)->Close());
    }
    // latin-1 maps each of the 256 byte values to the character with the same number, so encoding
    // the text again gives back the memo's exact bytes. The script prints the record count first,
    // then the live rows, then the deleted ones.
    const std::string script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', load=True)
rows = []
for flag, recs in (('0', t.records), ('1', t.deleted)):
    for r in recs:
        d = r['DATE'].strftime('%Y%m%d') if r['DATE'] else ''
        m = r['ENTRY'] or ''
        if isinstance(m, str):
            m = m.encode('latin-1')
        rows.append(flag + ' ' + d + ' ' + m.hex())
print(len(t.records) + len(t.deleted))
for row in rows:
    print(row)
)";
    // The table was created under a name without extension, and the file on disk then ends in
    // upper-case ".DBF".
    std::istringstream out(RunPython(script, {dir.File("diary.DBF")}));
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, "300");
    std::vector<std::string> live, deleted;
    // dbfread keeps live and deleted records in separate lists, so the expected rows are split the
    // same way, each group staying in file order.
    for (const std::string& e : expected)
        (e[0] == '0' ? live : deleted).push_back(e);
    std::vector<std::string> got;
    while (std::getline(out, line))
        got.push_back(line);
    std::vector<std::string> want = live;
    want.insert(want.end(), deleted.begin(), deleted.end());
    // This must stop the test on a mismatch, because the loop below indexes both vectors by the
    // same number.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "row " << i;
}

TEST(XbaseInterop, DbfreadReadsTheSearchResultTable)
{
    if (!HavePythonModule("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed for /usr/bin/python3";
    TempDir dir;
    {
        // The name carries its own lower-case extension, which is kept as given. The table object
        // ends with this block, before the script opens the file.
        auto t = Table::Create(dir.File("QRS}{1.dbf"), ResultFields(), ResultTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        for (int i = 0; i < 20; ++i) {
            XB_ASSERT_OK((*t)->AppendStart());
            XB_ASSERT_OK((*t)->AssignText(*(*t)->FieldByName("DATE"), DayKey(i)));
            // E9 is one accented letter in Windows-1252. The text ends in a digit, so its two
            // inner blanks are not trailing ones and must come back.
            XB_ASSERT_OK((*t)->AssignText(*(*t)->FieldByName("CONTEXT"), "Dear diary\xe9  " + std::to_string(i)));
            XB_ASSERT_OK((*t)->Append());
        }
    }
    const std::string script = R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1252', load=True)
print(hex(t.header.dbversion), t.header.language_driver)
for r in t.records:
    print(r['DATE'].strftime('%Y%m%d') + '|' + r['CONTEXT'].encode('cp1252').hex())
)";
    std::istringstream out(RunPython(script, {dir.File("QRS}{1.dbf")}));
    std::string line;
    std::getline(out, line);
    // Version 3 is a table without a memo file, unlike the 0xF5 of a FoxPro table with one.
    // Language driver 3 stands for Windows-1252.
    EXPECT_EQ(line, "0x3 3");
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(std::getline(out, line));
        // dbfread strips trailing blanks of character fields
        EXPECT_EQ(line, DayKey(i) + "|" + ToHex("Dear diary\xe9  " + std::to_string(i)));
    }
}

TEST(XbaseInterop, ReadsAFoxProTableWrittenByPythonDbf)
{
    if (!HavePythonModule("dbf"))
        GTEST_SKIP() << "python3-dbf is not installed for /usr/bin/python3";
    TempDir dir;
    const std::string script = R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'NAME C(20); BORN D; NOTES M; QTY N(5,1); OK L; AMT F(10,2)',
              dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Anne', datetime.date(1996, 2, 29), 'a memo\r\nline two', 12.5, True, 3.25))
t.append(('Bob', None, '', 0, False, 0))
t.append(('C\u00e9line', datetime.date(2024, 12, 31), 'x' * 5000 + '\u00e9', 99.9, None, -1.5))
for i in range(200):
    t.append(('n%03d' % i, datetime.date(2000, 1, 1) + datetime.timedelta(days=i * 3), 'memo %d ' % i * (i % 9), i, i % 2 == 0, i / 4))
dbf.delete(t[1])
t.close()
)";
    RunPython(script, {dir.File("fox.dbf")});
    auto opened = Table::Open(dir.File("fox"), Access::ReadOnly);
    XB_ASSERT_OK(opened);
    Table& t = **opened;
    // 3 + 200 records; the deleted one still counts.
    EXPECT_EQ(t.RecordCount(), 203u);
    Field name = *t.FieldByName("NAME"), born = *t.FieldByName("BORN"), notes = *t.FieldByName("NOTES"),
          qty = *t.FieldByName("QTY"), ok = *t.FieldByName("OK"), amt = *t.FieldByName("AMT");
    EXPECT_EQ(t.FieldInfoOf(qty).type, FieldType::Numeric);
    EXPECT_EQ(t.FieldInfoOf(amt).type, FieldType::Float);
    EXPECT_EQ(t.FieldInfoOf(ok).type, FieldType::Logical);
    XB_ASSERT_OK(t.Go(1));
    // Character text comes back at the full field width of 20, padded with blanks.
    EXPECT_EQ(t.FieldText(name), "Anne                ");
    EXPECT_EQ(t.FieldText(born), "19960229");
    EXPECT_EQ(*t.MemoRead(notes), "a memo\r\nline two");
    // Numbers are right-aligned in their field: N(5,1) holds 12.5 as five characters with a
    // leading blank.
    EXPECT_EQ(t.FieldText(qty), " 12.5");
    EXPECT_EQ(t.FieldText(ok), "T");
    EXPECT_FALSE(t.Deleted());
    XB_ASSERT_OK(t.Go(2));
    EXPECT_TRUE(t.Deleted());
    // A missing date is stored as eight blanks, and reading a deleted record's fields still works.
    EXPECT_EQ(t.FieldText(born), "        ");
    EXPECT_EQ(*t.MemoRead(notes), "");
    EXPECT_EQ(t.FieldText(ok), "F");
    XB_ASSERT_OK(t.Go(3));
    // The accented letter takes one byte in the table's code page, so 14 blanks follow the six
    // bytes of the name.
    EXPECT_EQ(t.FieldText(name), "C\xe9line              ");
    EXPECT_EQ(*t.MemoRead(notes), std::string(5000, 'x') + "\xe9");
    EXPECT_EQ(t.FieldText(born), "20241231");
    for (std::uint32_t n = 4; n <= 203; ++n) {
        XB_ASSERT_OK(t.Go(n));
        // Three records precede the loop's rows, so record 4 is i = 0 and record 203 is i = 199,
        // whose memo is "memo 199 " once.
        const int i = static_cast<int>(n) - 4;
        std::string memo;
        for (int k = 0; k < i % 9; ++k)
            memo += "memo " + std::to_string(i) + " ";
        EXPECT_EQ(*t.MemoRead(notes), memo) << n;
    }
}

TEST(XbaseInterop, PythonDbfEntriesTableOpensReadWriteAndDbfreadSeesOurAppend)
{
    if (!HavePythonModule("dbf") || !HavePythonModule("dbfread"))
        GTEST_SKIP() << "python3-dbf or python3-dbfread is not installed for /usr/bin/python3";
    TempDir dir;
    RunPython(R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'DATE D; ENTRY M', dbf_type='fp')
t.open(dbf.READ_WRITE)
for i in range(50):
    t.append((datetime.date(2010, 1, 1) + datetime.timedelta(days=i), 'entry %d' % i))
t.close()
)",
              {dir.File("old.dbf")});
    {
        auto t = Table::Open(dir.File("old.dbf"), Access::ReadWrite);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->Go(10));
        // Record 10 was written with i = 9, as the script counts from 0.
        EXPECT_EQ(*(*t)->MemoRead(*(*t)->FieldByName("ENTRY")), "entry 9");
        // No Flush comes between this change and AppendStart; the final check expects the longer
        // memo to be kept all the same.
        XB_ASSERT_OK((*t)->MemoAppend(*(*t)->FieldByName("ENTRY"), " and more"));
        XB_ASSERT_OK((*t)->AppendStart());
        XB_ASSERT_OK((*t)->AssignText(*(*t)->FieldByName("DATE"), "20240101"));
        // Here the memo is assigned while the new record is still being built, the other order
        // from the first test.
        XB_ASSERT_OK((*t)->MemoAssign(*(*t)->FieldByName("ENTRY"), "ours"));
        XB_ASSERT_OK((*t)->Append());
        XB_ASSERT_OK((*t)->Close());
    }
    const std::string out = RunPython(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], load=True)
print(len(t.records), t.records[9]['ENTRY'], '|', t.records[50]['DATE'].isoformat(), t.records[50]['ENTRY'])
)",
                                      {dir.File("old.dbf")});
    // 50 records and ours make 51. Index 9 is record 10 and index 50 is the appended one; print
    // adds the blanks and the final newline.
    EXPECT_EQ(out, "51 entry 9 and more | 2024-01-01 ours\n");
}
