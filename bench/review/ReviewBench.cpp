// quillora-cli stats over a journal of 36,500 entries (a hundred years of about 1.5 KB each, filled as the Locate
// benchmark fills its journal) beside quillora-cli locate for one word over the same journal. Each iteration starts
// the program and waits for it; the figure to read is the ratio of the two times. Beside them, inside this process,
// the read of the figures beside Locate's scan for the word on the same workers.
//
//   build/default/bench/review/review_bench --benchmark_enable_random_interleaving=true --benchmark_repetitions=6
//
// On a busy machine the runs in turns are what compare (random interleaving here, or interleaved.py beside it): the
// figures' read does more on the same workers, so a machine short of cores slows it more.

#include "dates/DateText.h"
#include "locate/LocateSearch.h"
#include "review/JournalFigures.h"
#include "store/EntriesTable.h"
#include "support/BenchEntries.h"
#include "support/RunQuietly.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kEntries = 36500;
const char* const kWord = "zeppelin";

struct Journal
{
    Journal()
    {
        path = dir.filePath(QStringLiteral("century.qlb")).toStdString();
        if (RunQuietly({QUILLORA_CLI, "create", path, "--name", "Century"}) != 0)
            return;
        auto table = EntriesTable::Open(dir.filePath(QStringLiteral("century")));
        if (!table.ok())
            return;
        std::mt19937 random(1925);
        const JournalDate first(1925, 1, 1);
        for (int i = 0; i < kEntries; ++i)
            if (!(*table)->WriteEntry(FormatDateKey(first + i), RandomDayEntryRtf(random, kWord)).ok())
                return;
        ok = (*table)->Close().ok();
        // REVIEW_BENCH_KEEP=1 keeps the journal for a closer look (its path goes to standard error).
        if (qEnvironmentVariableIsSet("REVIEW_BENCH_KEEP")) {
            dir.setAutoRemove(false);
            std::fprintf(stderr, "journal: %s\n", path.c_str());
        }
    }
    QTemporaryDir dir;
    std::string path;
    bool ok = false;
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

void Run(benchmark::State& state, const std::vector<std::string>& args, int expected)
{
    if (!TheJournal().ok) {
        state.SkipWithError("no journal");
        return;
    }
    for (auto _ : state) {
        if (RunQuietly(args) != expected) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}

void BM_CliStats(benchmark::State& state)
{
    Run(state, {QUILLORA_CLI, "stats", TheJournal().path, "--today", "2024-12-31"}, 0);
}

void BM_CliStatsJson(benchmark::State& state)
{
    Run(state, {QUILLORA_CLI, "stats", TheJournal().path, "--json", "--today", "2024-12-31"}, 0);
}

// The baseline: Locate for one word, found in about one entry of two hundred.
void BM_CliLocateOneWord(benchmark::State& state)
{
    Run(state, {QUILLORA_CLI, "locate", TheJournal().path, "--all", kWord}, 0);
}

void BM_ReadReviewDays(benchmark::State& state)
{
    if (!TheJournal().ok) {
        state.SkipWithError("no journal");
        return;
    }
    for (auto _ : state) {
        auto table = EntriesTable::Open(TheJournal().dir.filePath(QStringLiteral("century")), xbase::Access::ReadOnly);
        const ReviewScan scan = ReadReviewDays(**table);
        if (scan.days.size() != std::size_t(kEntries))
            state.SkipWithError("entries missing");
        (void)(*table)->Close();
    }
}

void BM_ScanOneWordOnWorkers(benchmark::State& state)
{
    if (!TheJournal().ok) {
        state.SkipWithError("no journal");
        return;
    }
    LocateCriteria criteria;
    criteria.allWords = QString::fromLatin1(kWord);
    const LocateMatcher matcher(criteria);
    for (auto _ : state) {
        auto table = EntriesTable::Open(TheJournal().dir.filePath(QStringLiteral("century")), xbase::Access::ReadOnly);
        const LocateScanCounts counts = ScanEntries(
            **table, matcher, {}, {}, [](const QString&, const QString&) { return true; }, LocateWorkers());
        if (counts.searched != kEntries)
            state.SkipWithError("entries missing");
        (void)(*table)->Close();
    }
}

BENCHMARK(BM_CliLocateOneWord)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CliStats)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_CliStatsJson)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ScanOneWordOnWorkers)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ReadReviewDays)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // The entries are written with QTextDocument, which needs the GUI application.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
