// Export and import of a year and of a hundred years of entries (about 1.5 KB of varied rich text each), side by
// side in the same run with the loops they must keep up with:
//   export: each memo read through the engine, read by our RTF reader, written by our RTF writer to a file;
//   import: the same number of SaveEntry calls with the same RTF;
//   both:   a plain copy of the bytes.
// Peak memory: `transfer_bench --peak-rss export|import N` runs one export or import of N entries in a process of
// its own and prints its peak resident size; bench/transfer/peak_rss.py compares 365 with 36500.
// Run with QT_QPA_PLATFORM=offscreen.

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/SilentPrompts.h"
#include "transfer/ExportFiles.h"
#include "transfer/ImportFiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <sys/resource.h>

namespace {

// Every generated journal starts here, and the import side counts from the same day to match files
// with dates. 36,500 days from it end on 6 December 2049, so all the keys have four-digit years.
const JournalDate kFirstDay(1950, 1, 1);

// Deterministic words and formats, so that every entry differs from the others.
class Words
{
public:
    QString Next()
    {
        // The count is taken from the array's size, so a word can be added without touching the
        // modulus, but that changes the text of every entry.
        static const char* const words[] = {
            "morning", "river",  "walked", "garden",  "letter",   "quiet",   "rain",    "friends", "market",
            "evening", "read",   "bread",  "train",   "mountain", "laughed", "coffee",  "window",  "children",
            "music",   "autumn", "wrote",  "harbour", "lanterns", "cheese",  "bicycle", "school",  "remembered"};
        // A linear congruential step; the unsigned product wraps modulo 2^64, which is well
        // defined.
        m_seed = m_seed * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat after short periods, so the index is taken from
        // the top 31 bits.
        return QString::fromLatin1(words[(m_seed >> 33) % (sizeof words / sizeof *words)]);
    }
    // Returns 0 to n - 1; n must not be 0. It advances the same seed as Next, so adding or
    // reordering calls changes everything generated afterwards.
    unsigned Pick(unsigned n)
    {
        m_seed = m_seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((m_seed >> 33) % n);
    }

private:
    // The fixed seed makes each new Words object repeat the same sequence: the first 365 entries
    // of the long journal are the same as those of the short one.
    unsigned long long m_seed = 42;
};

// About 1.5 KB of RTF: paragraphs of words with bold, italic, coloured and larger runs, now and then a bullet list.
QByteArray VariedEntry(Words& words)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(12);
    // Each pass adds one formatted run, and perhaps a paragraph break; the only way out is the
    // length check in the middle.
    while (true) {
        // Starts again from the plain format, so that bold or colour from one run does not carry
        // over to the next.
        QTextCharFormat f = plain;
        // Four of the eight values change the format, so about half of the runs stay plain.
        switch (words.Pick(8)) {
        case 0:
            f.setFontWeight(QFont::Bold);
            break;
        case 1:
            f.setFontItalic(true);
            break;
        case 2:
            f.setForeground(QColor(int(words.Pick(256)), 40, 120));
            break;
        case 3:
            f.setFontPointSize(14);
            break;
        default:
            break;
        }
        QString run;
        // Pick is evaluated once, before the loop: a run has 3 to 10 words, each followed by a
        // space.
        for (unsigned n = 3 + words.Pick(8); n > 0; --n)
            run += words.Next() + QLatin1Char(' ');
        cursor.insertText(run, f);
        // Counts characters of text, not bytes of RTF; the control words come on top. Checking
        // straight after the insertion means that the entry never ends in an empty paragraph and
        // overshoots by less than one run.
        if (doc.characterCount() > 900)
            break;
        if (words.Pick(6) == 0) {
            cursor.insertBlock();
            // A new block inherits the list of the block before it. One break in three starts a
            // fresh list; otherwise the block is taken out of the list it inherited, so that
            // bullets do not run on to the end.
            if (words.Pick(3) == 0)
                cursor.createList(QTextListFormat::ListDisc);
            else if (cursor.currentList())
                cursor.currentList()->remove(cursor.block());
        }
    }
    return WriteRtf(doc);
}

