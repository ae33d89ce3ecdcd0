// Saving and loading one 20 KB entry in journals of a year and of a hundred years of days, side by side with
// writing and reading the same RTF bytes to a plain file, and with the RTF codec alone (writing the entry's RTF
// and reading it back into the same document), and with the store alone (the same bytes saved and loaded through
// the entries table).
// Run with QT_QPA_PLATFORM=offscreen.
//
// With --count-calls=doc|raw|floor [--days=N] [--rounds=R] it runs no benchmark: it makes the journal of N days (or
// the plain file), then does R save+load round trips (or raw file round trips) between two marker calls that
// bench/doc/syscalls.py finds in a trace of strace -f, to count the system calls of one round trip; two more mark
// the start of each round trip and the end of its save (or write). "floor" is the least any table of three files
// opened for each operation must call, with nothing kept between operations: see FloorRoundTrip.

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "support/BenchEntries.h"
#include "support/SilentPrompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

struct Journal
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
};

// One journal per size, made once: `days` entries of about 1 KB, one a day from 1 January 1950.
Journal& JournalOf(int days)
{
    static std::map<int, std::unique_ptr<Journal>> journals;
    auto& slot = journals[days];
    if (slot)
        return *slot;
    slot = std::make_unique<Journal>();
    Journal& j = *slot;
    const QString path = j.dir.filePath(QStringLiteral("bench.qlb"));
    {
        CJournalStore store(j.prompts);
        if (!store.CreateJournal(path))
            std::abort();
        auto table = EntriesTable::Open(store.BasePath());
        if (!table.ok())
            std::abort();
        const QByteArray filler = QByteArray("{\\rtf1\\ansi ") + QByteArray(1000, 'a') + "}";
        JournalDate day(1950, 1, 1);
        for (int i = 0; i < days; ++i, day += 1)
            if (!(*table)->WriteEntry(FormatDateKey(day), filler).ok())
                std::abort();
        if (!(*table)->Close().ok())
            std::abort();
    }
    j.doc = std::make_unique<CJournalDoc>(j.prompts);
    if (!j.doc->OnOpenDocument(path, j.prompts))
        std::abort();
    if (!j.doc->GoToDay(JournalDate(1950, 1, 1) + days / 2, j.prompts))
        std::abort();
    FillTwentyKilobyteEntry(*j.doc->Editor());
    return j;
}

// A call that does nothing but shows in a trace with its argument.
void Mark(const char* what)
{
    (void)::access(what, F_OK);
}

constexpr const char* kRoundMark = "/nonexistent/doc_bench-counted-round";
constexpr const char* kHalfwayMark = "/nonexistent/doc_bench-counted-halfway";

// halfway: a mark between the save and the load, for --count-calls.
bool SaveAndLoad(Journal& j, const char* halfway = nullptr)
{
    j.doc->Editor()->setModified(true);
    if (!j.doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr))
        return false;
    if (halfway)
        Mark(halfway);
    return j.doc->LoadEntry(CJournalDoc::TableUse::OpenHere);
}

void BM_SaveAndLoadEntry(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        if (!SaveAndLoad(j))
            state.SkipWithError("save or load failed");
    }
}
BENCHMARK(BM_SaveAndLoadEntry)->Arg(365)->Arg(36500)->Unit(benchmark::kMicrosecond);

// The codec's part of a round trip: the entry's RTF written in memo pieces and read back into the same document,
// as SaveEntry and LoadEntry do, without the table.
void BM_CodecRoundTrip(benchmark::State& state)
{
    Journal& j = JournalOf(365);
    QTextDocument& doc = *j.doc->Editor();
    QByteArray rtf, piece;
    for (auto _ : state) {
        RtfWriter writer(doc);
        rtf.clear();
        while (writer.NextPiece(piece, EntriesTable::kPieceSize))
            rtf += piece;
        RtfReader reader(doc);
        for (qsizetype at = 0; at < rtf.size(); at += EntriesTable::kPieceSize)
            (void)reader.Feed(QByteArrayView(rtf).sliced(at, std::min(EntriesTable::kPieceSize, rtf.size() - at)));
        if (!reader.Finish())
            state.SkipWithError("read failed");
    }
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_CodecRoundTrip)->Unit(benchmark::kMicrosecond);

// The store's part alone: the same RTF bytes saved and loaded through the entries table as SaveEntry and
// LoadEntry do (the table opened and closed for each), without the codec and the document.
void BM_StoreRoundTrip(benchmark::State& state)
{
    const int days = static_cast<int>(state.range(0));
    Journal& j = JournalOf(days);
    CJournalStore& store = j.doc->Store();
    const QByteArray rtf = WriteRtf(*j.doc->Editor());
    const QString key = FormatDateKey(JournalDate(1950, 1, 1) + days / 2);
    qsizetype read = 0;
    for (auto _ : state) {
        bool ok = store.OpenEntriesTable() && store.Entries()->BeginEntry(key).ok();
        for (qsizetype at = 0; ok && at < rtf.size(); at += EntriesTable::kPieceSize)
            ok = store.Entries()
                     ->AppendEntryPiece(
                         QByteArrayView(rtf).sliced(at, std::min(EntriesTable::kPieceSize, rtf.size() - at)))
                     .ok();
        ok = ok && store.Entries()->FinishEntry().ok();
        ok = store.CloseEntriesTable() && ok;
        read = 0;
        ok = ok && store.OpenEntriesTable() &&
             store.Entries()->ReadEntry(key, [&](QByteArrayView piece) { return read += piece.size(), true; }).ok();
        ok = store.CloseEntriesTable() && ok;
        if (!ok || read != rtf.size())
            state.SkipWithError("save or load failed");
    }
}
BENCHMARK(BM_StoreRoundTrip)->Arg(365)->Arg(36500)->Unit(benchmark::kMicrosecond);

