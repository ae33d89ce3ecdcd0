// Locate for one word (on one thread, with four workers and with the workers Locate uses) over a journal of 36,500
// entries (a hundred years of about 1.5 KB each), beside the parts it is made of (the walk reading every memo,
// unscrambling, the plain text, matching texts held in memory) and beside grep over one file of the same RTF; the
// search result list over 1,000,000 rows beside 100; and the walk in date order reading date and memo beside SQLite's
// ORDER BY over a date index.
//
//   build/default/bench/locate/locate_bench --benchmark_out=locate.json --benchmark_out_format=json
//   bench/locate/ratios.py locate.json

#include "dates/DateText.h"
#include "locate/CSearchResultList.h"
#include "locate/LocateSearch.h"
#include "locate/SearchResultTable.h"
#include "rtf/RtfPlainTextScan.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/EntriesTable.h"
#include "store/MemoScramble.h"
#include "support/BenchEntries.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each set of test data is built once per process, by the first benchmark that asks for it and
// before its timed loop, in one temporary folder that is removed at exit. TheJournal holds every
// entry in several forms (table, RTF, scrambled, plain text, one flat file), so that each part of
// Locate can be timed alone on the same content. The two walk benchmarks read a separate pair of
// stores, filled with the same records in the same shuffled order. Random seeds are fixed, so the
// data repeats from run to run. A failed set-up step or a wrong record count aborts the program,
// so no time is reported for partial work.
constexpr int kEntries = 36500;
constexpr int kWalkRecords = 100000;
const char* const kWord = "zeppelin"; // in about one entry of two hundred

// Stays null until Folder is first called. A plain pointer that is never deleted, so the string is
// still there when the exit handler reads it, after other statics may have been destroyed.
std::string* g_folder = nullptr;

std::string Folder()
{
    if (!g_folder) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "locate-bench-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs the string's own
        // writable buffer.
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        g_folder = new std::string(tmpl);
        std::atexit([] {
            // With an error code, a failed removal is ignored at exit; the other overload would
            // throw.
            std::error_code ec;
            std::filesystem::remove_all(*g_folder, ec);
        });
    }
    return *g_folder;
}

// Ends the whole program on the first error. abort runs no exit handlers, so the temporary folder
// is left on disk for a look at what went wrong.
void Check(const xbase::Status& st)
{
    if (!st.ok())
        std::abort();
}

// The three vectors run in step: index i is the same day in each of them.
struct Journal
{
    std::string base;
    std::vector<QByteArray> rtf;    // each entry's RTF in date order
    std::vector<QByteArray> stored; // the same under the memo scramble, as the table holds it
    std::vector<QString> texts;     // their plain text
    std::string grepFile;           // all the RTF in one file
    long long rtfBytes = 0;
};

const Journal& TheJournal()
{
    static const Journal journal = [] {
        Journal j;
        j.base = Folder() + "/century";
        Check(EntriesTable::Create(QString::fromStdString(j.base)));
        auto opened = EntriesTable::Open(QString::fromStdString(j.base));
        Check(opened.status());
        EntriesTable& table = **opened;
        std::mt19937 random(1925);
        // The last entry, 36,499 days on, is 6 December 2024.
        const JournalDate first(1925, 1, 1);
        for (int i = 0; i < kEntries; ++i) {
            QByteArray rtf = RandomDayEntryRtf(random, kWord);
            Check(table.WriteEntry(FormatDateKey(first + i), rtf));
            // The size, the scrambled copy and the text are all taken before the move below, which
            // may leave rtf empty.
            j.rtfBytes += rtf.size();
            j.stored.push_back(ScrambleMemo(rtf));
            j.texts.push_back(ScanRtfPlainText(rtf));
            j.rtf.push_back(std::move(rtf));
        }
        Check(table.Close());
        j.grepFile = Folder() + "/century.rtf";
        // The entries are written one after another with nothing between them. The stream is
        // flushed and closed when this function returns, before grep can be started on the file.
        std::ofstream out(j.grepFile, std::ios::binary);
        for (const QByteArray& r : j.rtf)
            out.write(r.constData(), r.size());
        return j;
    }();
    return journal;
}

LocateCriteria OneWord()
{
    LocateCriteria c;
    c.allWords = QString::fromLatin1(kWord);
    return c;
}

// --- Locate and its parts ----------------------------------------------------------------------------------------