// Members are destroyed in reverse order, so the declaration order matters: doc goes before the
// prompts it was built with, and dir deletes the folder last, after the document in it is gone.
struct Journal
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
    QString exported; // a folder with the journal's RTF export
    // Full paths sorted by name; BM_ImportBaseline pairs the file at index i with the day
    // kFirstDay + i.
    QStringList files;
};

// Writes the entries straight into the table, without a document, and returns the path for
// OpenDoc. With days = 0 the loop is skipped and the result is the empty journal that the import
// runs need. Any failure aborts, since timings on a partly filled journal would mean nothing.
QString MakeJournal(const QString& folder, const QString& name, int days)
{
    SilentPrompts prompts;
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".qlb");
    CJournalStore store(prompts);
    if (!store.CreateJournal(path))
        std::abort();
    auto table = EntriesTable::Open(store.BasePath());
    if (!table.ok())
        std::abort();
    Words words;
    JournalDate day = kFirstDay;
    for (int i = 0; i < days; ++i, day += 1)
        if (!(*table)->WriteEntry(FormatDateKey(day), VariedEntry(words)).ok())
            std::abort();
    // Closed explicitly so that a failure here is noticed, and before the caller opens the same
    // journal through a document.
    if (!(*table)->Close().ok())
        std::abort();
    return path;
}

// Never returns null, because a failed open aborts; callers use the result unchecked.
std::unique_ptr<CJournalDoc> OpenDoc(const QString& path, CUserPrompts& prompts)
{
    auto doc = std::make_unique<CJournalDoc>(prompts);
    if (!doc->OnOpenDocument(path, prompts))
        std::abort();
    return doc;
}

ExportOptions Everything()
{
    ExportOptions options;
    options.range = ExportOptions::Range::EntireJournal;
    return options;
}

// Opens and closes the entries table around the export, so both are part of what BM_Export times.
// Callers compare the returned written count with the number of days.
ExportSummary Export(CJournalDoc& doc, const QString& folder)
{
    if (!doc.Store().OpenEntriesTable())
        std::abort();
    const ExportSummary summary = ExportTableToFolder(*doc.Store().Entries(), {}, {}, Everything(), folder,
                                                      *doc.Scratch(), doc.JournalCharFormat(), {});
    (void)doc.Store().CloseEntriesTable();
    return summary;
}

// Builds the journal of a given size and its RTF export on first use and keeps them for the whole
// process, so all the benchmarks of one size share them. Benchmarks call it before their timed
// loop, which keeps the setup out of the results.
Journal& JournalOf(int days)
{
    static std::map<int, std::unique_ptr<Journal>> journals;
    // For a new size operator[] inserts a null pointer, which marks the journal as not built yet.
    // The Journal itself lives on the heap, so returned references stay valid when other sizes are
    // added.
    auto& slot = journals[days];
    if (slot)
        return *slot;
    slot = std::make_unique<Journal>();
    Journal& j = *slot;
    j.doc = OpenDoc(MakeJournal(j.dir.path(), QStringLiteral("bench"), days), j.prompts);
    j.exported = j.dir.filePath(QStringLiteral("exported/"));
    QDir().mkpath(j.exported);
    if (Export(*j.doc, j.exported).written != days)
        std::abort();
    for (const QString& name : QDir(j.exported).entryList(QDir::Files, QDir::Name))
        j.files << j.exported + name;
    return j;
}

