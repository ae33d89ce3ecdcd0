// Ten years of jrnl entries (3,650 days, two entries a day of about 400 characters each, with tags) imported by
// `quillora-cli import --from jrnl` from jrnl's JSON export, beside the baseline in the same run: the batch import
// `quillora-cli import JOURNAL FILE...` of the same days as 3,650 YYYYMMDD.txt files holding the same text. Each
// iteration starts the program on a new empty journal (made outside the timing) and waits for it. Wall-clock
// time of the whole command. Target: the ratio BM_ImportJrnl / BM_BatchImportTxt within 1.5.

#include "support/RunQuietly.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kDays = 3650;

QString Sentence(QRandomGenerator& random, int length)
{
    static const char* words[] = {"morning", "walked", "the",    "river", "quiet", "letter", "from",    "Anna",
                                  "and",     "rain",   "garden", "work",  "late",  "supper", "chapter", "slept"};
    QString text;
    while (text.size() < length) {
        text += QLatin1String(words[random.bounded(int(std::size(words)))]);
        text += random.bounded(11) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text.trimmed() + QLatin1Char('.');
}

struct Sources
{
    Sources()
    {
        QRandomGenerator random(11);
        QJsonArray entries;
        QDir().mkpath(dir.filePath("txt"));
        for (int d = 0; d < kDays; ++d) {
            const QDate day = QDate(2010, 1, 1).addDays(d);
            QString txt;
            for (const char* time : {"08:15", "21:40"}) {
                const QString title = Sentence(random, 30);
                const QString body = Sentence(random, 400) + QStringLiteral(" @work");
                entries.append(QJsonObject{{"title", title},
                                           {"body", body},
                                           {"date", day.toString(Qt::ISODate)},
                                           {"time", time},
                                           {"starred", false},
                                           {"tags", QJsonArray{"@work"}}});
                txt += QStringLiteral("%1 %2\n%3\n\n").arg(QLatin1String(time), title, body);
            }
            const QString file = dir.filePath("txt/" + day.toString("yyyyMMdd") + ".txt");
            QFile out(file);
            ok = ok && out.open(QIODevice::WriteOnly) && out.write(txt.toUtf8()) > 0;
            files.push_back(file.toStdString());
        }
        QFile json(dir.filePath("journal.json"));
        ok = ok && json.open(QIODevice::WriteOnly) &&
             json.write(QJsonDocument(QJsonObject{{"tags", QJsonObject{{"@work", kDays * 2}}}, {"entries", entries}})
                            .toJson()) > 0;
        jrnl = dir.filePath("journal.json").toStdString();
    }
    QTemporaryDir dir;
    std::string jrnl;
    std::vector<std::string> files;
    bool ok = true;
};

Sources& TheSources()
{
    static Sources sources;
    return sources;
}

void RunImport(benchmark::State& state, bool jrnl)
{
    Sources& sources = TheSources();
    if (!sources.ok) {
        state.SkipWithError("the sources could not be written");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string journal =
            sources.dir.filePath(QStringLiteral("j%1-%2.qlb").arg(jrnl).arg(round++)).toStdString();
        const bool created = RunQuietly({QUILLORA_CLI, "create", journal, "--name", "Bench"}) == 0;
        std::vector<std::string> args{QUILLORA_CLI, "import"};
        if (jrnl) {
            args.insert(args.end(), {"--from", "jrnl", sources.jrnl, journal});
        } else {
            args.push_back(journal);
            args.insert(args.end(), sources.files.begin(), sources.files.end());
        }
        state.ResumeTiming();
        if (!created || RunQuietly(args) != 0) {
            state.SkipWithError("the import failed");
            return;
        }
    }
}

void BM_ImportJrnl(benchmark::State& state)
{
    RunImport(state, true);
}

void BM_BatchImportTxt(benchmark::State& state)
{
    RunImport(state, false);
}

BENCHMARK(BM_BatchImportTxt)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ImportJrnl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
