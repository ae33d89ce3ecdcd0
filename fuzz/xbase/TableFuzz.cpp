// Reads arbitrary bytes as one file of a table (the DBF, the FPT or the CDX, chosen at build time by
// XBASE_FUZZ_FILE: 0, 1, 2) beside the other two files of a sound sample table, then does everything a reader
// does with it; inputs whose first byte is odd also go through writes (append, delete, memo and key changes,
// and pack for some). The engine must answer with a status every time: a crash, a hang, a sanitizer report
// or an out-of-bounds read is a finding.

#include "xbase/Table.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#ifndef XBASE_FUZZ_FILE
#define XBASE_FUZZ_FILE 0
#endif

using namespace xbase;

namespace {

std::string g_dir;
std::string g_sample[3]; // dbf, fpt, cdx of the sample
const char* const kNames[3] = {"f.dbf", "f.fpt", "f.cdx"};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Spill(const std::string& path, const char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

// The sound table: entries layout, 150 days in mixed order (a root and a few leaves), memos of many sizes.
void MakeSample()
{
    auto t = Table::Create(g_dir + "/f.dbf", {{"DATE", FieldType::Date, 8, 0}, {"ENTRY", FieldType::Memo, 10, 0}},
                           {{"DATE", "DATE", ".NOT. DELETED()"}}, Overwrite::Replace);
    if (!t)
        std::abort();
    Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
    for (int i = 0; i < 150; ++i) {
        const int d = (i * 67) % 150;
        char key[16];
        std::snprintf(key, sizeof key, "%04d%02d%02d", 1990 + d / 12, d % 12 + 1, d % 28 + 1);
        if (!(*t)->AppendStart() || !(*t)->AssignText(date, key) ||
            !(*t)->MemoAssign(entry, std::string(static_cast<std::size_t>((d * 13) % 200), 'a' + d % 26)) ||
            !(*t)->Append())
            std::abort();
        if (d % 17 == 0 && !(*t)->Delete())
            std::abort();
    }
    if (!(*t)->Close())
        std::abort();
    for (int i = 0; i < 3; ++i)
        g_sample[i] = Slurp(g_dir + "/" + kNames[i]);
}

void Walk(Table& t, bool forward)
{
    Result<bool> first = forward ? t.Top() : t.Bottom();
    if (!first || !*first)
        return;
    std::optional<Field> entry = t.FieldByName("ENTRY");
    for (int guard = 0; guard < 100000; ++guard) {
        for (int f = 0; f < t.FieldCount(); ++f)
            (void)t.FieldText(*t.FieldAt(f));
        if (entry) {
            (void)t.MemoRead(*entry);
            (void)t.MemoLength(*entry);
        }
        (void)t.RelativePosition();
        Result<SkipResult> s = t.Skip(forward ? 1 : -1);
        if (!s || *s != SkipResult::Moved)
            return;
    }
    std::abort(); // a walk that does not end
}

void Exercise(Access access, std::uint8_t flags)
{
    auto opened = Table::Open(g_dir + "/f", access);
    if (!opened)
        return;
    Table& t = **opened;
    for (int f = 0; f < t.FieldCount(); ++f)
        (void)t.FieldInfoOf(*t.FieldAt(f));
    (void)t.Tags();
    if (std::optional<Tag> tag = t.TagByName("DATE"))
        (void)t.SelectTag(*tag);
    Walk(t, true);
    Walk(t, false);
    for (const char* key : {"19900101", "19950615", "20011231", "18991231", "        "})
        (void)t.Seek(key);
    for (double f : {0.0, 0.25, 0.5, 0.99, 1.0})
        (void)t.SetRelativePosition(f);
    const std::uint32_t count = t.RecordCount();
    for (std::uint32_t n = 1; n <= count && n <= 400; n += 1 + n / 16) {
        if (!t.Go(n))
            break;
        (void)t.Deleted();
        for (int f = 0; f < t.FieldCount() && f < 8; ++f)
            (void)t.FieldText(*t.FieldAt(f));
        if (std::optional<Field> e = t.FieldByName("ENTRY"))
            (void)t.MemoRead(*e);
        if (std::optional<Field> d = t.FieldByName("DATE"))
            (void)t.FieldText(*d);
    }
    if (access == Access::ReadWrite) {
        std::optional<Field> date = t.FieldByName("DATE"), entry = t.FieldByName("ENTRY");
        if (date && entry) {
            if (t.AppendStart() && t.AssignText(*date, "20240229") && t.MemoAssign(*entry, "appended") && t.Append()) {
                (void)t.MemoAppend(*entry, std::string(300, 'z'));
                (void)t.Flush();
            }
            if (t.Top() && !t.Eof()) {
                (void)t.AssignText(*date, "19891111");
                (void)t.MemoAssign(*entry, "");
                (void)t.Delete();
                (void)t.Flush();
            }
            if (t.Seek("19950615") && !t.Eof()) {
                (void)t.AssignText(*date, "20300101");
                (void)t.Flush();
            }
            Walk(t, true);
            if (flags & 2)
                (void)t.Pack();
            if (flags & 4)
                (void)t.MemoCompress();
            Walk(t, true);
        }
    }
    (void)t.Close();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* shm = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    g_dir = std::string(shm) + "/xbase-fuzz-" + std::to_string(::getpid());
    std::filesystem::create_directories(g_dir);
    MakeSample();
    if (const char* seeds = std::getenv("XBASE_FUZZ_WRITE_SEED")) // writes the sound file as a seed input
        Spill(seeds, g_sample[XBASE_FUZZ_FILE].data(), g_sample[XBASE_FUZZ_FILE].size());
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const auto& e : std::filesystem::directory_iterator(g_dir))
        std::filesystem::remove(e.path());
    for (int i = 0; i < 3; ++i) {
        const std::string path = g_dir + "/" + kNames[i];
        if (i == XBASE_FUZZ_FILE)
            Spill(path, reinterpret_cast<const char*>(data), size);
        else
            Spill(path, g_sample[i].data(), g_sample[i].size());
    }
    const std::uint8_t flags = size > 0 ? data[size - 1] : 0;
    Exercise((flags & 1) ? Access::ReadWrite : Access::ReadOnly, flags);
    return 0;
}