// Arg: workers (1: the single-thread scan).
void BM_Locate(benchmark::State& state)
{
    const Journal& j = TheJournal();
    const LocateMatcher matcher(OneWord());
    const int workers = int(state.range(0));
    long long hits = 0;
    for (auto _ : state) {
        auto table = EntriesTable::Open(QString::fromStdString(j.base), xbase::Access::ReadOnly);
        Check(table.status());
        // Reset each turn, so the counter reports the hits of one search and not of all the turns
        // together.
        hits = 0;
        const LocateScanCounts counts = ScanEntries(
            **table, matcher, {}, {},
            [&](const QString&, const QString&) {
                ++hits;
                return true;
            },
            workers);
        Check(counts.status);
        // Guards against a scan that stopped early, which would look fast for having read less.
        if (counts.searched != kEntries)
            std::abort();
        Check((*table)->Close());
    }
    state.counters["hits"] = double(hits);
    // Locate, its parts and grep all count the RTF size as their bytes, even where they read
    // another form of the entries, so their throughputs can be compared directly.
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// Goes straight to the table engine, so the memos are read but not unscrambled. Opening and
// closing are inside the timed loop, as they are in BM_Locate.
void BM_PartWalkReadingMemos(benchmark::State& state)
{
    const Journal& j = TheJournal();
    for (auto _ : state) {
        auto opened = xbase::Table::Open(j.base, xbase::Access::ReadOnly);
        Check(opened.status());
        xbase::Table& table = **opened;
        Check(table.SelectTag(*table.TagByName("DATE")));
        const xbase::Field date = *table.FieldByName("DATE");
        const xbase::Field entry = *table.FieldByName("ENTRY");
        long seen = 0;
        for (auto on = table.Top(); on.ok() && *on;) {
            const std::string key = table.FieldText(date);
            auto memo = table.MemoRead(entry);
            benchmark::DoNotOptimize(key.data());
            benchmark::DoNotOptimize(memo->data());
            ++seen;
            // A failed Skip and the end of the table both end the loop; the count after it tells
            // the two apart.
            auto moved = table.Skip(1);
            on = moved.ok() && *moved == xbase::SkipResult::Moved;
        }
        if (seen != kEntries)
            std::abort();
        Check(table.Close());
    }
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// Puts each stored memo through ScrambleMemo, the same call that made it in TheJournal. The bytes
// are in memory already, so no reading of the table is timed.
void BM_PartUnscramble(benchmark::State& state)
{
    const Journal& j = TheJournal();
    for (auto _ : state) {
        for (const QByteArray& memo : j.stored) {
            QByteArray bytes(memo.constData(), memo.size()); // the copy CurrentEntry makes of the engine's bytes
            bytes = ScrambleMemo(std::move(bytes));
            benchmark::DoNotOptimize(bytes.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

void BM_PartPlainText(benchmark::State& state)
{
    const Journal& j = TheJournal();
    // This count is taken before the timed loop. A counter of 36,500 means that the quick scan
    // managed every entry; anything less is the number of entries it took.
    int quick = 0;
    for (const QByteArray& rtf : j.rtf) {
        QString text;
        quick += QuickScanRtfPlainText(rtf, text) ? 1 : 0;
    }
    state.counters["quick"] = quick; // entries the quick scan reads itself
    for (auto _ : state) {
        for (const QByteArray& rtf : j.rtf) {
            const QString text = ScanRtfPlainText(rtf);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// Works on texts made beforehand, so only the matcher is timed. The number of hits is handed to
// DoNotOptimize, or the compiler could drop the whole loop.
void BM_PartMatch(benchmark::State& state)
{
    const Journal& j = TheJournal();
    const LocateMatcher matcher(OneWord());
    for (auto _ : state) {
        int hits = 0;
        for (const QString& text : j.texts)
            hits += matcher.Matches(text) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// The reader's own plain-text path, which the quick scan stands in for.
void BM_ReaderPlainText(benchmark::State& state)
{
    const Journal& j = TheJournal();
    for (auto _ : state) {
        for (const QByteArray& rtf : j.rtf) {
            const QString text = RtfToPlainText(rtf);
            benchmark::DoNotOptimize(text.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// Times a shell and a grep process from start to end, so the work shows in the real time and
// hardly in this process's CPU time. The counter is of matching lines, not entries, so it need not
// equal the hits of BM_Locate.
void BM_GrepCount(benchmark::State& state)
{
    const Journal& j = TheJournal();
    const std::string command = "grep -c -i -F " + std::string(kWord) + " '" + j.grepFile + "'";
    long lines = 0;
    for (auto _ : state) {
        FILE* grep = ::popen(command.c_str(), "r");
        // grep prints its count even when it is 0; no number at all means that the command itself
        // did not run properly.
        if (!grep || std::fscanf(grep, "%ld", &lines) != 1)
            std::abort();
        ::pclose(grep);
    }
    state.counters["lines"] = double(lines);
    state.SetBytesProcessed(state.iterations() * j.rtfBytes);
}

// --- the result list ---------------------------------------------------------------------------------------------

std::string ResultTable(int rows)
{
    const std::string path = Folder() + "/QRS}{" + std::to_string(rows) + ".dbf";
    // The folder is new for each process, so a file found here was finished by an earlier call: a
    // failure halfway would have aborted. The library may call a benchmark several times to settle
    // its iteration count, and the million rows are then written only once.
    if (!std::filesystem::exists(path)) {
        SearchResultTable table;
        Check(table.Create(QString::fromStdString(path)));
        // Starting in the year 100 leaves room for one date per row: the millionth falls in 2837,
        // still a year of four digits.
        const JournalDate first(100, 1, 1);
        for (int i = 0; i < rows; ++i)
            Check(table.Append(FormatDateKey(first + i), QStringLiteral("Dear diary, entry %1 of the search").arg(i)));
        Check(table.Close());
    }
    return path;
}

// Each turn builds a new list, shows it and moves to both ends. The size is the same for 100 rows
// and for 1,000,000, so a difference between the two times comes from the length of the table and
// not from the rows on view.
void BM_ResultList(benchmark::State& state)
{
    const QString path = QString::fromStdString(ResultTable(int(state.range(0))));
    for (auto _ : state) {
        CSearchResultList list;
        list.SetPath(path);
        list.AttachTable();
        list.resize(600, 400);
        list.show(); // sizes the rows and fills them from the first record
        list.End();
        list.PageUp();
        list.PageDown();
        list.Home();
        benchmark::DoNotOptimize(list.RowRecord(1));
    }
}

// --- the walk in date order with memos ---------------------------------------------------------------------------

std::string WalkMemo(long i)
{
    // Length and letters depend on i alone, so both stores get identical memos of 1000 to 1499
    // bytes. For i = 3 the memo has 1003 bytes and begins "dkryf".
    std::string memo(1000 + std::size_t(i % 500), ' ');
    for (std::size_t k = 0; k < memo.size(); ++k)
        memo[k] = char('a' + (k * 7 + std::size_t(i)) % 26);
    return memo;
}

// Each number from 0 to 99,999 once, shuffled with a fixed seed, so both stores are filled in the
// same order. Records then lie out of date order, and a walk by date has to jump about in the
// data.
std::vector<long> RandomOrder()
{
    std::vector<long> order(kWalkRecords);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

// Dates run from 1 January 1800, for i = 0, to October 2073, for i = 99,999. Each i has a day of
// its own, so no two records share a key.
std::string WalkKey(long i)
{
    return FormatDateKey(JournalDate(1800, 1, 1) + i).toStdString();
}

const std::string& WalkXbase()
{
    static const std::string path = [] {
        const std::string p = Folder() + "/walk";
        // The tag's filter leaves deleted records out. None are deleted here, so the walk has to
        // meet all 100,000.
        auto created =
            xbase::Table::Create(p, {{"DATE", xbase::FieldType::Date, 8, 0}, {"ENTRY", xbase::FieldType::Memo, 10, 0}},
                                 {{"DATE", "DATE", ".NOT. DELETED()"}}, xbase::Overwrite::Replace);
        Check(created.status());
        xbase::Table& t = **created;
        const xbase::Field date = *t.FieldByName("DATE");
        const xbase::Field entry = *t.FieldByName("ENTRY");
        for (long i : RandomOrder()) {
            // The record is started and blanked, both fields are filled, and only then is it
            // appended.
            Check(t.AppendStart());
            Check(t.Blank());
            Check(t.AssignText(date, WalkKey(i)));
            Check(t.MemoAssign(entry, WalkMemo(i)));
            Check(t.Append());
        }
        Check(t.Close());
        return p;
    }();
    return path;
}

// Takes the results of every kind of call: OK from open, prepare and exec, DONE or ROW from step.
// Anything else prints SQLite's message and aborts.
void CheckSql(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

const std::string& WalkSqlite()
{
    static const std::string path = [] {
        const std::string p = Folder() + "/walk.sqlite";
        sqlite3* db = nullptr;
        CheckSql(sqlite3_open(p.c_str(), &db), db);
        CheckSql(
            sqlite3_exec(db, "CREATE TABLE entries(date TEXT NOT NULL, entry BLOB); BEGIN", nullptr, nullptr, nullptr),
            db);
        sqlite3_stmt* ins = nullptr;
        CheckSql(sqlite3_prepare_v2(db, "INSERT INTO entries(date, entry) VALUES(?, ?)", -1, &ins, nullptr), db);
        for (long i : RandomOrder()) {
            const std::string key = WalkKey(i);
            const std::string memo = WalkMemo(i);
            sqlite3_bind_text(ins, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(ins, 2, memo.data(), int(memo.size()), SQLITE_TRANSIENT);
            CheckSql(sqlite3_step(ins), db);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // The index is made after the rows are in, so it is built in one go and not updated for
        // 100,000 inserts in random order. It holds only the date; the memo of each row still has
        // to be fetched from the table.
        CheckSql(sqlite3_exec(db, "COMMIT; CREATE INDEX entries_date ON entries(date)", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

// The table is opened once, outside the loop, so only the walk is timed, unlike in
// BM_PartWalkReadingMemos. Its SQLite counterpart keeps its connection and prepared query open in
// the same way.
void BM_XbaseWalkDateAndMemo(benchmark::State& state)
{
    auto opened = xbase::Table::Open(WalkXbase(), xbase::Access::ReadOnly);
    Check(opened.status());
    xbase::Table& table = **opened;
    Check(table.SelectTag(*table.TagByName("DATE")));
    const xbase::Field date = *table.FieldByName("DATE");
    const xbase::Field entry = *table.FieldByName("ENTRY");
    for (auto _ : state) {
        long seen = 0;
        for (auto on = table.Top(); on.ok() && *on;) {
            const std::string key = table.FieldText(date);
            auto memo = table.MemoRead(entry);
            benchmark::DoNotOptimize(key.data());
            benchmark::DoNotOptimize(memo->data());
            ++seen;
            auto moved = table.Skip(1);
            on = moved.ok() && *moved == xbase::SkipResult::Moved;
        }
        // A walk cut short by an error ends the loop just as the last record does, so the count
        // has to be checked.
        if (seen != kWalkRecords)
            std::abort();
    }
    state.SetItemsProcessed(state.iterations() * kWalkRecords);
}

void BM_SqliteWalkDateAndMemo(benchmark::State& state)
{
    sqlite3* db = nullptr;
    CheckSql(sqlite3_open_v2(WalkSqlite().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    sqlite3_stmt* q = nullptr;
    CheckSql(sqlite3_prepare_v2(db, "SELECT date, entry FROM entries ORDER BY date", -1, &q, nullptr), db);
    for (auto _ : state) {
        long seen = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            // SQLite's pointers hold only until the next step, so the values are copied out. That
            // also gives this walk strings of its own to fill.
            const std::string key(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)),
                                  std::size_t(sqlite3_column_bytes(q, 0)));
            const std::string memo(static_cast<const char*>(sqlite3_column_blob(q, 1)),
                                   std::size_t(sqlite3_column_bytes(q, 1)));
            benchmark::DoNotOptimize(key.data());
            benchmark::DoNotOptimize(memo.data());
            ++seen;
        }
        // Rewinds the query, so the next turn starts again from the earliest date.
        sqlite3_reset(q);
        if (seen != kWalkRecords)
            std::abort();
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kWalkRecords);
}

} // namespace

// Real time is used because the CPU time of the main thread would miss what the workers do.
// LocateWorkers is called while the benchmarks are registered, before main and before there is a
// QApplication. Where it returns 1 or 4, that count is run twice.
BENCHMARK(BM_Locate)->Arg(1)->Arg(4)->Arg(LocateWorkers())->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PartWalkReadingMemos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartUnscramble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultList)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_XbaseWalkDateAndMemo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteWalkDateAndMemo)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Has to come before the QApplication, which picks its platform as it is built. A value
    // already set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Qt and the benchmark library have each taken out the arguments they know by now, so whatever
    // is left is a mistake; the program stops before any data is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