// Empties and recreates a subfolder of the journal's folder. The returned path ends in a slash
// because callers append file names directly.
QString FreshFolder(Journal& j, const char* name)
{
    const QString folder = j.dir.filePath(QString::fromLatin1(name)) + QLatin1Char('/');
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

bool WritePlain(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

void BM_Export(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    // Made once, outside the loop: from the second iteration on, the export meets the files of the
    // previous one.
    const QString folder = FreshFolder(j, "export");
    for (auto _ : state)
        if (Export(*j.doc, folder).written != state.range(0))
            state.SkipWithError("export failed");
}

// Read through the engine, read by the RTF reader, written by the RTF writer to a file.
void BM_ExportBaseline(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    const QString folder = FreshFolder(j, "baseline");
    // One document is reused for all entries, so the baseline does not pay for building a
    // QTextDocument per entry.
    QTextDocument text;
    for (auto _ : state) {
        if (!j.doc->Store().OpenEntriesTable())
            state.SkipWithError("open failed");
        EntriesTable& table = *j.doc->Store().Entries();
        (void)table.Walk([&](const QString& key) {
            const auto memo = table.CurrentEntry();
            (void)ReadRtf(text, *memo);
            return WritePlain(folder + key + QStringLiteral(".rtf"), WriteRtf(text));
        });
        (void)j.doc->Store().CloseEntriesTable();
    }
}

// The same walk and file writes as BM_ExportBaseline without the RTF reader and writer; the
// difference between the two is the cost of the RTF work.
void BM_ExportCopy(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    const QString folder = FreshFolder(j, "copy");
    for (auto _ : state) {
        if (!j.doc->Store().OpenEntriesTable())
            state.SkipWithError("open failed");
        EntriesTable& table = *j.doc->Store().Entries();
        (void)table.Walk([&](const QString& key) {
            return WritePlain(folder + key + QStringLiteral(".rtf"), *table.CurrentEntry());
        });
        (void)j.doc->Store().CloseEntriesTable();
    }
}

// Each iteration imports into a new, empty journal.
void BM_Import(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshFolder(j, "import");
        // Days = 0 gives an empty target. The previous iteration's document was destroyed at the
        // end of its scope, before FreshFolder deletes its files.
        auto doc = OpenDoc(MakeJournal(folder, QStringLiteral("target%1").arg(round++), 0), j.prompts);
        state.ResumeTiming();
        if (!doc->Store().OpenEntriesTable())
            state.SkipWithError("open failed");
        // The callback gathers the outcomes of single files; one that is not Imported is enough to
        // fail the benchmark.
        bool failed = false;
        (void)ImportFilesIntoTable(
            *doc->Store().Entries(), j.files, false, *doc->Scratch(), doc->JournalCharFormat(),
            [&](const ImportFileResult& r) { failed = failed || r.outcome != ImportFileResult::Outcome::Imported; });
        (void)doc->Store().CloseEntriesTable();
        if (failed)
            state.SkipWithError("import failed");
    }
}

// The same RTF through SaveEntry, one call per day (moving to the day is not timed).
void BM_ImportBaseline(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = FreshFolder(j, "import");
        auto doc = OpenDoc(MakeJournal(folder, QStringLiteral("target%1").arg(round++), 0), j.prompts);
        state.ResumeTiming();
        JournalDate day = kFirstDay;
        for (const QString& file : j.files) {
            // The timer is stopped for every file, not just once per iteration, because each file
            // needs its own move to the next day.
            state.PauseTiming();
            (void)doc->GoToDay(day, j.prompts);
            day += 1;
            state.ResumeTiming();
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly))
                state.SkipWithError("read failed");
            (void)ReadRtf(*doc->Editor(), in.readAll());
            // Marks the loaded text as edited before it is saved, as typing would.
            doc->Editor()->setModified(true);
            if (!doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr))
                state.SkipWithError("save failed");
        }
    }
}

// Copies file to file without a journal, so it shows the cost of file access alone.
void BM_ImportCopy(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    const QString folder = FreshFolder(j, "copied");
    for (auto _ : state)
        for (const QString& file : j.files) {
            // The target keeps only the name after the last slash: "/a/exported/x.rtf" becomes
            // "x.rtf" in the new folder.
            QFile in(file);
            if (!in.open(QIODevice::ReadOnly) ||
                !WritePlain(folder + file.mid(file.lastIndexOf(QLatin1Char('/')) + 1), in.readAll()))
                state.SkipWithError("copy failed");
        }
}

