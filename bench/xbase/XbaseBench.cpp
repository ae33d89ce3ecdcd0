// The xBase engine against SQLite (Debian's libsqlite3) on the same machine in the same run:
//   - random exact seeks by date key plus reading the 2 KB memo, tables of 1,000 .. 1,000,000 entries;
//     SQLite: the same rows, an index on the date, "SELECT entry FROM entries WHERE date = ?" with the blob copied
//     out (the engine's MemoRead also hands out a copy);
//   - appending 100,000 entries with 2 KB memos, each append complete when it returns (no fsync on either side:
//     the engine's order of writes and SQLite's journal with synchronous=OFF both survive a killed process);
//   - a full walk in date order reading the date of every entry;
//   - beside the seeks, the raw reads that any engine on pread must make for them (BM_RawReadsFloor).
// heap_bytes counts what an open table holds after the seeks (operator new, this binary only): it must not grow
// with the table. bench/xbase/ratios.py turns the JSON output into the ratios of the targets.

#include "xbase/FileNames.h"
#include "xbase/Table.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

// --- heap accounting --------------------------------------------------------------------------------------------

static std::atomic<long long> g_heap{0};

void* operator new(std::size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    g_heap += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void operator delete(void* p) noexcept
{
    if (p) {
        g_heap -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

using namespace xbase;

constexpr std::size_t kMemoSize = 2048;

// The run's scratch folder, removed at exit (its name is never destroyed, so the exit handler can use it).
const std::string* g_folder = nullptr;

std::string Folder()
{
    if (!g_folder) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "xbase-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        g_folder = new std::string(tmpl);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*g_folder, ec);
        });
    }
    return *g_folder;
}

