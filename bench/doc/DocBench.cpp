// Saving and loading one 20 KB entry in journals of a year and of a hundred years of days, side by side with
// writing and reading the same RTF bytes to a plain file. Run with QT_QPA_PLATFORM=offscreen.

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "support/SilentPrompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// A 20 KB entry of paragraphs with some bold and italic runs.
void FillEntry(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    int i = 0;
    while (doc.characterCount() < 20000) {
        cursor.insertText(QStringLiteral("Today we walked along the river and talked about the summer. "), plain);
        cursor.insertText(QStringLiteral("It was warm. "), ++i % 2 ? bold : italic);
        if (i % 5 == 0)
            cursor.insertBlock();
    }
}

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
    FillEntry(*j.doc->Editor());
    return j;
}

void BM_SaveAndLoadEntry(benchmark::State& state)
{
    Journal& j = JournalOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        j.doc->Editor()->setModified(true);
        if (!j.doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr) ||
            !j.doc->LoadEntry(CJournalDoc::TableUse::OpenHere))
            state.SkipWithError("save or load failed");
    }
}
BENCHMARK(BM_SaveAndLoadEntry)->Arg(365)->Arg(36500)->Unit(benchmark::kMicrosecond);

// The same RTF bytes written to a plain file and read back.
void BM_RawFileRoundTrip(benchmark::State& state)
{
    QTemporaryDir dir;
    QTextDocument doc;
    FillEntry(doc);
    const QByteArray rtf = WriteRtf(doc);
    const QString path = dir.filePath(QStringLiteral("entry.rtf"));
    for (auto _ : state) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(rtf) != rtf.size())
            state.SkipWithError("write failed");
        out.close();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(in.readAll());
    }
    state.counters["rtf_bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_RawFileRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
