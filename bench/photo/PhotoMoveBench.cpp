// Moving between days in the editor, the key pressed to the entry's text painted: to a day with a 1-2 MB JPEG
// photo beside moving to a day of the same text without one (the ratio is printed at the end). The pictures are
// decoded on the view's worker afterwards, outside the timing. Run under Xvfb (QT_QPA_PLATFORM=xcb) to paint as
// the desktop does, or offscreen.

#include "PhotoDays.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "editor/CJournalView.h"
#include "editor/EntryPictureLoader.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/SilentPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kDays = 40; // even days have a photo, odd ones the same kind of text without
const JournalDate kFirstDay(2020, 1, 1);

struct Fixture
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
    std::unique_ptr<CJournalView> view;
    bool ok = false;

    Fixture()
    {
        doc = std::make_unique<CJournalDoc>(prompts);
        if (!doc->OnNewDocument({dir.filePath("photos.qlb"), "Photos", QString()}, prompts))
            return;
        {
            auto table = EntriesTable::Open(dir.filePath("photos"));
            if (!table.ok())
                return;
            for (int n = 0; n < kDays; ++n)
                if (!(*table)->WriteEntry(FormatDateKey(kFirstDay.AddDays(n)), PhotoDayRtf(n, n % 2 == 0)).ok())
                    return;
            if (!(*table)->Close().ok())
                return;
        }
        view = std::make_unique<CJournalView>(*doc, prompts);
        view->resize(1000, 700);
        view->show();
        ok = doc->GoToDay(kFirstDay, prompts);
        Settle();
    }
    void Settle()
    {
        while (!view->Pictures() || !view->Pictures()->Idle())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<Fixture> g_journal; // made on first use, gone before the application

Fixture& Journal()
{
    if (!g_journal)
        g_journal = std::make_unique<Fixture>();
    return *g_journal;
}

// One move: Ctrl and the keypad plus key on the view, then the view painted.
void MoveTo(benchmark::State& state, bool photo)
{
    Fixture& f = Journal();
    if (!f.ok) {
        state.SkipWithError("no journal");
        return;
    }
    int n = photo ? 0 : 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (!f.doc->GoToDay(kFirstDay.AddDays(n - 1 < 0 ? kDays - 1 : n - 1), f.prompts))
            state.SkipWithError("move failed");
        f.Settle();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
        QApplication::sendEvent(f.view.get(), &press);
        f.view->viewport()->repaint();
        benchmark::DoNotOptimize(f.doc->CurrentDay());
        n = (n + 2) % kDays;
    }
}

void BM_MoveToPhotoDay(benchmark::State& state)
{
    MoveTo(state, true);
}
void BM_MoveToTextDay(benchmark::State& state)
{
    MoveTo(state, false);
}
BENCHMARK(BM_MoveToPhotoDay)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MoveToTextDay)->Unit(benchmark::kMillisecond)->Iterations(100);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            m_ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double photo = m_ms["BM_MoveToPhotoDay/iterations:100"], text = m_ms["BM_MoveToTextDay/iterations:100"];
        if (text > 0)
            std::printf("move to a photo day / to a text day: %.2f ms / %.2f ms = %.2f (target 1.5)\n", photo, text,
                        photo / text);
    }

private:
    std::map<std::string, double> m_ms;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_journal.reset();
    return 0;
}