// Day i counted from 1 January 1000, as "YYYYMMDD" (civil-from-days of Howard Hinnant's date algorithms).
long DaysFromCivil(long y, long m, long d)
{
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string DayKey(long i)
{
    const long z = DaysFromCivil(1000, 1, 1) + i + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", y, m, d);
    return buf;
}

std::string Memo(long i)
{
    std::string m(kMemoSize, '\0');
    for (std::size_t k = 0; k < m.size(); ++k)
        m[k] = static_cast<char>((k * 131 + static_cast<std::size_t>(i)) & 0xFF);
    return m;
}

// Days in a shuffled order: appended in random date order, as the tests do.
std::vector<long> Shuffled(long n, unsigned seed)
{
    std::vector<long> v(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = i;
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

void Check(const Status& s)
{
    if (!s) {
        std::fprintf(stderr, "xbase: %s\n", s.message().c_str());
        std::abort();
    }
}

void CheckSql(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

void Exec(sqlite3* db, const char* sql)
{
    CheckSql(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db);
}

std::vector<FieldSpec> Fields()
{
    return {{"DATE", FieldType::Date, 8, 0}, {"ENTRY", FieldType::Memo, 10, 0}};
}
std::vector<TagSpec> Tags()
{
    return {{"DATE", "DATE", ".NOT. DELETED()"}};
}

// The tables of n entries, built once per size for the whole run.
std::string XbaseTable(long n)
{
    static std::map<long, std::string> built;
    if (auto it = built.find(n); it != built.end())
        return it->second;
    const std::string path = Folder() + "/seek" + std::to_string(n);
    auto t = Table::Create(path, Fields(), Tags(), Overwrite::Replace);
    Check(t.status());
    Field date = *(*t)->FieldByName("DATE"), entry = *(*t)->FieldByName("ENTRY");
    for (long i : Shuffled(n, 1)) {
        Check((*t)->AppendStart());
        Check((*t)->AssignText(date, DayKey(i)));
        Check((*t)->MemoAssign(entry, Memo(i)));
        Check((*t)->Append());
    }
    Check((*t)->Close());
    built[n] = path;
    return path;
}

std::string SqliteTable(long n)
{
    static std::map<long, std::string> built;
    if (auto it = built.find(n); it != built.end())
        return it->second;
    const std::string path = Folder() + "/seek" + std::to_string(n) + ".sqlite";
    sqlite3* db = nullptr;
    CheckSql(sqlite3_open(path.c_str(), &db), db);
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "CREATE TABLE entries(date TEXT NOT NULL, entry BLOB)");
    Exec(db, "CREATE INDEX entries_date ON entries(date)");
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    CheckSql(sqlite3_prepare_v2(db, "INSERT INTO entries(date, entry) VALUES(?, ?)", -1, &ins, nullptr), db);
    for (long i : Shuffled(n, 1)) {
        const std::string key = DayKey(i), memo = Memo(i);
        sqlite3_bind_text(ins, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(ins, 2, memo.data(), static_cast<int>(memo.size()), SQLITE_TRANSIENT);
        CheckSql(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    sqlite3_close(db);
    built[n] = path;
    return path;
}

// --- seeks ------------------------------------------------------------------------------------------------------

// The keys the seeks of a table of n entries look up, in their order: the same for every engine, at most 200,000.
std::vector<std::string> SeekKeys(long n)
{
    const std::vector<long> order = Shuffled(n, 2);
    std::vector<std::string> keys;
    keys.reserve(std::min<std::size_t>(order.size(), 200000));
    for (std::size_t i = 0; i < order.size() && i < 200000; ++i)
        keys.push_back(DayKey(order[i]));
    return keys;
}

void BM_XbaseSeekMemo(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = XbaseTable(n);
    const std::vector<std::string> keys = SeekKeys(n);
    const long long heapBefore = g_heap.load();
    auto t = Table::Open(path, Access::ReadOnly);
    Check(t.status());
    Table& table = **t;
    Check(table.SelectTag(*table.TagByName("DATE")));
    Field entry = *table.FieldByName("ENTRY");
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::string& key = keys[i++ % keys.size()];
        Result<SeekResult> r = table.Seek(key);
        if (!r || *r != SeekResult::Exact)
            std::abort();
        Result<std::string> memo = table.MemoRead(entry);
        if (!memo || memo->size() != kMemoSize)
            std::abort();
        bytes += memo->size();
        benchmark::DoNotOptimize(memo->data());
    }
    state.counters["heap_bytes"] = static_cast<double>(g_heap.load() - heapBefore);
    state.SetBytesProcessed(static_cast<long long>(bytes));
}

void BM_SqliteSeekBlob(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = SqliteTable(n);
    const std::vector<std::string> keys = SeekKeys(n);
    sqlite3* db = nullptr;
    CheckSql(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* q = nullptr;
    CheckSql(sqlite3_prepare_v2(db, "SELECT entry FROM entries WHERE date = ?", -1, &q, nullptr), db);
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const std::string& key = keys[i++ % keys.size()];
        sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(q) != SQLITE_ROW)
            std::abort();
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(q, 0));
        std::string memo(blob, static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
        if (memo.size() != kMemoSize)
            std::abort();
        bytes += memo.size();
        benchmark::DoNotOptimize(memo.data());
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.SetBytesProcessed(static_cast<long long>(bytes));
}

// The floor under any engine that reads its files with pread and holds no more than a few pages: for each key the
// three reads that cannot be avoided, at the engine's own offsets (its record, its memo block header and text),
// plus one page of the index (a random page stands for the leaf). No index work, no decoding, no checks. Its
// growth from 1,000 to 1,000,000 entries is the memory hierarchy's alone: a small table's files sit in the CPU's
// caches, a large one's are read from memory.
void BM_RawReadsFloor(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = XbaseTable(n);
    struct Place
    {
        off_t record, memo, page;
    };
    std::vector<Place> places;
    const auto open = [](const std::optional<std::string>& file) {
        const int fd = file ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC) : -1;
        if (fd < 0)
            std::abort();
        return fd;
    };
    const std::string base(StripExtension(path));
    const int dbf = open(FindWithExtension(base, ".DBF"));
    const int fpt = open(FindWithExtension(base, ".FPT"));
    const int cdx = open(FindWithExtension(base, ".CDX"));
    unsigned char header[32], fptHeader[8];
    if (::pread(dbf, header, sizeof header, 0) != sizeof header || ::pread(fpt, fptHeader, 8, 0) != 8)
        std::abort();
    const off_t headerLength = header[8] | header[9] << 8, recordLength = header[10] | header[11] << 8;
    const off_t blockSize = fptHeader[6] << 8 | fptHeader[7];
    const off_t pages = ::lseek(cdx, 0, SEEK_END) / 512;
    {
        auto t = Table::Open(path, Access::ReadOnly);
        Check(t.status());
        Table& table = **t;
        Check(table.SelectTag(*table.TagByName("DATE")));
        std::mt19937 pick(3);
        for (const std::string& key : SeekKeys(n)) {
            Result<SeekResult> r = table.Seek(key);
            if (!r || *r != SeekResult::Exact)
                std::abort();
            const off_t record = headerLength + static_cast<off_t>(table.RecNo() - 1) * recordLength;
            char field[11] = {};
            if (::pread(dbf, field, 10, record + 9) != 10) // deleted flag, DATE 8, then ENTRY's block number
                std::abort();
            places.push_back({record, std::atol(field) * blockSize, static_cast<off_t>(pick() % pages) * 512});
        }
    }
    std::size_t i = 0;
    unsigned char page[512];
    std::string record(static_cast<std::size_t>(recordLength), '\0');
    for (auto _ : state) {
        const Place& at = places[i++ % places.size()];
        std::string memo(8 + kMemoSize, '\0');
        if (::pread(cdx, page, sizeof page, at.page) != sizeof page ||
            ::pread(dbf, record.data(), record.size(), at.record) != static_cast<ssize_t>(record.size()) ||
            ::pread(fpt, memo.data(), memo.size(), at.memo) != static_cast<ssize_t>(memo.size()))
            std::abort();
        benchmark::DoNotOptimize(memo.data());
    }
    ::close(dbf);
    ::close(fpt);
    ::close(cdx);
}

// The seek alone: the engine lands on the record (one record read); SQLite answers from its index alone.
void BM_XbaseSeek(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = XbaseTable(n);
    const std::vector<std::string> keys = SeekKeys(n);
    auto t = Table::Open(path, Access::ReadOnly);
    Check(t.status());
    Table& table = **t;
    Check(table.SelectTag(*table.TagByName("DATE")));
    std::size_t i = 0;
    for (auto _ : state) {
        Result<SeekResult> r = table.Seek(keys[i++ % keys.size()]);
        if (!r || *r != SeekResult::Exact)
            std::abort();
        benchmark::DoNotOptimize(table.RecNo());
    }
}

void BM_SqliteSeek(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = SqliteTable(n);
    const std::vector<std::string> keys = SeekKeys(n);
    sqlite3* db = nullptr;
    CheckSql(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* q = nullptr;
    CheckSql(sqlite3_prepare_v2(db, "SELECT rowid FROM entries WHERE date = ?", -1, &q, nullptr), db);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& key = keys[i++ % keys.size()];
        sqlite3_bind_text(q, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(q) != SQLITE_ROW)
            std::abort();
        benchmark::DoNotOptimize(sqlite3_column_int64(q, 0));
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
}

// --- appends ----------------------------------------------------------------------------------------------------

constexpr long kAppends = 100000;

void BM_XbaseAppend(benchmark::State& state)
{
    const std::vector<long> order = Shuffled(kAppends, 3);
    std::vector<std::string> keys, memos;
    for (long i : order) {
        keys.push_back(DayKey(i));
        memos.push_back(Memo(i));
    }
    int round = 0;
    for (auto _ : state) {
        const std::string path = Folder() + "/append" + std::to_string(round++);
        auto t = Table::Create(path, Fields(), Tags(), Overwrite::Replace);
        Check(t.status());
        Table& table = **t;
        Field date = *table.FieldByName("DATE"), entry = *table.FieldByName("ENTRY");
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Check(table.AppendStart());
            Check(table.AssignText(date, keys[i]));
            Check(table.MemoAssign(entry, memos[i]));
            Check(table.Append());
        }
        Check(table.Close());
        state.PauseTiming();
        for (const char* ext : {".DBF", ".FPT", ".CDX"})
            std::filesystem::remove(path + ext);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// As the journal saves an entry: seek the day, append the record, then the memo in 4500-byte pieces written
// once when the table closes.
void BM_XbaseAppendAsSaveEntry(benchmark::State& state)
{
    const std::vector<long> order = Shuffled(kAppends, 3);
    int round = 0;
    for (auto _ : state) {
        const std::string path = Folder() + "/save" + std::to_string(round++);
        {
            auto t = Table::Create(path, Fields(), Tags(), Overwrite::Replace);
            Check(t.status());
            Check((*t)->Close());
        }
        auto t = Table::Open(path, Access::ReadWrite);
        Check(t.status());
        Table& table = **t;
        Check(table.SelectTag(*table.TagByName("DATE")));
        Field date = *table.FieldByName("DATE"), entry = *table.FieldByName("ENTRY");
        for (long i : order) {
            const std::string key = DayKey(i), memo = Memo(i);
            Result<SeekResult> r = table.Seek(key);
            if (!r || *r == SeekResult::Exact)
                std::abort();
            Check(table.AppendStart());
            Check(table.Blank());
            Check(table.AssignText(date, key));
            Check(table.Append());
            Check(table.AssignText(entry, ""));
            Check(table.MemoAppend(entry, memo));
            Check(table.Flush());
        }
        Check(table.Close());
        state.PauseTiming();
        for (const char* ext : {".DBF", ".FPT", ".CDX"})
            std::filesystem::remove(path + ext);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// journal: 0 = rollback journal (DELETE), 1 = WAL; both with synchronous=OFF, one transaction per entry.
void BM_SqliteAppend(benchmark::State& state)
{
    const bool wal = state.range(0) == 1;
    const std::vector<long> order = Shuffled(kAppends, 3);
    std::vector<std::string> keys, memos;
    for (long i : order) {
        keys.push_back(DayKey(i));
        memos.push_back(Memo(i));
    }
    int round = 0;
    for (auto _ : state) {
        const std::string path = Folder() + "/append" + std::to_string(round++) + ".sqlite";
        sqlite3* db = nullptr;
        CheckSql(sqlite3_open(path.c_str(), &db), db);
        Exec(db, wal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
        Exec(db, "PRAGMA synchronous=OFF");
        Exec(db, "CREATE TABLE entries(date TEXT NOT NULL, entry BLOB)");
        Exec(db, "CREATE INDEX entries_date ON entries(date)");
        sqlite3_stmt* ins = nullptr;
        CheckSql(sqlite3_prepare_v2(db, "INSERT INTO entries(date, entry) VALUES(?, ?)", -1, &ins, nullptr), db);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            sqlite3_bind_text(ins, 1, keys[i].data(), static_cast<int>(keys[i].size()), SQLITE_STATIC);
            sqlite3_bind_blob(ins, 2, memos[i].data(), static_cast<int>(memos[i].size()), SQLITE_STATIC);
            CheckSql(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_close(db);
        state.PauseTiming();
        for (const char* ext : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(path + ext);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}

// --- walks ------------------------------------------------------------------------------------------------------

void BM_XbaseWalk(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = XbaseTable(n);
    auto t = Table::Open(path, Access::ReadOnly);
    Check(t.status());
    Table& table = **t;
    Check(table.SelectTag(*table.TagByName("DATE")));
    Field date = *table.FieldByName("DATE");
    for (auto _ : state) {
        long seen = 0;
        Result<bool> top = table.Top();
        if (!top || !*top)
            std::abort();
        std::string last;
        do {
            std::string d = table.FieldText(date);
            benchmark::DoNotOptimize(d.data());
            ++seen;
        } while (*table.Skip(1) == SkipResult::Moved);
        if (seen != n)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_SqliteWalk(benchmark::State& state)
{
    const long n = state.range(0);
    const std::string path = SqliteTable(n);
    sqlite3* db = nullptr;
    CheckSql(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* q = nullptr;
    CheckSql(sqlite3_prepare_v2(db, "SELECT date FROM entries ORDER BY date", -1, &q, nullptr), db);
    for (auto _ : state) {
        long seen = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            std::string d(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
            benchmark::DoNotOptimize(d.data());
            ++seen;
        }
        sqlite3_reset(q);
        if (seen != n)
            std::abort();
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_XbaseSeekMemo)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSeekBlob)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawReadsFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XbaseSeek)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSeek)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XbaseAppend)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseAppendAsSaveEntry)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteAppend)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XbaseWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
