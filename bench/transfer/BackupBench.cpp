// Backup and restore against Info-ZIP on the same files in the same run:
//   - a journal of 36,500 entries (a century of days) of about 1.5 KB of RTF each;
//   - BM_Backup: the archive written with deflate level 6, read back and checked member by member, renamed into
//     place; baseline BM_InfoZip: "zip -q -6 -r" of the same files;
//   - BM_Restore: the archive checked and its members written and renamed into an empty folder; baseline
//     BM_InfoUnzip: "unzip -q" of the same archive into an empty folder.
// Wall-clock time (the baselines run as child processes). Target: each ratio within 1.5.

#include "store/CJournalStore.h"
#include "store/JournalLock.h"
#include "support/ScriptedPrompts.h"
#include "transfer/BackupArchive.h"
#include "transfer/RestoreArchive.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

// One journal is generated on disk, then packed and unpacked by both sides. main builds it through
// TheJournal before the benchmarks run, and they share it, each writing under its own output name
// in the same temporary folder. The in-process side calls WriteBackup, InspectBackup and
// RestoreMembers directly; the baselines go through Run, which starts a program with this
// process's environment and waits for its exit code.
extern char** environ;

namespace {

constexpr int kEntries = 36500;
constexpr int kEntryBytes = 1500;

// The constructor does all the work: it creates, fills and closes the journal, lists its files and
// writes the archive that both restore benchmarks read. Any failure aborts, since no benchmark can
// run without it. The temporary folder goes with the object.
struct Journal
{
    QTemporaryDir dir;
    QString base;
    QStringList files;
    QString archive;
    Journal()
    {
        QDir(dir.path()).mkpath("j");
        base = dir.filePath("j/Diary");
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        if (!store.CreateJournal(base + ".QLB") || !store.OpenEntriesTable())
            std::abort();
        static const char* words[] = {"morning", "walked", "the",  "river", "quiet",   "letter",
                                      "from",    "Anna",   "and",  "rain",  "garden",  "work",
                                      "late",    "supper", "read", "a",     "chapter", "slept"};
        // A fixed seed, so that each run packs the same text and compression figures compare
        // between runs.
        QRandomGenerator random(7);
        for (int i = 0; i < kEntries; ++i) {
            QByteArray text = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\f0\\fs24 ";
            // Stops at the first length of 1500 or more, then the closing brace is added, so an
            // entry has at least 1501 bytes. From 1499, the longest word and separator (7 + 6) and
            // the brace give at most 1513.
            while (text.size() < kEntryBytes) {
                text += words[random.bounded(int(std::size(words)))];
                text += random.bounded(9) == 0 ? ".\\par " : " ";
            }
            text += "}";
            if (!store.Entries()->WriteEntry(QDate(1925, 1, 1).addDays(i).toString("yyyyMMdd"), text).ok())
                std::abort();
        }
        // Closed before its files are listed and archived, so the backup does not read a table
        // that is still open for writing.
        if (!store.CloseEntriesTable())
            std::abort();
        files = JournalFilesForBackup(base);
        archive = dir.filePath("Diary.zip");
        BackupRequest request;
        request.basePath = base;
        request.archivePath = archive;
        if (WriteBackup(request).code != BackupOutcome::Code::Completed)
            std::abort();
    }
};

Journal& TheJournal()
{
    static Journal journal;
    return journal;
}

// Gives -1 when the program could not be started or was ended by a signal. Output is not
// redirected, so the callers pass -q to keep it out of the results.
int Run(const QStringList& args)
{
    std::vector<QByteArray> bytes;
    std::vector<char*> argv;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    // argv only borrows these buffers, so bytes must stay alive and unchanged until the spawn has
    // returned.
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Backup(benchmark::State& state)
{
    Journal& j = TheJournal();
    const QString out = j.dir.filePath("ours.zip");
    for (auto _ : state) {
        QFile::remove(out);
        BackupRequest request;
        request.basePath = j.base;
        request.archivePath = out;
        if (WriteBackup(request).code != BackupOutcome::Code::Completed)
            state.SkipWithError("backup failed");
    }
    state.counters["archive_bytes"] = static_cast<double>(QFileInfo(out).size());
}

void BM_InfoZip(benchmark::State& state)
{
    Journal& j = TheJournal();
    const QString out = j.dir.filePath("infozip.zip");
    QStringList args{"zip", "-q", "-6", "-r", out};
    args += j.files;
    for (auto _ : state) {
        // zip updates an archive that already exists, so one left by the previous iteration would
        // change the work measured. The removal is timed here as in BM_Backup.
        QFile::remove(out);
        if (Run(args) != 0)
            state.SkipWithError("zip failed");
    }
    state.counters["archive_bytes"] = static_cast<double>(QFileInfo(out).size());
}

void BM_Restore(benchmark::State& state)
{
    Journal& j = TheJournal();
    const QString folder = j.dir.filePath("restored");
    for (auto _ : state) {
        state.PauseTiming();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        state.ResumeTiming();
        const BackupSource source = InspectBackup(j.archive, {});
        JournalLock lock;
        // The status is tested first, so RestoreMembers runs only on a source that passed
        // inspection. Both steps are timed.
        if (source.status != BackupSource::Status::Ok ||
            RestoreMembers(source, folder, lock).code != RestoreOutcome::Code::Restored)
            state.SkipWithError("restore failed");
    }
}

void BM_InfoUnzip(benchmark::State& state)
{
    Journal& j = TheJournal();
    const QString folder = j.dir.filePath("unzipped");
    for (auto _ : state) {
        // unzip asks before it overwrites a file, so leftovers would stall the run at a prompt.
        // Emptying the folder stays outside the timing, as in BM_Restore.
        state.PauseTiming();
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        state.ResumeTiming();
        if (Run({"unzip", "-q", j.archive, "-d", folder}) != 0)
            state.SkipWithError("unzip failed");
    }
}

// Real time is needed because the default CPU time covers this process alone: a baseline that
// merely waits for its child would seem to cost almost nothing.
BENCHMARK(BM_Backup)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InfoZip)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Restore)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InfoUnzip)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built up front, so a failure ends the program before any benchmark starts.
    TheJournal();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
