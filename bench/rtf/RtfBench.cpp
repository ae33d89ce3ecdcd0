// Reading and writing a 20 KB and a 500 KB entry as RTF, side by side with Qt's HTML import and export of the
// same document; and the plain text of 10,000 stored entries of 2 KB, from RTF without a document, through a
// scratch document as the table-wide commands load entries, and through Qt's HTML import as the baseline.
//
//   build/default/bench/rtf/rtf_bench --benchmark_counters_tabular=true

#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// An entry of about targetBytes of our RTF: paragraphs of plain, bold, italic, underlined and coloured words in
// two fonts, a bulleted list now and then, some text outside Windows-1252.
std::unique_ptr<QTextDocument> MakeEntry(qsizetype targetBytes, unsigned seed)
{
    auto doc = std::make_unique<QTextDocument>();
    QTextCursor c(doc.get());
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    QTextCharFormat under = plain;
    under.setFontUnderline(true);
    QTextCharFormat red = plain;
    red.setForeground(QColor(180, 20, 20));
    QTextCharFormat arial = plain;
    arial.setFontFamilies({QStringLiteral("Arial")});
    arial.setFontPointSize(11);
    const QTextCharFormat* formats[] = {&plain, &plain, &plain, &bold, &italic, &under, &red, &arial};
    const QStringList words =
        QStringLiteral(
            "today the weather was mild and we walked along the river past the old mill where the children played "
            "while I thought about the letter from my sister and what she wrote about café visits in Zürich "
            "Καλημέρα Привет naïve €")
            .split(u' ');
    unsigned r = seed;
    auto next = [&r] {
        r = r * 1103515245u + 12345u;
        return (r >> 16) & 0x7FFF;
    };
    c.setBlockCharFormat(plain);
    int paragraph = 0;
    // Measured as we go: every paragraph for small entries, every 16th for large ones.
    const int step = targetBytes < 64 * 1024 ? 1 : 16;
    while (true) {
        if (paragraph > 0)
            c.insertBlock(QTextBlockFormat(), plain);
        const bool listItem = paragraph % 9 >= 6;
        if (listItem) {
            if (paragraph % 9 == 6) {
                QTextListFormat lf;
                lf.setStyle(QTextListFormat::ListDisc);
                c.createList(lf);
            } else if (QTextList* l = c.block().previous().textList()) {
                l->add(c.block());
            }
        }
        const int n = listItem ? 4 + int(next() % 8) : 10 + int(next() % 40);
        for (int w = 0; w < n; ++w) {
            const QString word = words[int(next() % words.size())] + (w + 1 < n ? u' ' : u'.');
            c.insertText(word, *formats[next() % 8]);
        }
        ++paragraph;
        if (paragraph % step == 0 && WriteRtf(*doc).size() >= targetBytes)
            break;
    }
    return doc;
}

struct Sample
{
    std::unique_ptr<QTextDocument> doc;
    QByteArray rtf;
    QString html;
};

const Sample& SampleOf(qsizetype bytes)
{
    static std::map<qsizetype, Sample> samples;
    auto it = samples.find(bytes);
    if (it == samples.end()) {
        Sample s;
        s.doc = MakeEntry(bytes, 7);
        s.rtf = WriteRtf(*s.doc);
        s.html = s.doc->toHtml();
        it = samples.emplace(bytes, std::move(s)).first;
    }
    return it->second;
}

void Counters(benchmark::State& state, const Sample& s)
{
    state.counters["rtf_bytes"] = double(s.rtf.size());
    state.counters["html_bytes"] = double(s.html.toUtf8().size());
    state.counters["chars"] = double(s.doc->characterCount());
}

void BM_RtfRead(benchmark::State& state)
{
    const Sample& s = SampleOf(state.range(0));
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(ReadRtf(doc, s.rtf));
    }
    Counters(state, s);
}

void BM_HtmlRead(benchmark::State& state)
{
    const Sample& s = SampleOf(state.range(0));
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(s.html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    Counters(state, s);
}

void BM_RtfWrite(benchmark::State& state)
{
    const Sample& s = SampleOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRtf(*s.doc));
    Counters(state, s);
}

void BM_HtmlWrite(benchmark::State& state)
{
    const Sample& s = SampleOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.doc->toHtml());
    Counters(state, s);
}

// 10,000 stored entries of about 2 KB of RTF each, and the same entries as HTML.
struct Store
{
    std::vector<QByteArray> rtf;
    std::vector<QString> html;
};

const Store& Entries()
{
    static const Store store = [] {
        Store s;
        constexpr int kEntries = 10000;
        constexpr int kDistinct = 50; // distinct texts, repeated: making 10,000 documents would take long
        std::vector<QByteArray> rtf;
        std::vector<QString> html;
        for (int i = 0; i < kDistinct; ++i) {
            const auto doc = MakeEntry(2048, unsigned(i + 1));
            rtf.push_back(WriteRtf(*doc));
            html.push_back(doc->toHtml());
        }
        for (int i = 0; i < kEntries; ++i) {
            // Deep copies, so every entry is its own memory as if read from the memo file.
            s.rtf.push_back(QByteArray(rtf[size_t(i % kDistinct)].constData(), rtf[size_t(i % kDistinct)].size()));
            s.html.push_back(QString(html[size_t(i % kDistinct)].constData(), html[size_t(i % kDistinct)].size()));
        }
        return s;
    }();
    return store;
}

void BM_PlainText_RtfScan(benchmark::State& state)
{
    const Store& s = Entries();
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QByteArray& e : s.rtf)
            total += RtfToPlainText(e).size();
        benchmark::DoNotOptimize(total);
    }
    state.counters["entries"] = double(s.rtf.size());
    state.counters["avg_rtf_bytes"] = double(s.rtf[0].size());
}

void BM_PlainText_RtfDocument(benchmark::State& state)
{
    const Store& s = Entries();
    QTextDocument scratch;
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QByteArray& e : s.rtf) {
            ReadRtf(scratch, e);
            total += EntryPlainText(scratch).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["entries"] = double(s.rtf.size());
}

void BM_PlainText_HtmlDocument(benchmark::State& state)
{
    const Store& s = Entries();
    QTextDocument scratch;
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString& e : s.html) {
            scratch.setHtml(e);
            total += scratch.toPlainText().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["entries"] = double(s.html.size());
}

} // namespace

BENCHMARK(BM_RtfRead)->Arg(20 * 1024)->Arg(500 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlRead)->Arg(20 * 1024)->Arg(500 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWrite)->Arg(20 * 1024)->Arg(500 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlWrite)->Arg(20 * 1024)->Arg(500 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_RtfScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_RtfDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainText_HtmlDocument)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
