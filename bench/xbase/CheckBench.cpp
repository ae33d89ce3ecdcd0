// The damage check of a journal of 36,500 entries beside a plain read of what it must look at, in the same run:
// the DBF's records, the CDX's pages and the memo block header of every record (BM_PlainRead), against
// Table::Check on the open table (BM_Check). Target: BM_Check within 1.5 times BM_PlainRead.

#include "xbase/Table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace xbase;

constexpr int kEntries = 36500;

// The table is built by the static's initializer on the first call and shared by both benchmarks.
// Each calls this before its timed loop, so the building is not measured.
const std::string& Folder()
{
    static const std::string folder = [] {
        // mkdtemp replaces the X's in place, so this has to be a writable array, not a pointer to
        // a literal.
        char tmpl[] = "/tmp/check-bench-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        if (!made)
            std::abort();
        const std::string dir(made);
        const std::vector<FieldSpec> fields = {{"DATE", FieldType::Date, 8, 0}, {"ENTRY", FieldType::Memo, 10, 0}};
        const std::vector<TagSpec> tags = {{"DATE", "DATE", ".NOT. DELETED()"}};
        auto t = Table::Create(dir + "/j", fields, tags, Overwrite::Refuse);
        if (!t)
            std::abort();
        Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
        for (int i = 0; i < kEntries; ++i) {
            // All divisions below truncate, and l is reused for successive remainders, so the
            // order of the steps matters. For i = 0, jd 2400000 gives n = 67, y0 = 58, m0 = 9 and
            // d = 16, hence the key 18581116.
            const std::int64_t jd = 2400000 + i; // consecutive days
            // Julian day to calendar day (Fliegel and Van Flandern).
            std::int64_t l = jd + 68569, n = 4 * l / 146097;
            l -= (146097 * n + 3) / 4;
            const std::int64_t y0 = 4000 * (l + 1) / 1461001;
            l = l - 1461 * y0 / 4 + 31;
            const std::int64_t m0 = 80 * l / 2447, d = l - 2447 * m0 / 80;
            // m0 counts months from March = 1, so 11 and 12 are January and February; l becomes 1
            // for these two and moves them into the next year.
            l = m0 / 11;
            const std::int64_t m = m0 + 2 - 12 * l, y = 100 * (n - 49) + y0 + l;
            char key[32];
            std::snprintf(key, sizeof key, "%04lld%02lld%02lld", static_cast<long long>(y), static_cast<long long>(m),
                          static_cast<long long>(d));
            // Memo lengths vary from 200 to 1,099 bytes: 200 for i = 0, 237 for i = 1, 225 for i =
            // 25.
            if (!(*t)->AppendStart() || !(*t)->AssignText(date, key) ||
                !(*t)->MemoAssign(entry, std::string(200 + (i * 37) % 900, 'e')) || !(*t)->Append())
                std::abort();
        }
        if (!(*t)->Close())
            std::abort();
        return dir;
    }();
    return folder;
}

// Reads in pieces of at most 64 KB, so 100,000 bytes take a read of 65,536 and one of 34,464. On
// an error or early end of file it stops, and the rest of the string stays zero bytes.
std::string ReadAll(int fd, std::size_t size)
{
    std::string out(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t r =
            ::pread(fd, out.data() + done, std::min<std::size_t>(65536, size - done), static_cast<off_t>(done));
        if (r <= 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return out;
}

void BM_PlainRead(benchmark::State& state)
{
    const std::string dir = Folder();
    for (auto _ : state) {
        const int dbf = ::open((dir + "/j.DBF").c_str(), O_RDONLY);
        const int cdx = ::open((dir + "/j.CDX").c_str(), O_RDONLY);
        const int fpt = ::open((dir + "/j.FPT").c_str(), O_RDONLY);
        const std::string records = ReadAll(dbf, std::filesystem::file_size(dir + "/j.DBF"));
        const std::string pages = ReadAll(cdx, std::filesystem::file_size(dir + "/j.CDX"));
        std::uint64_t sum = 0;
        // Follows from the two fields: a 32-byte file header, two 32-byte field descriptors and a
        // terminator byte; then records of a deletion flag, 8 bytes of date and 10 of memo block
        // number. Both values must change with the field list in Folder.
        const std::size_t header = 32 * 3 + 1, length = 19;
        for (std::size_t at = header; at + length <= records.size(); at += length) {
            std::uint64_t block = 0;
            // The block number is decimal text; padding is skipped. "12" after eight blanks gives
            // block 12, read at offset 12 * 64 = 768.
            for (std::size_t i = 9; i < 19; ++i)
                if (records[at + i] >= '0' && records[at + i] <= '9')
                    block = block * 10 + static_cast<std::uint64_t>(records[at + i] - '0');
            unsigned char head[8];
            if (::pread(fpt, head, sizeof head, static_cast<off_t>(block * 64)) == 8)
                sum += head[7];
        }
        // Without a visible use of the results the compiler could drop the work that produced
        // them.
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(pages.data());
        ::close(dbf);
        ::close(cdx);
        ::close(fpt);
    }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_Check(benchmark::State& state)
{
    // Opened once outside the loop, so only the check itself is timed, whereas BM_PlainRead opens
    // its files in every iteration.
    auto t = Table::Open(Folder() + "/j", Access::ReadOnly);
    if (!t || !(*t)->SelectTag(*(*t)->TagByName("DATE")))
        std::abort();
    for (auto _ : state) {
        // The table was just built, so reported damage means that the run is invalid, and it
        // aborts.
        Result<Table::CheckResult> r = (*t)->Check();
        if (!r || r->damaged())
            std::abort();
        benchmark::DoNotOptimize(r->tagKeys);
    }
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
