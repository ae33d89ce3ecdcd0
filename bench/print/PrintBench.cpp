// Printing journals to PDF. Time per entry of the print engine beside the toolkit's own floor (the same entries
// loaded and drawn into a QPdfWriter by QTextDocument, one page each, without our placement, dates, header or
// footer), and the peak memory of printing a year against printing a hundred years, each run in a child process
// of its own. Run with QT_QPA_PLATFORM=offscreen; the memory figures come after the timings.

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "print/PrintJournal.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "support/BenchJournal.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace {

constexpr int kYear = 365;
constexpr int kCentury = 36500;

// A formatted entry of about 700 characters: three paragraphs, bold and italic runs.
QByteArray EntryRtf()
{
    QTextDocument text;
    QTextCursor cursor(&text);
    QTextCharFormat plain, bold, italic;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(12);
    bold = plain;
    bold.setFontWeight(QFont::Bold);
    italic = plain;
    italic.setFontItalic(true);
    for (int p = 0; p < 3; ++p) {
        if (p > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Today we walked along the river and talked about the summer to come. "),
                          plain);
        cursor.insertText(QStringLiteral("It was warm for March. "), bold);
        cursor.insertText(QStringLiteral("The children found frogs in the ditch and wanted to keep one. "), italic);
        cursor.insertText(QStringLiteral("Dinner was late, and nobody minded."), plain);
    }
    return WriteRtf(text);
}

// A journal of `days` entries, one a day from 1 January 1950, made once per size.
QString JournalOf(int days)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(days); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("journal%1.qlb").arg(days));
    MakeBenchJournal(path, [days](EntriesTable& table) {
        const QByteArray rtf = EntryRtf();
        JournalDate day(1950, 1, 1);
        for (int i = 0; i < days; ++i, day += 1)
            if (!table.WriteEntry(FormatDateKey(day), rtf).ok())
                return false;
        return true;
    });
    return made[days] = path;
}

QString OutputPath()
{
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("out.pdf"));
}

// The whole journal through the print engine into a PDF.
void PrintJournalToPdf(const QString& journal, const QString& pdf)
{
    SilentPrompts prompts;
    CJournalDoc doc(prompts);
    if (!doc.OnOpenDocument(journal, prompts))
        std::abort();
    PrintOptions options;
    options.what = PrintOptions::EntireJournal;
    options.printTo = PrintOptions::PdfFile;
    QFile::remove(pdf);
    const std::unique_ptr<CPrintTarget> target = MakePdfFileTarget(pdf, DefaultPdfPageLayout());
    PrintSource source{doc.Store(), *doc.Scratch(), [&doc](QTextDocument& t) { doc.ResetText(t); }, QString(), true};
    if (PrintEntries(source, options, *target, prompts, PrintTopics{}) != PrintResult::Printed)
        std::abort();
}

void BM_PrintEngine(benchmark::State& state)
{
    const QString journal = JournalOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        PrintJournalToPdf(journal, OutputPath());
    state.counters["per_entry"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrintEngine)->Arg(kYear)->Unit(benchmark::kMillisecond);

// The toolkit's floor: the same walk and load, then each entry laid out at the same width and drawn by
// QTextDocument itself, one page each.
void BM_ToolkitFloor(benchmark::State& state)
{
    const QString journal = JournalOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SilentPrompts prompts;
        CJournalDoc doc(prompts);
        if (!doc.OnOpenDocument(journal, prompts))
            std::abort();
        QFile::remove(OutputPath());
        QPdfWriter writer(OutputPath());
        writer.setResolution(1200);
        writer.setPageLayout(DefaultPdfPageLayout());
        QPainter painter(&writer);
        auto table = EntriesTable::Open(doc.Store().BasePath(), xbase::Access::ReadOnly);
        if (!table.ok())
            std::abort();
        QTextDocument& text = *doc.Scratch();
        text.setDocumentMargin(0);
        text.documentLayout()->setPaintDevice(&writer);
        text.setTextWidth(writer.width() * 0.8);
        bool first = true;
        const xbase::Status walked = (*table)->Walk([&](const QString&) {
            auto memo = (*table)->CurrentEntry();
            if (!memo.ok())
                return false;
            doc.ResetText(text);
            (void)ReadRtf(text, *memo);
            if (!first)
                writer.newPage();
            first = false;
            text.drawContents(&painter);
            return true;
        });
        painter.end();
        text.documentLayout()->setPaintDevice(nullptr);
        (void)(*table)->Close();
        if (!walked.ok())
            std::abort();
    }
    state.counters["per_entry"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ToolkitFloor)->Arg(kYear)->Unit(benchmark::kMillisecond);

// Runs this program again to print one journal, and returns the child's peak resident memory in KB.
long PeakMemoryOfPrinting(const QString& journal)
{
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray path = QFile::encodeName(journal);
    const QByteArray pdf = QFile::encodeName(OutputPath());
    char* args[] = {const_cast<char*>(self.constData()), const_cast<char*>("--print-child"),
                    const_cast<char*>(path.constData()), const_cast<char*>(pdf.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.constData(), nullptr, nullptr, args, environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

// The console's report, keeping each benchmark's time per entry for the ratio printed at the end.
class PerEntryReporter : public benchmark::ConsoleReporter
{
public:
    PerEntryReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (const auto it = run.counters.find("per_entry"); it != run.counters.end())
                perEntry[run.benchmark_name()] = it->second.value;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> perEntry;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--print-child") == 0) {
        QGuiApplication app(argc, argv);
        PrintJournalToPdf(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        return 0;
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PerEntryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto engine = reporter.perEntry.find("BM_PrintEngine/365");
    const auto floor = reporter.perEntry.find("BM_ToolkitFloor/365");
    if (engine != reporter.perEntry.end() && floor != reporter.perEntry.end() && floor->second > 0)
        std::printf("time per entry: engine / toolkit floor %.3f (limit 1.5)\n", engine->second / floor->second);

    long peaks[2] = {};
    const int sizes[2] = {kYear, kCentury};
    for (int i = 0; i < 2; ++i) {
        const QString journal = JournalOf(sizes[i]);
        QElapsedTimer clock;
        clock.start();
        peaks[i] = PeakMemoryOfPrinting(journal);
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("printing %d entries: peak resident memory %ld KB, %.1f s (%.0f us an entry), PDF %lld KB\n",
                    sizes[i], peaks[i], seconds, seconds * 1e6 / sizes[i], QFileInfo(OutputPath()).size() / 1024);
    }
    const long year = peaks[0];
    const long century = peaks[1];
    if (year > 0 && century > 0)
        std::printf("ratio %.3f (limit 1.2)\n", double(century) / double(year));
    return year > 0 && century > 0 ? 0 : 1;
}
