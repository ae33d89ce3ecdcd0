// Spelling over a 20,000-word entry, each figure beside its baseline in the same run:
// - finding the misspelled words of its plain text, the dictionary's loading included, against
//   `hunspell -d en_US -l` over the same text (BM_FindMisspelled / BM_HunspellList);
// - rechecking after a one-word edit (BM_RecheckAfterEdit with marks on less the same edit with marks off)
//   against checking that paragraph alone (BM_CheckOneParagraph);
// - moving to the day of that entry with the marks on and off (BM_MoveToLongEntry/1 and /0).
// Needs Debian's hunspell and hunspell-en-us; run with QT_QPA_PLATFORM=offscreen.

#include "doc/CJournalDoc.h"
#include "rtf/RtfWriter.h"
#include "spell/SpellChecker.h"
#include "spell/SpellHighlighter.h"
#include "spell/SpellWords.h"
#include "store/CJournalStore.h"
#include "support/SilentPrompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const DictionaryFiles kEnglish{QStringLiteral("/usr/share/hunspell/en_US.aff"),
                               QStringLiteral("/usr/share/hunspell/en_US.dic")};

// 20,000 words of ordinary English in paragraphs of 50, one word in 40 misspelled.
const QString& LongText()
{
    static const QString text = [] {
        const QStringList words =
            QStringLiteral("the morning was quiet and we walked down to the river where the old bridge "
                           "crosses the water near the mill and talked about the summer our friends "
                           "the garden the weather and what we would cook for supper tonight")
                .split(QLatin1Char(' '));
        const QStringList wrong = {"teh", "wlaked", "rivver", "summmer", "frends", "supr"};
        QRandomGenerator random(7);
        QString out;
        for (int i = 0; i < 20000; ++i) {
            if (i && i % 50 == 0)
                out += QLatin1Char('\n');
            else if (i)
                out += QLatin1Char(' ');
            out += i % 40 == 39 ? wrong[random.bounded(int(wrong.size()))] : words[random.bounded(int(words.size()))];
        }
        return out;
    }();
    return text;
}

int CountMisspelled(const SpellChecker& checker, const QString& text)
{
    int misspelled = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        for (const WordSpan& span : SplitWords(line))
            misspelled += !checker.IsCorrect(line.mid(span.start, span.length));
    return misspelled;
}

void BM_FindMisspelled(benchmark::State& state)
{
    for (auto _ : state) {
        SpellChecker checker(kEnglish);
        benchmark::DoNotOptimize(CountMisspelled(checker, LongText()));
    }
}
BENCHMARK(BM_FindMisspelled)->Unit(benchmark::kMillisecond);

void BM_HunspellList(benchmark::State& state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("text.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(LongText().toUtf8()) < 0)
        std::abort();
    file.close();
    for (auto _ : state) {
        QProcess p;
        p.setStandardInputFile(file.fileName());
        p.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-l")});
        if (!p.waitForFinished(60000))
            std::abort();
        benchmark::DoNotOptimize(p.readAllStandardOutput().count('\n'));
    }
}
BENCHMARK(BM_HunspellList)->Unit(benchmark::kMillisecond);

SpellChecker& English()
{
    static SpellChecker checker(kEnglish);
    return checker;
}

// The same two edits with the marks on (/1) and off (/0): the difference is the recheck.
void BM_RecheckAfterEdit(benchmark::State& state)
{
    QTextDocument document;
    document.documentLayout();
    std::unique_ptr<SpellHighlighter> highlighter;
    if (state.range(0))
        highlighter = std::make_unique<SpellHighlighter>(&document, English());
    document.setPlainText(LongText());
    document.setUndoRedoEnabled(false); // millions of edits
    if (highlighter)
        highlighter->FinishPendingCheck();
    QTextCursor cursor(document.findBlockByNumber(200));
    cursor.movePosition(QTextCursor::EndOfWord);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("s"));
        cursor.deletePreviousChar();
    }
    state.SetLabel(state.range(0) ? "two edits, marks on" : "two edits, marks off");
}
BENCHMARK(BM_RecheckAfterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CheckOneParagraph(benchmark::State& state)
{
    const QString paragraph = LongText().section(QLatin1Char('\n'), 200, 200);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CountMisspelled(English(), paragraph));
        benchmark::DoNotOptimize(CountMisspelled(English(), paragraph));
    }
    state.SetLabel("the paragraph twice");
}
BENCHMARK(BM_CheckOneParagraph)->Unit(benchmark::kMicrosecond);

void BM_MoveToLongEntry(benchmark::State& state)
{
    QTemporaryDir dir;
    SilentPrompts prompts;
    const QString path = dir.filePath(QStringLiteral("bench.qlb"));
    {
        CJournalStore store(prompts);
        QTextDocument entry;
        entry.setPlainText(LongText());
        if (!store.CreateJournal(path) || !store.OpenEntriesTable() ||
            !store.Entries()->WriteEntry(QStringLiteral("20240101"), WriteRtf(entry)).ok() ||
            !store.CloseEntriesTable())
            std::abort();
    }
    CJournalDoc doc(prompts);
    if (!doc.OnOpenDocument(path, prompts))
        std::abort();
    doc.Editor()->documentLayout();
    std::unique_ptr<SpellHighlighter> highlighter;
    if (state.range(0))
        highlighter = std::make_unique<SpellHighlighter>(doc.Editor(), English());
    for (auto _ : state) {
        if (!doc.GoToDay(JournalDate(2024, 1, 1), prompts) || !doc.GoToDay(JournalDate(2024, 1, 2), prompts))
            std::abort();
    }
    state.SetLabel(state.range(0) ? "marks on" : "marks off");
}
BENCHMARK(BM_MoveToLongEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
