// Locking between opens of one table (in this process and another) and the extension-case file lookup.

#include "XbaseTestUtil.h"

#include "xbase/FileNames.h"

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbasetest;
using namespace xbase;

namespace {

// Leaves a fresh, empty entries table on disk with no handle open, so the locks a test meets come
// from its own opens. A failed ASSERT here ends only this helper; the calling test runs on.
void MakeTable(const std::string& base)
{
    auto t = Table::Create(base, EntriesFields(), EntriesTags(), Overwrite::Refuse);
    ASSERT_TRUE(t.ok()) << t.message();
    XB_ASSERT_OK((*t)->Close());
}

// Runs f in a child process and returns its exit code.
template <typename F> int InChild(F f)
{
    // The child starts with a copy of the parent's memory, so f can use captured references such
    // as the base path, but nothing it changes there comes back. Only its exit code does.
    const pid_t pid = ::fork();
    // _exit skips static destructors and exit handlers, so the child neither runs the parent's
    // cleanup nor flushes its buffered output a second time.
    if (pid == 0)
        ::_exit(f());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that died from a signal gives -1, which cannot be mistaken for a code that f
    // returned.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(XbaseLock, SecondWriterInTheSameProcessFails)
{
    TempDir dir;
    MakeTable(dir.File("j"));
    auto first = Table::Open(dir.File("j"), Access::ReadWrite);
    XB_ASSERT_OK(first);
    auto second = Table::Open(dir.File("j"), Access::ReadWrite);
    EXPECT_EQ(second.code(), StatusCode::Locked) << second.message();
    // A writer shuts out readers too, so a read-only open is refused with the same code.
    auto reader = Table::Open(dir.File("j"), Access::ReadOnly);
    EXPECT_EQ(reader.code(), StatusCode::Locked);
    // The handle object stays in scope, so it is Close itself, not the destructor, that has to
    // release the lock for the third open.
    XB_ASSERT_OK((*first)->Close());
    auto third = Table::Open(dir.File("j"), Access::ReadWrite);
    XB_EXPECT_OK(third);
}

TEST(XbaseLock, ReadersShareAndKeepWritersOut)
{
    TempDir dir;
    MakeTable(dir.File("j"));
    auto r1 = Table::Open(dir.File("j"), Access::ReadOnly);
    XB_ASSERT_OK(r1);
    auto r2 = Table::Open(dir.File("j"), Access::ReadOnly);
    XB_ASSERT_OK(r2);
    // Both readers are still open here; a writer needs the table to itself.
    EXPECT_EQ(Table::Open(dir.File("j"), Access::ReadWrite).code(), StatusCode::Locked);
    EXPECT_FALSE((*r1)->LockTest(1));
}

TEST(XbaseLock, SecondWriterInAnotherProcessFails)
{
    TempDir dir;
    MakeTable(dir.File("j"));
    auto first = Table::Open(dir.File("j"), Access::ReadWrite);
    XB_ASSERT_OK(first);
    const std::string base = dir.File("j");
    // The child answers 7 for the expected outcome rather than 0, so a child that ended early with
    // an ordinary exit code would not pass for a success. The parent's handle stays open
    // meanwhile.
    const int code = InChild([&] {
        auto t = Table::Open(base, Access::ReadWrite);
        return t.code() == StatusCode::Locked ? 7 : 1;
    });
    EXPECT_EQ(code, 7);
    XB_ASSERT_OK((*first)->Close());
    // With the parent's handle closed, the same open from a new process must succeed, which shows
    // that the first refusal came from the lock and not from the path or the files.
    const int after = InChild([&] {
        auto t = Table::Open(base, Access::ReadWrite);
        return t.ok() ? 7 : 1;
    });
    EXPECT_EQ(after, 7);
}

TEST(XbaseLock, CreateDoesNotReplaceATableInUse)
{
    TempDir dir;
    MakeTable(dir.File("QRS}{1"));
    auto open = Table::Open(dir.File("QRS}{1"), Access::ReadWrite);
    XB_ASSERT_OK(open);
    // Overwrite::Replace allows replacing an existing table but does not override a lock: the open
    // handle above wins.
    EXPECT_EQ(Table::Create(dir.File("QRS}{1"), ResultFields(), ResultTags(), Overwrite::Replace).code(),
              StatusCode::Locked);
}

// Pack and MemoCompress put new files in the place of the old ones. A lock that stayed behind with
// a replaced file would let a second writer in, so each rewrite is followed at once by an attempt
// to open.
TEST(XbaseLock, PackKeepsTheLock)
{
    TempDir dir;
    MakeTable(dir.File("j"));
    auto t = Table::Open(dir.File("j"), Access::ReadWrite);
    XB_ASSERT_OK(t);
    XB_ASSERT_OK((*t)->AppendBlank());
    // Delete marks the record just appended, which is the current one, so that Pack has something
    // to remove.
    XB_ASSERT_OK((*t)->Delete());
    XB_ASSERT_OK((*t)->Pack());
    EXPECT_EQ(Table::Open(dir.File("j"), Access::ReadWrite).code(), StatusCode::Locked);
    XB_ASSERT_OK((*t)->MemoCompress());
    EXPECT_EQ(Table::Open(dir.File("j"), Access::ReadWrite).code(), StatusCode::Locked);
}

TEST(XbaseFileNames, FindsExtensionsOfAnyCase)
{
    TempDir dir;
    // The names differ only by case, so this test needs a file system that tells case apart.
    WriteFile(dir.File("diary.fpt"), "x");
    WriteFile(dir.File("Diary.FPT"), "x");
    WriteFile(dir.File("diary.Cdx"), "x");
    // Diary.FPT has the very extension asked for, yet diary.fpt is the answer: the base name must
    // match exactly, and only the extension may differ in case.
    EXPECT_EQ(FindExistingFile(dir.File("diary.FPT")), dir.File("diary.fpt"));
    EXPECT_EQ(FindExistingFile(dir.File("diary.fpt")), dir.File("diary.fpt"));
    EXPECT_EQ(FindExistingFile(dir.File("Diary.fpt")), dir.File("Diary.FPT")); // the base name's case counts
    EXPECT_EQ(FindWithExtension(dir.File("diary"), ".CDX"), dir.File("diary.Cdx"));
    EXPECT_EQ(FindWithExtension(dir.File("diary"), ".DBF"), std::nullopt);
    EXPECT_EQ(FindExistingFile(dir.File("DIARY.FPT")), std::nullopt);
    // A folder that does not exist gives no match rather than an error or an exception.
    EXPECT_EQ(FindExistingFile(dir.File("nofolder/diary.FPT")), std::nullopt);
    std::filesystem::create_directory(dir.File("sub.FPT"));
    EXPECT_EQ(FindWithExtension(dir.File("sub"), ".fpt"), std::nullopt); // folders are no files
}

// One reading of the folder finds what FindWithExtension finds, name by name.
TEST(XbaseFileNames, AListingFindsWhatTheLookupFinds)
{
    TempDir dir;
    WriteFile(dir.File("diary.fpt"), "x");
    WriteFile(dir.File("Diary.FPT"), "x");
    // Two candidates for one extension, so the lookup and the listing must agree on which of them
    // wins.
    WriteFile(dir.File("diary.Cdx"), "x");
    WriteFile(dir.File("diary.cDX"), "x");
    WriteFile(dir.File("diaryX.DBF"), "x");
    WriteFile(dir.File("elsewhere.DBF"), "x");
    std::filesystem::create_directory(dir.File("diary.TPC"));
    std::filesystem::create_symlink(dir.File("elsewhere.DBF"), dir.File("diary.dbf"));
    std::filesystem::create_symlink(dir.File("nowhere"), dir.File("diary.BMK"));
    // Built after all the files exist, because the listing answers from its one reading of the
    // folder. The base name given here does not limit it: the cases below also ask for Diary and
    // diar.
    const FolderListing listing(dir.File("diary"));
    const struct
    {
        const char* base;
        const char* extension;
    } cases[] = {
        {"diary", ".FPT"}, {"diary", ".fpt"}, {"Diary", ".fpt"}, {"diary", ".CDX"},
        {"diary", ".cdx"}, {"diary", ".DBF"}, {"diary", ".TPC"}, {"diary", ".BMK"},
        {"DIARY", ".FPT"}, {"diar", ".FPT"},  {"diary", ".QLB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.base) + c.extension);
        // The direct lookup is the reference here; the explicit values below pin down the results
        // that both could get wrong together.
        EXPECT_EQ(listing.FindWithExtension(dir.File(c.base), c.extension),
                  FindWithExtension(dir.File(c.base), c.extension));
    }
    EXPECT_EQ(listing.FindWithExtension(dir.File("diary"), ".CDX"), dir.File("diary.Cdx")); // byte order: 'C' < 'c'
    EXPECT_EQ(listing.FindWithExtension(dir.File("diary"), ".DBF"), dir.File("diary.dbf")); // a link to a file
    EXPECT_EQ(listing.FindWithExtension(dir.File("diary"), ".BMK"), std::nullopt);          // a link to nothing
    EXPECT_TRUE(listing.MayBeLink(dir.File("diary.dbf")));
    EXPECT_FALSE(listing.MayBeLink(dir.File("diary.fpt")));
    // Contains compares the whole name with its case, and it counts folders: diary.TPC is one.
    EXPECT_TRUE(listing.Contains("diary.TPC"));
    EXPECT_FALSE(listing.Contains("diary.tpc"));
    EXPECT_EQ(FolderListing(dir.File("nofolder/diary")).FindWithExtension(dir.File("nofolder/diary"), ".FPT"),
              std::nullopt);
}

// The files an open would search for, found once: links followed, leftovers of an unfinished rewrite beside the
// files they would replace, nothing for a file that is not there.
TEST(XbaseFileNames, TableFilesAreFoundOnce)
{
    // Table names are looked up in dir; real holds the memo file that the link in dir leads to.
    TempDir dir, real;
    MakeTable(real.File("j"));
    std::filesystem::rename(real.File("j.DBF"), dir.File("j.dbf"));
    std::filesystem::rename(real.File("j.CDX"), dir.File("j.Cdx"));
    std::filesystem::create_symlink(real.File("j.FPT"), dir.File("j.FPT"));
    WriteFile(dir.File("j.dbf.new~"), "left over");
    WriteFile(real.File("j.FPT.new~"), "left over");
    // A rewrite works beside the real file, so a leftover next to the link must be neither
    // reported nor removed.
    WriteFile(dir.File("j.FPT.new~"), "beside the link: not the rewrite's");

    TableFiles files = FindTableFiles(dir.File("j.dbf"));
    EXPECT_EQ(files.base, dir.File("j"));
    EXPECT_EQ(files.dbf, dir.File("j.dbf"));
    EXPECT_EQ(files.cdx, dir.File("j.Cdx"));
    EXPECT_EQ(files.fpt, real.File("j.FPT"));
    EXPECT_TRUE(files.throughLinks);
    // The order of the leftovers is not part of the contract, and the expected order depends on
    // the names of the temporary folders, so both lists are sorted before they are compared.
    std::sort(files.leftovers.begin(), files.leftovers.end());
    std::vector<std::string> expected{dir.File("j.dbf.new~"), real.File("j.FPT.new~")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files.leftovers, expected);
    // A base without an extension finds the same table as the full path above.
    EXPECT_EQ(FindTableFiles(dir.File("j")).dbf, dir.File("j.dbf"));
    EXPECT_TRUE(FindTableFiles(dir.File("none")).dbf.empty());

    // A read-only open leaves the leftovers; a read-write one removes them.
    {
        auto t = Table::Open(files, Access::ReadOnly);
        XB_ASSERT_OK(t);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.File("j.dbf.new~")));
    {
        auto t = Table::Open(files, Access::ReadWrite);
        XB_ASSERT_OK(t);
        XB_EXPECT_OK((*t)->Close());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("j.dbf.new~")));
    EXPECT_FALSE(std::filesystem::exists(real.File("j.FPT.new~")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("j.FPT.new~")));

    // A file gone since it was found: NotFound, whichever it is.
    std::filesystem::rename(dir.File("j.Cdx"), dir.File("j.cdx"));
    // files still names j.Cdx, which the rename took away. The open must not search again for
    // another spelling.
    EXPECT_EQ(Table::Open(files, Access::ReadOnly).code(), StatusCode::NotFound);
    // An empty path stands for a file that was not found, and it ends in the same NotFound.
    files.cdx.clear();
    EXPECT_EQ(Table::Open(files, Access::ReadOnly).code(), StatusCode::NotFound);
    // A new search picks up j.cdx, so the failures above came from the outdated paths and not from
    // a damaged table.
    XB_EXPECT_OK(Table::Open(FindTableFiles(dir.File("j.dbf")), Access::ReadOnly));
}

TEST(XbaseFileNames, ExtensionHelpers)
{
    EXPECT_EQ(ExtensionOf("/x/a.b/diary.Dbf"), ".Dbf");
    // The dot in the folder name a.b does not start an extension; only the last path component
    // counts.
    EXPECT_EQ(ExtensionOf("/x/a.b/diary"), "");
    // A leading dot belongs to the name, so a hidden file has no extension.
    EXPECT_EQ(ExtensionOf("/x/.hidden"), "");
    EXPECT_EQ(StripExtension("/x/diary.DBF"), "/x/diary");
    EXPECT_EQ(StripExtension("/x/a.b/diary"), "/x/a.b/diary");
    EXPECT_TRUE(EqualsIgnoreCase("QRS}{1.Dbf", "qrs}{1.dBF"));
    EXPECT_FALSE(EqualsIgnoreCase("a", "ab"));
}

// A table whose files are links to files elsewhere: rewrites replace the files the links lead to, in their own
// folder, and the links stay links.
TEST(XbaseNames, RewritesThroughLinksReplaceTheFilesTheyLeadTo)
{
    TempDir real, links;
    {
        auto t = Table::Create(real.File("j"), EntriesFields(), EntriesTags(), Overwrite::Refuse);
        XB_ASSERT_OK(t);
        Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
        for (int d = 0; d < 20; ++d) {
            XB_ASSERT_OK((*t)->AppendStart());
            XB_ASSERT_OK((*t)->AssignText(date, DayKey(d)));
            XB_ASSERT_OK((*t)->MemoAssign(entry, std::string(100, 'x')));
            XB_ASSERT_OK((*t)->Append());
        }
        // Seek works on the selected tag, so DATE has to be selected before a day can be looked
        // up.
        XB_ASSERT_OK((*t)->SelectTag(*(*t)->TagByName("DATE")));
        XB_ASSERT_OK((*t)->Seek(DayKey(3)));
        // One of the 20 records is marked, so Pack has to rewrite the table and 19 records must
        // remain.
        XB_ASSERT_OK((*t)->Delete());
        XB_ASSERT_OK((*t)->Close());
    }
    for (const char* n : {"j.DBF", "j.FPT", "j.CDX"})
        std::filesystem::create_symlink(real.File(n), links.File(n));
    {
        auto t = Table::Open(links.File("j"), Access::ReadWrite);
        XB_ASSERT_OK(t);
        XB_ASSERT_OK((*t)->Pack());
        XB_ASSERT_OK((*t)->MemoCompress());
        XB_ASSERT_OK((*t)->Close());
    }
    for (const char* n : {"j.DBF", "j.FPT", "j.CDX"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(links.File(n))) << n;
        // A link that was replaced by another link would pass the check above, so its target is
        // compared as well.
        EXPECT_EQ(std::filesystem::read_symlink(links.File(n)), real.File(n)) << n;
    }
    // Opened through the real folder, past the links: 19 records here show that the rewrite
    // reached the files themselves.
    auto t = Table::Open(real.File("j"), Access::ReadOnly);
    XB_ASSERT_OK(t);
    EXPECT_EQ((*t)->RecordCount(), 19u);
}
