// quillora-cli info on a journal without a password, beside a QCoreApplication program that prints one line
// and loads the same Qt libraries, and one that loads QtCore alone. Each iteration starts the program and
// waits for it.
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Times whole process launches: each benchmark hands a command line to Run, which starts the
// program through RunQuietly and waits for it once per iteration. Only the info benchmark needs a
// journal, which TheJournal makes on first use and keeps until exit.
extern char** environ;

namespace {

// Gives the child's exit code, or -1 when it cannot be started or is ended by a signal, so 0 alone
// means success.
int RunQuietly(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which must outlive the spawn call.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
    pid_t pid = 0;
    // Unlike posix_spawnp, this does not search PATH, so args[0] must be a usable path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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

// Real time is used because the child's work does not count as this process's CPU time.
BENCHMARK(BM_CliInfo)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LineSameQtLibraries)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_LineQtCoreAlone)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
