#include "cli/Cli.h"
#include "store/JournalLock.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

// Every failure is one line of our own on standard error; Qt's remarks about the session would only add noise.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quillora-cli: %s\n", message.toLocal8Bit().constData());
}

// SIGTERM, SIGHUP and SIGINT wait until the command is done: a write in progress finishes, then the program exits
// with 128 + the signal. The handler is installed without SA_RESTART, so a wait for the terminal (a password)
// ends at once.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void OnEndSignal(int signalNumber)
{
    g_signal = signalNumber;
}

// A command handles one entry after another, each of megabytes in a photo journal (its RTF, the document, the
// text written back): kept in the heap instead of mapped and returned to the system for each, the pages are not
// faulted in and zeroed again for every entry (an import ran 2.5 times as fast). The process ends soon after.
void KeepLargeBuffersInTheHeap()
{
    (void)mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    (void)mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
    (void)mallopt(M_TOP_PAD, 64 * 1024 * 1024);
}

void DeferEndSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT})
        (void)::sigaction(signalNumber, &action, nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    KeepLargeBuffersInTheHeap();
    DeferEndSignals();
    qInstallMessageHandler(QuietMessages);
    JournalLock::SetHolderOfThisProcess(JournalLock::Holder::CommandLine);
    // The command line is ours: taken before Qt removes what it reads as its own options ("--name" is one of
    // them on X11).
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Only the commands that lay out text (QTextDocument) pay for the GUI application and its fonts; they never
    // need a screen, whatever platform the session names.
    std::unique_ptr<QCoreApplication> app;
    if (CliNeeds(args) == CliApplication::Gui) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }

    QFile in;
    QFile out;
    QFile err;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly) ||
        !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    CliIo io{&in, &out, &err, AskPasswordOnTerminal};
    const int code = RunCli(args, io);
    out.flush();
    if (g_signal != 0)
        return 128 + g_signal;
    return code;
}