bool RawRoundTrip(const QString& path, const QByteArray& rtf, const char* halfway = nullptr)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(rtf) != rtf.size())
        return false;
    out.close();
    if (halfway)
        Mark(halfway);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return in.readAll().size() == rtf.size();
}

// The same RTF bytes written to a plain file and read back.
void BM_RawFileRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    QTextDocument doc;
    FillTwentyKilobyteEntry(doc);
    const QByteArray rtf = WriteRtf(doc);
    const QString path = dir.filePath(QStringLiteral("entry.rtf"));
    for (auto _ : state) {
        if (!RawRoundTrip(path, rtf))
            state.SkipWithError("write or read failed");
    }
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_RawFileRoundTrip)->Unit(benchmark::kMicrosecond);

// The least a save and a load must call when the table's three files are opened for each operation and nothing is
// kept between operations: each operation opens the table, memo and index files, locks the table, reads the three
// headers (record count, the memo file's next block, the index's root), goes down the index (a branch and a leaf
// below the root for a hundred years of days) and reads the day's record; a save then writes the memo, the memo
// file's next block, makes the memo durable before the record points to it and writes the record; a load reads the
// memo; both close the three files. No size check, no crash repair, no date: what is left out here is what the
// store adds for safety.
bool FloorRoundTrip(const QString& folder, const QByteArray& rtf, const char* halfway = nullptr)
{
    char page[512];
    const auto operation = [&](bool save) {
        int fds[3];
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = QFile::encodeName(folder + QStringLiteral("/floor.%1").arg(i));
            fds[i] = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fds[i] < 0)
                return false;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        bool ok = ::fcntl(fds[0], F_OFD_SETLK, &lock) == 0;
        for (int i = 0; i < 3; ++i)
            ok = ::pread(fds[i], page, sizeof page, 0) >= 0 && ok;
        ok = ::pread(fds[2], page, sizeof page, 512) >= 0 && ::pread(fds[2], page, sizeof page, 1024) >= 0 && ok;
        ok = ::pread(fds[0], page, 32, 512) >= 0 && ok;
        if (save) {
            ok = ::pwrite(fds[1], rtf.constData(), std::size_t(rtf.size()), 512) == rtf.size() && ok;
            ok = ::pwrite(fds[1], page, 8, 0) == 8 && ::fsync(fds[1]) == 0 && ok;
            ok = ::pwrite(fds[0], page, 32, 512) == 32 && ok;
        } else {
            QByteArray memo(rtf.size(), '\0');
            ok = ::pread(fds[1], memo.data(), std::size_t(memo.size()), 512) == memo.size() && ok;
        }
        for (int fd : fds)
            ok = ::close(fd) == 0 && ok;
        return ok;
    };
    if (!operation(true))
        return false;
    if (halfway)
        Mark(halfway);
    return operation(false);
}

// The --count-calls mode; false when an argument is not understood.
bool CountCalls(int argc, char** argv, int& exitCode)
{
    std::string kind;
    int days = 36500, rounds = 100;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strncmp(a, "--count-calls=", 14) == 0)
            kind = a + 14;
        else if (std::strncmp(a, "--days=", 7) == 0)
            days = std::atoi(a + 7);
        else if (std::strncmp(a, "--rounds=", 9) == 0)
            rounds = std::atoi(a + 9);
    }
    if (kind.empty())
        return false;
    exitCode = 0;
    if (kind == "doc") {
        Journal& j = JournalOf(days);
        if (!SaveAndLoad(j)) // uncounted: the first round trip after opening learns the entry's size
            exitCode = 1;
        Mark("/nonexistent/doc_bench-counted-begin");
        for (int i = 0; i < rounds && exitCode == 0; ++i) {
            Mark(kRoundMark);
            if (!SaveAndLoad(j, kHalfwayMark))
                exitCode = 1;
        }
        Mark("/nonexistent/doc_bench-counted-end");
    } else if (kind == "raw") {
        QTemporaryDir dir;
        QTextDocument doc;
        FillTwentyKilobyteEntry(doc);
        const QByteArray rtf = WriteRtf(doc);
        const QString path = dir.filePath(QStringLiteral("entry.rtf"));
        if (!RawRoundTrip(path, rtf))
            exitCode = 1;
        Mark("/nonexistent/doc_bench-counted-begin");
        for (int i = 0; i < rounds && exitCode == 0; ++i) {
            Mark(kRoundMark);
            if (!RawRoundTrip(path, rtf, kHalfwayMark))
                exitCode = 1;
        }
        Mark("/nonexistent/doc_bench-counted-end");
    } else if (kind == "floor") {
        QTemporaryDir dir;
        QTextDocument doc;
        FillTwentyKilobyteEntry(doc);
        const QByteArray rtf = WriteRtf(doc);
        if (!FloorRoundTrip(dir.path(), rtf))
            exitCode = 1;
        Mark("/nonexistent/doc_bench-counted-begin");
        for (int i = 0; i < rounds && exitCode == 0; ++i) {
            Mark(kRoundMark);
            if (!FloorRoundTrip(dir.path(), rtf, kHalfwayMark))
                exitCode = 1;
        }
        Mark("/nonexistent/doc_bench-counted-end");
    } else {
        std::fprintf(stderr, "--count-calls takes doc, raw or floor\n");
        exitCode = 2;
    }
    if (exitCode == 1)
        std::fprintf(stderr, "a round trip failed\n");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (int exitCode = 0; CountCalls(argc, argv, exitCode))
        return exitCode;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
