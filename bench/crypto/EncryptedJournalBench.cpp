// An encrypted journal against the same journal unencrypted, in the same run: saving and loading one 20 KB entry
// through the document (in journals of a year and of a hundred years), Locate for one word over a hundred years of
// entries (36,500 of about 1.5 KB, on one thread and with the workers Locate uses), and opening the journal with its
// password, where the encrypted journal pays its one key derivation (the written cost: Argon2id, opslimit 3,
// 256 MiB) and the unencrypted one checks its password hash. The ratios are printed after the table.
//
//   QT_QPA_PLATFORM=offscreen build/default/bench/crypto/encrypted_journal_bench
//       --benchmark_enable_random_interleaving=true

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "locate/LocateSearch.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/JournalKey.h"
#include "support/BenchEntries.h"
#include "support/SilentPrompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

const QString kPassword = QStringLiteral("correct horse battery");
constexpr int kSaveLoadDays = 365;
constexpr int kLocateDays = 36500;
const char* const kWord = "zeppelin"; // in about one entry of two hundred

// Answers the password prompt; silent otherwise.
class PasswordPrompts : public SilentPrompts
{
public:
    std::optional<QString> PromptPassword(const QString&) override { return kPassword; }
};

void Fail(const char* what)
{
    std::fprintf(stderr, "encrypted_journal_bench: %s\n", what);
    std::abort();
}

// Two copies of one journal with a password, one of them then encrypted (at the written key cost).
struct JournalPair
{
    QTemporaryDir dir;
    QString plain; // header paths
    QString encrypted;
    long long withWord = 0; // entries that hold kWord
};

enum class Kind
{
    Plain = 0,
    Encrypted = 1,
};

const char* KindName(Kind kind)
{
    return kind == Kind::Encrypted ? "encrypted" : "plain";
}

void MakeJournal(const QString& path, int days, const std::function<QByteArray(int)>& entry)
{
    PasswordPrompts prompts;
    CJournalStore store(prompts);
    if (!store.CreateJournal(path) || !store.SetPassword(kPassword) || !store.WriteHeader() ||
        !store.OpenEntriesTable())
        Fail("cannot create the journal");
    const JournalDate first(1925, 1, 1);
    for (int i = 0; i < days; ++i)
        if (!store.Entries()->WriteEntry(FormatDateKey(first + i), entry(i)).ok())
            Fail("cannot write an entry");
    if (!store.CloseEntriesTable())
        Fail("cannot close the table");
}

void CopyJournal(const QString& fromBase, const QString& toBase)
{
    for (const char* ext : {".QLB", ".DBF", ".FPT", ".CDX"})
        if (!QFile::copy(fromBase + QString::fromLatin1(ext), toBase + QString::fromLatin1(ext)))
            Fail("cannot copy the journal");
}

void Encrypt(const QString& path)
{
    PasswordPrompts prompts;
    CJournalStore store(prompts);
    if (store.OpenJournal(path) != CJournalStore::OpenResult::Opened || !store.TakeJournal() ||
        !store.SwitchEncryption(true, kPassword))
        Fail("cannot encrypt the journal");
    store.ReleaseJournal();
}

// What the benchmarks made once and share, released before the application object goes.
std::map<int, std::unique_ptr<JournalPair>> g_journals;

const JournalPair& Journals(int days)
{
    auto& slot = g_journals[days];
    if (slot)
        return *slot;
    slot = std::make_unique<JournalPair>();
    JournalPair& j = *slot;
    j.plain = j.dir.filePath(QStringLiteral("plain.qlb"));
    j.encrypted = j.dir.filePath(QStringLiteral("encrypted.qlb"));
    std::mt19937 random(1925);
    const QByteArray filler = QByteArray("{\\rtf1\\ansi ") + QByteArray(1000, 'a') + "}";
    MakeJournal(j.plain, days, [&](int) {
        if (days != kLocateDays)
            return filler;
        QByteArray rtf = RandomDayEntryRtf(random, kWord);
        j.withWord += rtf.contains(kWord) ? 1 : 0;
        return rtf;
    });
    CopyJournal(j.dir.filePath(QStringLiteral("plain")), j.dir.filePath(QStringLiteral("encrypted")));
    Encrypt(j.encrypted);
    return j;
}

const QString& PathOf(const JournalPair& j, Kind kind)
{
    return kind == Kind::Encrypted ? j.encrypted : j.plain;
}

// --- saving and loading through the document ---------------------------------------------------------------------

struct OpenDoc
{
    PasswordPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
};

std::map<std::pair<Kind, int>, std::unique_ptr<OpenDoc>> g_docs;

// The journal of that many days open in a document, on its middle day, with a 20 KB entry in the editor.
OpenDoc& DocOf(Kind kind, int days)
{
    auto& slot = g_docs[{kind, days}];
    if (slot)
        return *slot;
    slot = std::make_unique<OpenDoc>();
    OpenDoc& d = *slot;
    d.doc = std::make_unique<CJournalDoc>(d.prompts);
    if (!d.doc->OnOpenDocument(PathOf(Journals(days), kind), d.prompts))
        Fail("cannot open the journal");
    if (d.doc->Store().IsEncrypted() != (kind == Kind::Encrypted))
        Fail("the journal is not of its kind");
    if (!d.doc->GoToDay(JournalDate(1925, 1, 1) + days / 2, d.prompts))
        Fail("cannot go to the day");
    FillTwentyKilobyteEntry(*d.doc->Editor());
    return d;
}

