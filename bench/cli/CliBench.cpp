// quillora-cli info on a journal without a password, beside a QCoreApplication program that prints one line
// and loads the same Qt libraries, and one that loads QtCore alone. Each iteration starts the program and
// waits for it. And the save of a new day by quillora-cli write as it runs (synced to the disk) beside the same
// save under eatmydata, which makes every fsync a no-op: the cost of durability.
#include "support/RunQuietly.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct Journal
{
    Journal()
    {
        path = dir.filePath(QStringLiteral("diary.qlb")).toStdString();
        // The write needs the journal that create makes; && skips it if create fails.
        ok = RunQuietly({QUILLORA_CLI, "create", path, "--name", "Family"}) == 0 &&
             RunQuietly({QUILLORA_CLI, "write", path, "20240105", "--text", "/dev/null"}) == 0;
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

void Run(benchmark::State& state, const std::vector<std::string>& args)
{
    for (auto _ : state) {
        if (RunQuietly(args) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}

void BM_CliInfo(benchmark::State& state)
{
    // This first call builds the journal before the timed loop, keeping its two launches out of
    // the measurement.
    if (!TheJournal().ok) {
        state.SkipWithError("no journal");
        return;
    }
    Run(state, {QUILLORA_CLI, "info", TheJournal().path});
}

void BM_CliVersion(benchmark::State& state)
{
    Run(state, {QUILLORA_CLI, "--version"});
}

void BM_LineSameQtLibraries(benchmark::State& state)
{
    Run(state, {LINE_SAME_LIBS});
}

void BM_LineQtCoreAlone(benchmark::State& state)
{
    Run(state, {LINE_CORE});
}

// Writes one new day per iteration into a journal of its own, in a folder on the disk of the build (not a
// memory file system, where a sync costs nothing).
void WriteNewDays(benchmark::State& state, bool synced)
{
    const QString eatmydata = QStandardPaths::findExecutable(QStringLiteral("eatmydata"));
    if (!synced && eatmydata.isEmpty()) {
        state.SkipWithError("eatmydata is needed for the unsynced side");
        return;
    }
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/cli-bench-XXXXXX"));
    const std::string journal = dir.filePath(QStringLiteral("diary.qlb")).toStdString();
    const std::string text = dir.filePath(QStringLiteral("entry.txt")).toStdString();
    QFile entry(QString::fromStdString(text));
    if (RunQuietly({QUILLORA_CLI, "create", journal, "--name", "Family"}) != 0 || !entry.open(QIODevice::WriteOnly) ||
        entry.write(QByteArray(2000, 'a')) != 2000) {
        state.SkipWithError("no journal");
        return;
    }
    entry.close();
    std::vector<std::string> prefix;
    if (!synced)
        prefix.push_back(eatmydata.toStdString());
    int day = 0;
    for (auto _ : state) {
        std::vector<std::string> args = prefix;
        const std::string key =
            "2024" + std::to_string(100 + 1 + day / 28 % 12).substr(1) + std::to_string(100 + 1 + day % 28).substr(1);
        ++day;
        for (const std::string& a : {std::string(QUILLORA_CLI), std::string("write"), journal, key, text})
            args.push_back(a);
        if (RunQuietly(args) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
    }
}

void BM_CliWriteNewDaySynced(benchmark::State& state)
{
    WriteNewDays(state, true);
}

void BM_CliWriteNewDayUnsynced(benchmark::State& state)
{
    WriteNewDays(state, false);
}

BENCHMARK(BM_CliWriteNewDaySynced)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_CliWriteNewDayUnsynced)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LineSameQtLibraries)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LineQtCoreAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
