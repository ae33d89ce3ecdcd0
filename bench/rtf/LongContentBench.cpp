// Entry content that used to freeze the program, beside ordinary content of the same size, in the same run:
//   - reading 40,000 bulleted paragraphs against 40,000 plain ones (target: within 2 times);
//   - laying out one unbroken word of 1 MiB against 1 MiB of ordinary words, with the editor's wrap mode
//     (QTextOption::WordWrap) at a window's width (target: within 2 times).

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextOption>

#include <benchmark/benchmark.h>

namespace {

QByteArray Paragraphs(bool bulleted)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(1);
    for (int i = 0; i < 40000; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("paragraph %1").arg(i));
        if (i == 0 && bulleted)
            cursor.createList(bullets);
    }
    return WriteRtf(doc);
}

void ReadParagraphs(benchmark::State& state, bool bulleted)
{
    const QByteArray rtf = Paragraphs(bulleted);
    for (auto _ : state) {
        QTextDocument doc;
        if (!ReadRtf(doc, rtf))
            state.SkipWithError("unreadable");
        benchmark::DoNotOptimize(doc.blockCount());
    }
}
void BM_Read40000Plain(benchmark::State& state)
{
    ReadParagraphs(state, false);
}
void BM_Read40000Bullets(benchmark::State& state)
{
    ReadParagraphs(state, true);
}
BENCHMARK(BM_Read40000Plain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Read40000Bullets)->Unit(benchmark::kMillisecond)->Iterations(3);

void LayOut(benchmark::State& state, bool oneWord)
{
    QString text;
    const int size = 1 << 20;
    text.reserve(size);
    while (text.size() < size)
        text += oneWord ? QStringLiteral("abcdefgh") : QStringLiteral("abcdefg ");
    for (auto _ : state) {
        QTextDocument doc;
        QTextOption option = doc.defaultTextOption();
        option.setWrapMode(QTextOption::WordWrap);
        doc.setDefaultTextOption(option);
        doc.setTextWidth(800);
        doc.setPlainText(text);
        benchmark::DoNotOptimize(doc.size());
    }
}
void BM_LayOutOrdinaryWords(benchmark::State& state)
{
    LayOut(state, false);
}
void BM_LayOutOneLongWord(benchmark::State& state)
{
    LayOut(state, true);
}
BENCHMARK(BM_LayOutOrdinaryWords)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LayOutOneLongWord)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
