// What recovery copies cost the user, side by side in one run:
// 1. typing: the time from a key press to its character painted in a 20 KB entry, with a copy taken every 2 s
//    against the same typing without copies (rounds alternate, so both see the same machine);
// 2. the copy's write of that entry against a plain program's write of the same bytes through the same steps
//    (temporary name, write, fsync, rename, the folder's fsync).
// Run under Xvfb with a window manager for the real paint path (QT_QPA_PLATFORM=xcb DISPLAY=:N); offscreen else.
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "doc/CRecoveryCopier.h"
#include "doc/RecoveryCopy.h"
#include "editor/CJournalView.h"
#include "rtf/RtfWriter.h"
#include "support/BenchEntries.h"
#include "support/SilentPrompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

class PaintClock : public QObject
{
public:
    qint64 lastPaint = 0;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint = clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
};

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

double Mean(const std::vector<double>& v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Types keys into the view for about seconds, one every 25 ms, and returns each key's time to its paint (µs).
std::vector<double> Type(CJournalView& view, PaintClock& paint, int keys)
{
    std::vector<double> latencies;
    QElapsedTimer pace;
    for (int i = 0; i < keys; ++i) {
        pace.start();
        const qint64 sent = paint.clock.nsecsElapsed();
        const QString text(QChar(u'a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, text);
        QApplication::sendEvent(view.viewport(), &press);
        QApplication::sendEvent(view.viewport(), &release);
        while (paint.lastPaint < sent && pace.elapsed() < 1000)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        latencies.push_back(static_cast<double>(paint.lastPaint - sent) / 1000.0);
        while (pace.elapsed() < 25)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return latencies;
}

// The plain program's write: the same steps as a copy's, no more.
bool PlainDurableWrite(const QString& path, const QByteArray& bytes)
{
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
    const int dir = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    ok = dir >= 0 && ::fsync(dir) == 0 && ok;
    if (dir >= 0)
        ::close(dir);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir work;
    qputenv("XDG_STATE_HOME", work.filePath(QStringLiteral("state")).toUtf8());
    SilentPrompts prompts;
    // A journal with a 20 KB entry in view.
    struct Dialogs : CDocDialogs
    {
        std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&,
                                                         CUserPrompts&) override
        {
            return JournalNameValues{QStringLiteral("Bench"), {}, false};
        }
        void ShowJournalInfo(const JournalInfo&) override {}
    } dialogs;
    struct FilePrompts : SilentPrompts
    {
        QString path;
        QString SaveFileName(const QString&, const QString&, const QString&) override { return path; }
    } filePrompts;
    filePrompts.path = work.filePath(QStringLiteral("bench.qlb"));
    CJournalDocManager creator(filePrompts);
    CJournalDoc* doc = creator.NewJournal(dialogs);
    if (!doc) {
        std::fprintf(stderr, "the journal could not be made\n");
        return 1;
    }
    FillTwentyKilobyteEntry(*doc->Editor());
    CJournalView view(*doc, prompts);
    view.resize(900, 700);
    view.show();
    PaintClock paint;
    paint.clock.start();
    view.viewport()->installEventFilter(&paint);
    QTextCursor end(doc->Editor());
    end.movePosition(QTextCursor::End);
    view.setTextCursor(end);
    view.setFocus();
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    const int keys = 240; // 6 s of typing a round: three copies at 2 s
    std::vector<double> with, without;
    (void)Type(view, paint, 40); // warm-up
    const QString folder = RecoveryFolder();
    for (int r = 0; r < rounds; ++r) {
        doc->SetRecoveryCopies(folder);
        doc->RecoveryCopier()->SetIntervals(CRecoveryCopier::kIdleMs, CRecoveryCopier::kIdleMs);
        const std::vector<double> a = Type(view, paint, keys);
        with.insert(with.end(), a.begin(), a.end());
        doc->SetRecoveryCopies({});
        const std::vector<double> b = Type(view, paint, keys);
        without.insert(without.end(), b.begin(), b.end());
    }
    std::printf("typing into a 20 KB entry, %d keys each way (platform %s)\n", keys * rounds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  key to paint, copies every 2 s: median %.0f us, p95 %.0f us, mean %.0f us\n", Percentile(with, 0.5),
                Percentile(with, 0.95), Mean(with));
    std::printf("  key to paint, no copies:        median %.0f us, p95 %.0f us, mean %.0f us\n",
                Percentile(without, 0.5), Percentile(without, 0.95), Mean(without));
    std::printf("  ratio (target <= 1.1): median %.2f, p95 %.2f, mean %.2f\n",
                Percentile(with, 0.5) / Percentile(without, 0.5), Percentile(with, 0.95) / Percentile(without, 0.95),
                Mean(with) / Mean(without));

    // The write itself: encoding and writing a copy against the plain program's steps on the same bytes.
    RecoveryCopy copy{doc->CanonicalPath(), QStringLiteral("20270103"), QDateTime::currentDateTimeUtc(),
                      doc->StoredEntryHash(), WriteRtf(*doc->Editor())};
    const QString ours = folder + QStringLiteral("/bench.qlrecovery");
    const QString plain = folder + QStringLiteral("/plain.copy");
    const QByteArray bytes = EncodeRecoveryCopy(copy, nullptr);
    std::vector<double> oursTimes, plainTimes;
    for (int i = 0; i < 60; ++i) {
        QElapsedTimer t;
        t.start();
        if (!WriteRecoveryFile(ours, EncodeRecoveryCopy(copy, nullptr)))
            return 1;
        oursTimes.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        t.start();
        if (!PlainDurableWrite(plain, bytes))
            return 1;
        plainTimes.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::printf("writing a copy of %lld bytes, 60 each way\n", static_cast<long long>(bytes.size()));
    std::printf("  recovery copy (encode, temporary, fsync, rename, folder fsync): median %.0f us\n",
                Percentile(oursTimes, 0.5));
    std::printf("  plain program, same steps on the same bytes:                   median %.0f us\n",
                Percentile(plainTimes, 0.5));
    std::printf("  ratio (target <= 1.2): %.2f\n", Percentile(oursTimes, 0.5) / Percentile(plainTimes, 0.5));
    doc->OnCloseDocument(prompts);
    return 0;
}