void BM_SaveAndLoadEntry(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    state.SetLabel(KindName(kind));
    OpenDoc& d = DocOf(kind, int(state.range(1)));
    const QString text = d.doc->Editor()->toPlainText();
    for (auto _ : state) {
        d.doc->Editor()->setModified(true);
        if (!d.doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr) ||
            !d.doc->LoadEntry(CJournalDoc::TableUse::OpenHere))
            state.SkipWithError("save or load failed");
    }
    if (d.doc->Editor()->toPlainText() != text)
        state.SkipWithError("the entry did not come back as it was");
}

// --- Locate ------------------------------------------------------------------------------------------------------

struct OpenStore
{
    PasswordPrompts prompts;
    std::unique_ptr<CJournalStore> store;
};

std::map<Kind, std::unique_ptr<OpenStore>> g_stores;

CJournalStore& StoreOf(Kind kind)
{
    auto& slot = g_stores[kind];
    if (!slot) {
        slot = std::make_unique<OpenStore>();
        slot->store = std::make_unique<CJournalStore>(slot->prompts);
        if (slot->store->OpenJournal(PathOf(Journals(kLocateDays), kind)) != CJournalStore::OpenResult::Opened)
            Fail("cannot open the journal");
    }
    return *slot->store;
}

// Args: kind, workers.
void BM_Locate(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int workers = int(state.range(1));
    state.SetLabel(KindName(kind));
    CJournalStore& store = StoreOf(kind);
    LocateCriteria criteria;
    criteria.allWords = QString::fromLatin1(kWord);
    const LocateMatcher matcher(criteria);
    long long hits = 0;
    for (auto _ : state) {
        auto table = store.OpenEntriesForReading();
        if (!table.ok()) {
            state.SkipWithError("cannot open the table");
            break;
        }
        hits = 0;
        const LocateScanCounts counts = ScanEntries(
            **table, matcher, {}, {},
            [&](const QString&, const QString&) {
                ++hits;
                return true;
            },
            workers);
        if (!counts.status.ok() || counts.searched != kLocateDays || counts.unreadable != 0)
            state.SkipWithError("the scan did not read every entry");
        (void)(*table)->Close();
    }
    state.counters["hits"] = double(hits);
    // Both journals must find every entry with the word.
    if (hits != Journals(kLocateDays).withWord)
        state.SkipWithError("the scan missed entries with the word");
}

// --- opening -----------------------------------------------------------------------------------------------------

// The password check of opening: the key derivation of an encrypted journal, the hash check of a plain one.
void BM_OpenJournal(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    state.SetLabel(KindName(kind));
    const QString path = PathOf(Journals(kSaveLoadDays), kind);
    for (auto _ : state) {
        PasswordPrompts prompts;
        CJournalStore store(prompts);
        if (store.OpenJournal(path) != CJournalStore::OpenResult::Opened)
            state.SkipWithError("cannot open the journal");
    }
}

// The derivation alone, at the written cost.
void BM_DeriveKey(benchmark::State& state)
{
    const QByteArray salt(KeyRecord::kSaltSize, '\x5a');
    for (auto _ : state) {
        const SecretKey key = DeriveWrappingKey(kPassword, salt, KeyCost());
        if (!key.IsValid())
            state.SkipWithError("derivation failed");
    }
}

// Prints the table as usual, then encrypted / plain for each pair (the medians when the runs were repeated).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(::isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            std::string name = run.run_name.str();
            const auto at = name.find('/');
            if (at == std::string::npos)
                continue;
            const std::string kind = name.substr(at, 2);
            name.erase(at, 2);
            name += std::string(" (") + benchmark::GetTimeUnitString(run.time_unit) + ")";
            (median ? m_medians : m_times)[name][kind] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nencrypted / plain, real time (target: within 1.2 for save and load and for Locate)\n");
        for (const auto* times : {&m_medians, &m_times}) {
            for (const auto& [name, kinds] : *times) {
                if (times == &m_times && m_medians.count(name))
                    continue;
                const auto plain = kinds.find("/0");
                const auto encrypted = kinds.find("/1");
                if (plain == kinds.end() || encrypted == kinds.end() || plain->second <= 0)
                    continue;
                std::printf("  %-44s %12.3f / %12.3f  ratio %5.2f%s\n", name.c_str(), encrypted->second, plain->second,
                            encrypted->second / plain->second, times == &m_medians ? "  (medians)" : "");
            }
        }
    }

private:
    using Times = std::map<std::string, std::map<std::string, double>>;
    Times m_times;
    Times m_medians;
};

} // namespace

// Args: kind, days of the journal (a year, and the hundred years Locate searches).
BENCHMARK(BM_SaveAndLoadEntry)
    ->Args({0, kSaveLoadDays})
    ->Args({1, kSaveLoadDays})
    ->Args({0, kLocateDays})
    ->Args({1, kLocateDays})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(BM_Locate)
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, LocateWorkers()})
    ->Args({1, LocateWorkers()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5);
BENCHMARK(BM_OpenJournal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeriveKey)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_docs.clear();
    g_stores.clear();
    g_journals.clear();
    return 0;
}
