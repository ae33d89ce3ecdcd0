// The topic filter over a long entry (400 paragraphs under 40 headings) beside its floor: copying the entry and
// reading every line, which any filter of a copy pays. And the selection sort of a full topic list (1000
// entries) beside std::sort with the same comparison. The ratios are printed at the end.

#include "topics/ListFileEntries.h"
#include "topics/TopicSections.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

// Two pairs are timed: the topic filter against a plain copy and read, and SortEntries against
// std::sort. Both sides of a pair draw their input from one builder, so a ratio reflects the work
// and not the data. The long entry is built once, on first use, and handed out const, so the
// benchmarks clone it before working on it. RatioReporter, passed to the library by main, keeps
// the times by benchmark name and prints the quotients after the last run.
const QTextDocument& LongEntry()
{
    static const std::unique_ptr<QTextDocument> entry = [] {
        QStringList paragraphs;
        const char* topics[] = {"[Work]", "[Work:Meetings]", "[Home]", "[Garden:Roses]"};
        for (int i = 0; i < 400; ++i) {
            // A heading goes before paragraphs 0, 10, 20 and so on: i = 50 gives (50 / 10) % 4 =
            // 1, "[Work:Meetings]". The 40 headings use each topic ten times.
            if (i % 10 == 0)
                paragraphs << QString::fromLatin1(topics[(i / 10) % 4]);
            paragraphs << QStringLiteral("A line of what happened today, number %1, long enough to wrap.").arg(i);
        }
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(paragraphs.join(QLatin1Char('\n')));
        return document;
    }();
    return *entry;
}

void BM_FilterTopicSections(benchmark::State& state)
{
    for (auto _ : state) {
        // The clone is made inside the timing, which is why the baseline clones too.
        std::unique_ptr<QTextDocument> copy(LongEntry().clone());
        FilterTopicSections(*copy, QStringLiteral("Work, :Roses"), false, true);
        benchmark::DoNotOptimize(copy->characterCount());
    }
}

void BM_CopyAndReadLines(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<QTextDocument> copy(LongEntry().clone());
        qsizetype total = 0;
        for (QTextBlock block = copy->begin(); block.isValid(); block = block.next())
            total += block.text().size();
        benchmark::DoNotOptimize(total);
    }
}

QStringList FullTopicList()
{
    QStringList entries;
    // The fixed seed gives both sorts the same list. Where i % 3 is 0 the entry stays a bare
    // topic, without a sub-topic.
    std::mt19937 random(7);
    for (int i = 0; i < kMaxEntries; ++i)
        entries << QStringLiteral("Topic %1").arg(random() % 200) +
                       (i % 3 ? kEntrySeparator + QStringLiteral("sub %1").arg(random() % 50) : QString());
    return entries;
}

void BM_SortEntries(benchmark::State& state)
{
    const QStringList entries = FullTopicList();
    for (auto _ : state) {
        // Each iteration starts from the unsorted list; without the copy, every iteration after
        // the first would time a list already in order.
        QStringList copy = entries;
        SortEntries(copy);
        benchmark::DoNotOptimize(copy.data());
    }
}

void BM_StdSortSameComparison(benchmark::State& state)
{
    const QStringList entries = FullTopicList();
    for (auto _ : state) {
        QStringList copy = entries;
        std::sort(copy.begin(), copy.end(),
                  [](const QString& a, const QString& b) { return CompareEntries(a, b) < 0; });
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_FilterTopicSections)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyAndReadLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortEntries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortSameComparison)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // A name reported again, as with repetitions, replaces the earlier time. The adjusted time
        // is in its benchmark's own unit, so both sides of a ratio must be registered with the
        // same one.
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // The names must match the reported ones exactly. An option that extends them, such as
        // UseRealTime with its "/real_time", would make the lookup miss and the ratio vanish
        // without a message.
        Ratio("filter / copy and read", "BM_FilterTopicSections", "BM_CopyAndReadLines");
        Ratio("selection sort / std::sort", "BM_SortEntries", "BM_StdSortSameComparison");
    }

private:
    void Ratio(const char* label, const char* measured, const char* baseline) const
    {
        const auto a = m_times.find(measured);
        const auto b = m_times.find(baseline);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("ratio %s: %.2f\n", label, a->second / b->second);
    }

    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed. A
    // value set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