// The iteration counts are fixed, so the library does not choose its own: 10 rounds of a year, one
// of a hundred years. The last line has no semicolon; the use of the macro supplies it.
#define QUILLORA_TRANSFER_BENCH(fn)                                                                                    \
    BENCHMARK(fn)->Arg(365)->Iterations(10)->Unit(benchmark::kMillisecond);                                            \
    BENCHMARK(fn)->Arg(36500)->Iterations(1)->Unit(benchmark::kMillisecond)

QUILLORA_TRANSFER_BENCH(BM_Export);
QUILLORA_TRANSFER_BENCH(BM_ExportBaseline);
QUILLORA_TRANSFER_BENCH(BM_ExportCopy);
QUILLORA_TRANSFER_BENCH(BM_Import);
QUILLORA_TRANSFER_BENCH(BM_ImportBaseline);
QUILLORA_TRANSFER_BENCH(BM_ImportCopy);

// Linux reports ru_maxrss in kilobytes. It is a high-water mark that never falls, which is why
// each measurement needs a fresh process.
long PeakRssKb()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One export or import in this process; the journal (and the files to import) are made by a first run.
int PeakRss(const QString& mode, int days)
{
    // The folder is named after the number of days and outlives the process: run "prepare" first
    // with the same N, then "export" or "import" finds its input here.
    const QString folder = QDir::temp().filePath(QStringLiteral("quillora-transfer-rss-%1").arg(days));
    const QString exported = folder + QStringLiteral("/exported/");
    SilentPrompts prompts;
    // Generating the entries happens in a process of its own, so its memory does not count towards
    // the peak of the measured run.
    if (mode == QLatin1String("prepare")) {
        QDir(folder).removeRecursively();
        QDir().mkpath(exported);
        auto doc = OpenDoc(MakeJournal(folder, QStringLiteral("bench"), days), prompts);
        return Export(*doc, exported).written == days ? 0 : 1;
    }
    const long before = PeakRssKb();
    long listed = before; // the import's input, the chosen paths, is made before the run
    if (mode == QLatin1String("export")) {
        const QString out = folder + QStringLiteral("/out/");
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        auto doc = OpenDoc(folder + QStringLiteral("/bench.qlb"), prompts);
        if (Export(*doc, out).written != days)
            return 1;
    } else {
        QDir(folder).remove(QStringLiteral("target.QLB"));
        for (const char* ext : {"DBF", "FPT", "CDX"})
            QDir(folder).remove(QStringLiteral("target.") + QLatin1String(ext));
        auto doc = OpenDoc(MakeJournal(folder, QStringLiteral("target"), 0), prompts);
        // The names the file dialog would hand over (a sorted directory listing would measure QDir, not the import).
        QStringList files;
        JournalDate day = kFirstDay;
        for (int i = 0; i < days; ++i, day += 1)
            files << exported + FormatDateKey(day) + QStringLiteral(".rtf");
        if (!doc->Store().OpenEntriesTable())
            return 1;
        // Taken again once the target is open and the path list is built, so that the difference
        // in the printed figures belongs to the import. For an export the earlier figure stands,
        // from before the document was opened.
        listed = PeakRssKb();
        (void)ImportFilesIntoTable(*doc->Store().Entries(), files, true, *doc->Scratch(), doc->JournalCharFormat(),
                                   [](const ImportFileResult&) {});
        (void)doc->Store().CloseEntriesTable();
    }
    std::printf("%s %d: peak resident %ld KB, %ld KB before the run\n", qPrintable(mode), days, PeakRssKb(), listed);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, whose constructor loads the platform plugin. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Handled before the benchmark library starts, so a peak memory run executes no benchmarks.
    if (argc == 4 && qstrcmp(argv[1], "--peak-rss") == 0)
        return PeakRss(QString::fromLatin1(argv[2]), std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
