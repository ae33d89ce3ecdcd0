// The calendar's marks for one month: the entries table opened, the 42 days of the grid sought, the table closed,
// in a journal of 36,500 entries; beside it SQLite answering the same 42 look-ups (open, 42 indexed queries,
// close). The ratio of the two is printed at the end.

#include "base/CUserPrompts.h"
#include "dates/CCalendarWnd.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/SilentPrompts.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

// Makes one journal and an SQLite copy of the same dates and memos, both in the single Fixture
// that Shared builds on its first call, outside the timed loops. Both benchmarks take their months
// from GridDays in the same sequence from step 0, so each side is asked about the same days. If a
// checked step of the set-up fails, the fixture's ok stays false and both report an error in place
// of a time. RatioReporter collects the two real times as runs are reported and divides them once
// all are done.
constexpr int kEntries = 36500;
const JournalDate kFirstDay(1950, 1, 1);

// Every other day of 200 years has an entry, so a month's grid meets both kinds.
JournalDate EntryDay(int n)
{
    // n = 0 gives 1 January 1950; the last entry, n = 36,499, falls 72,998 days later, on 11
    // November 2149.
    return kFirstDay.AddDays(2LL * n);
}

// Members are destroyed in reverse order, so the document goes before the prompts it was given and
// before the folder that holds its files. Only the constructor's last line sets ok; each early
// return leaves it false.
struct Fixture
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
    QString sqlitePath;
    bool ok = false;

    Fixture()
    {
        doc = std::make_unique<CJournalDoc>(prompts);
        if (!doc->OnNewDocument({dir.filePath("bench.qlb"), "Bench", QString()}, prompts))
            return;
        auto table = EntriesTable::Open(dir.filePath("bench"));
        if (!table.ok())
            return;
        const QByteArray memo = "{\\rtf1\\ansi Today was a day like any other.\\par}";
        for (int n = 0; n < kEntries; ++n)
            if (!(*table)->WriteEntry(FormatDateKey(EntryDay(n)), memo).ok())
                return;
        if (!(*table)->Close().ok())
            return;

        sqlitePath = dir.filePath("bench.sqlite");
        sqlite3* db = nullptr;
        if (sqlite3_open(sqlitePath.toUtf8().constData(), &db) != SQLITE_OK)
            return;
        // BEGIN leaves a transaction open across all the inserts, so SQLite commits once, at the
        // COMMIT below, and not after each row.
        sqlite3_exec(db,
                     "CREATE TABLE entries(date TEXT NOT NULL, entry BLOB); CREATE INDEX date ON entries(date);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO entries VALUES(?, ?)", -1, &insert, nullptr);
        for (int n = 0; n < kEntries; ++n) {
            const QByteArray key = FormatDateKey(EntryDay(n)).toLatin1();
            // The key lives for one turn of the loop, so SQLite is told to copy it; the memo
            // outlives the statement and is bound without a copy.
            sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(insert, 2, memo.constData(), int(memo.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ok = true;
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

// The 42 days of the grid of the month `step` months after January 1950, across the filled years.
CalendarDays GridDays(int step)
{
    // The remainder keeps the month within the 200 filled years: step 7 gives August 1950, step
    // 2399 December 2149, and step 2400 is January 1950 again.
    const int month = step % 2400;
    const JournalDate first(1950 + month / 12, month % 12 + 1, 1);
    int back = first.DayOfWeek() - 1;
    // The grid begins `back` days before the first of the month. A first on weekday 1 would give
    // 0; the 7 puts a whole week of the previous month ahead of it, so cell 0 is never in the
    // month itself. On weekday 4, back is 3 and the first sits in cell 3.
    if (back == 0)
        back = 7;
    CalendarDays days;
    for (int i = 0; i < kCalendarCells; ++i)
        days[size_t(i)] = first.AddDays(i - back);
    return days;
}

void BM_CalendarMarks(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (!fixture.ok) {
        state.SkipWithError("journal could not be made");
        return;
    }
    const CalendarMarksSource marksOf = fixture.doc->EntryMarksCallback();
    int step = 0;
    long long marked = 0;
    for (auto _ : state) {
        // 7 and 2400 share no factor, so all 2400 months come up before one repeats, and
        // neighbouring turns ask for grids that do not overlap.
        const CalendarMarks marks = marksOf(GridDays(step++ * 7));
        for (bool m : marks)
            marked += m;
    }
    benchmark::DoNotOptimize(marked);
    // 42 days in a row within the filled years hold 21 entries, so a total of zero means the
    // look-ups found nothing and the time says nothing.
    if (marked == 0)
        state.SkipWithError("no day was marked");
}

void BM_SqliteMarks(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (!fixture.ok) {
        state.SkipWithError("journal could not be made");
        return;
    }
    int step = 0;
    long long marked = 0;
    const QByteArray path = fixture.sqlitePath.toUtf8();
    for (auto _ : state) {
        const CalendarDays days = GridDays(step++ * 7);
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* query = nullptr;
        // Prepared once a turn and reset between days, so the 42 look-ups share one parse of the
        // query.
        sqlite3_prepare_v2(db, "SELECT 1 FROM entries WHERE date = ?", -1, &query, nullptr);
        for (const JournalDate& day : days) {
            const QByteArray key = FormatDateKey(day).toLatin1();
            sqlite3_bind_text(query, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
            marked += sqlite3_step(query) == SQLITE_ROW;
            sqlite3_reset(query);
        }
        sqlite3_finalize(query);
        sqlite3_close(db);
    }
    benchmark::DoNotOptimize(marked);
}

BENCHMARK(BM_CalendarMarks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteMarks)->Unit(benchmark::kMicrosecond);

// Prints the runs as usual and, at the end, the journal's time over SQLite's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // Failed and empty runs are kept out of the ratio. A later run under the same name
        // replaces the earlier time.
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto marks = m_times.find("BM_CalendarMarks");
        const auto sqlite = m_times.find("BM_SqliteMarks");
        // No ratio is printed when a filter leaves out one of the two. Both are registered in
        // microseconds, so the unit cancels: 50 over 100 prints 0.500.
        if (marks != m_times.end() && sqlite != m_times.end() && sqlite->second > 0)
            std::printf("ratio calendar marks / SQLite: %.3f (target <= 1.0)\n", marks->second / sqlite->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Qt reads the variable while the application object is built, so it must be set before that;
    // a platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
