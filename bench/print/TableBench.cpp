// An entry holding one long table: loading it (RTF into the editor's document) and printing it to PDF through
// the print engine, at 1,000 and at 10,000 rows of four cells, each measured on its own. Linear means the larger
// takes at most 11 times the time of the smaller; the ratios are printed at the end. Run with
// QT_QPA_PLATFORM=offscreen.

#include "doc/CJournalDoc.h"
#include "print/PrintJournal.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "support/BenchJournal.h"

#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kColumns = 4;

// A table of rows x 4 cells, made with one insertTable, a line of text before and after.
void MakeTable(QTextDocument& doc, int rows)
{
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(12);
    c.insertText(QStringLiteral("What we spent this year:"), plain);
    QTextTableFormat tf;
    tf.setColumnWidthConstraints(QList<QTextLength>(kColumns, QTextLength(QTextLength::FixedLength, 150)));
    QTextTable* table = c.insertTable(rows, kColumns, tf);
    QTextTableCellFormat border;
    border.setTopBorder(1);
    border.setBottomBorder(1);
    border.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    border.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    // From the last cell to the first, so that no text moves a cell still to be filled.
    for (int r = rows; r-- > 0;) {
        for (int col = kColumns; col-- > 0;) {
            QTextTableCell cell = table->cellAt(r, col);
            cell.firstCursorPosition().insertText(col == 0 ? QStringLiteral("Day %1").arg(r + 1)
                                                           : QStringLiteral("groceries, bread and %1").arg(col),
                                                  plain);
        }
    }
    for (int r = 0; r < rows; ++r) {
        for (int col = 0; col < kColumns; ++col)
            table->cellAt(r, col).setFormat(border);
    }
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("That was all."), plain);
}

QByteArray TableRtf(int rows)
{
    static std::map<int, QByteArray> made;
    if (const auto it = made.find(rows); it != made.end())
        return it->second;
    QTextDocument doc;
    MakeTable(doc, rows);
    return made[rows] = WriteRtf(doc);
}

QString JournalOf(int rows)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (const auto it = made.find(rows); it != made.end())
        return it->second;
    const QString path = dir.filePath(QStringLiteral("journal%1.qlb").arg(rows));
    MakeBenchJournal(path, [rows](EntriesTable& table) {
        return table.WriteEntry(QStringLiteral("20240301"), TableRtf(rows)).ok();
    });
    return made[rows] = path;
}

void BM_LoadTable(benchmark::State& state)
{
    const QByteArray rtf = TableRtf(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument doc;
        if (!ReadRtf(doc, rtf))
            std::abort();
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_LoadTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The toolkit's floor: the same table made in a QTextDocument directly, no RTF.
void BM_ToolkitTable(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument doc;
        MakeTable(doc, int(state.range(0)));
        benchmark::DoNotOptimize(doc.characterCount());
    }
}
BENCHMARK(BM_ToolkitTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PrintTableToPdf(benchmark::State& state)
{
    const QString journal = JournalOf(int(state.range(0)));
    static QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("table.pdf"));
    for (auto _ : state) {
        SilentPrompts prompts;
        CJournalDoc doc(prompts);
        if (!doc.OnOpenDocument(journal, prompts))
            std::abort();
        PrintOptions options;
        options.what = PrintOptions::EntireJournal;
        options.printTo = PrintOptions::PdfFile;
        QFile::remove(pdf);
        const std::unique_ptr<CPrintTarget> target = MakePdfFileTarget(pdf, DefaultPdfPageLayout());
        PrintSource source{doc.Store(), *doc.Scratch(), [&doc](QTextDocument& t) { doc.ResetText(t); }, QString(),
                           true};
        if (PrintEntries(source, options, *target, prompts, PrintTopics{}) != PrintResult::Printed)
            std::abort();
    }
}
BENCHMARK(BM_PrintTableToPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The toolkit's floor: the same entry read and printed by QTextDocument::print into a PDF, which pages it itself.
void BM_ToolkitPrintTable(benchmark::State& state)
{
    const QByteArray rtf = TableRtf(int(state.range(0)));
    static QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) {
        QTextDocument doc;
        if (!ReadRtf(doc, rtf))
            std::abort();
        QFile::remove(pdf);
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageLayout(DefaultPdfPageLayout());
        doc.print(&writer);
    }
}
BENCHMARK(BM_ToolkitPrintTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                seconds[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* name : {"BM_LoadTable", "BM_ToolkitTable", "BM_PrintTableToPdf", "BM_ToolkitPrintTable"}) {
        const std::string n = name;
        const auto small = reporter.seconds.find(n + "/1000");
        const auto large = reporter.seconds.find(n + "/10000");
        if (small != reporter.seconds.end() && large != reporter.seconds.end() && small->second > 0)
            std::printf("%s: 10,000 rows / 1,000 rows %.2f (limit 11)\n", name, large->second / small->second);
    }
    return 0;
}
