// Spelling over a 20,000-word entry, each figure beside its baseline in the same run:
// - finding the misspelled words of its plain text, the dictionary's loading included, against
//   `hunspell -d en_US -l` over the same text (BM_FindMisspelled / BM_HunspellList);
// - rechecking after a one-word edit (BM_RecheckAfterEdit with our marks less the same edit with none) against
//   checking that paragraph alone (BM_CheckOneParagraph), and beside it the toolkit's floor: the same marks found
//   without any check (BM_RecheckAfterEdit/2);
// - moving to the day of that entry with the marks on and off (BM_MoveToLongEntry/1 and /0).
// Needs Debian's hunspell and hunspell-en-us; run with QT_QPA_PLATFORM=offscreen.

#include "doc/CJournalDoc.h"
#include "rtf/RtfWriter.h"
#include "spell/SpellChecker.h"
#include "spell/SpellHighlighter.h"
#include "store/CJournalStore.h"
#include "support/SilentPrompts.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSyntaxHighlighter>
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

qsizetype CountMisspelled(const SpellChecker& checker, const QString& text)
{
    return checker.MisspelledWords(text).size();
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

// The toolkit's own floor of marking as you type: the same marks on the same words, found by a plain text
// search for the few misspellings the text holds, with no word splitting and no dictionary.
class KnownMarks : public QSyntaxHighlighter
{
public:
    explicit KnownMarks(QTextDocument* document) : QSyntaxHighlighter(document) {}

protected:
    void highlightBlock(const QString& text) override
    {
        QTextCharFormat mark;
        mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        mark.setUnderlineColor(Qt::red);
        for (const char* wrong : {"teh", "wlaked", "rivver", "summmer", "frends", "supr"}) {
            const QString word = QString::fromLatin1(wrong);
            for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
                setFormat(int(at), int(word.size()), mark);
        }
    }
};

// The same two edits with no marks (/0), our marks (/1) and the floor's marks (/2): the difference to /0 is the
// recheck, ours or the toolkit's least.
void BM_RecheckAfterEdit(benchmark::State& state)
{
    QTextDocument document;
    document.documentLayout();
    std::unique_ptr<SpellHighlighter> highlighter;
    std::unique_ptr<KnownMarks> floor;
    if (state.range(0) == 1)
        highlighter = std::make_unique<SpellHighlighter>(&document, English());
    if (state.range(0) == 2)
        floor = std::make_unique<KnownMarks>(&document);
    document.setPlainText(LongText());
    document.setUndoRedoEnabled(false); // millions of edits
    if (highlighter)
        highlighter->FinishPendingCheck();
    QCoreApplication::processEvents();
    QTextCursor cursor(document.findBlockByNumber(200));
    cursor.movePosition(QTextCursor::EndOfWord);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("s"));
        cursor.deletePreviousChar();
    }
    static const char* const labels[] = {"two edits, no marks", "two edits, our marks", "two edits, floor's marks"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_RecheckAfterEdit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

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
