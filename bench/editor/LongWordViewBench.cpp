// One unbroken word of 1 MiB shown in the program's entry view, beside 1 MiB of ordinary words in the same run
// (target: within 2 times). Each iteration opens the entry as opening a journal does (the day's entry read
// from the journal, then the view made over it and shown) and waits until the view has laid it out and painted
// it; then it moves the view to that day again, as moving between days does. Run it where the
// program runs, under a display (Xvfb), or on the offscreen platform when no display is set.

#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "editor/CJournalView.h"
#include "rtf/RtfWriter.h"
#include "store/EntriesTable.h"
#include "support/SilentPrompts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const JournalDate kOneWord(2024, 1, 1);
const JournalDate kWords(2024, 1, 2);
const JournalDate kEmpty(2024, 1, 3);

QByteArray Entry(bool oneWord)
{
    QString text;
    const int size = 1 << 20;
    text.reserve(size);
    while (text.size() < size)
        text += oneWord ? QStringLiteral("abcdefgh") : QStringLiteral("abcdefg ");
    QTextDocument doc;
    QTextCursor(&doc).insertText(text);
    return WriteRtf(doc);
}

struct Fixture
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
    bool ok = false;

    Fixture()
    {
        doc = std::make_unique<CJournalDoc>(prompts);
        if (!doc->OnNewDocument({dir.filePath("bench.qlb"), "Bench", QString()}, prompts))
            return;
        auto table = EntriesTable::Open(dir.filePath("bench"));
        ok = table.ok() && (*table)->WriteEntry(FormatDateKey(kOneWord), Entry(true)).ok() &&
             (*table)->WriteEntry(FormatDateKey(kWords), Entry(false)).ok() && (*table)->Close().ok();
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void LayOutAndPaint(CJournalView& view)
{
    benchmark::DoNotOptimize(view.document()->documentLayout()->documentSize());
    view.viewport()->repaint();
    QApplication::processEvents();
}

void Show(benchmark::State& state, const JournalDate& day)
{
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("journal could not be made");
        return;
    }
    for (auto _ : state) {
        if (!f.doc->GoToDay(day, f.prompts)) {
            state.SkipWithError("the day did not load");
            return;
        }
        auto view = std::make_unique<CJournalView>(*f.doc, f.prompts);
        view->resize(1000, 700);
        view->show();
        LayOutAndPaint(*view);
        (void)f.doc->GoToDay(kEmpty, f.prompts);
        LayOutAndPaint(*view);
        (void)f.doc->GoToDay(day, f.prompts);
        LayOutAndPaint(*view);
        state.PauseTiming();
        view.reset();
        (void)f.doc->GoToDay(kEmpty, f.prompts);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_ShowOrdinaryWords(benchmark::State& state)
{
    Show(state, kWords);
}
void BM_ShowOneLongWord(benchmark::State& state)
{
    Show(state, kOneWord);
}
BENCHMARK(BM_ShowOrdinaryWords)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ShowOneLongWord)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
