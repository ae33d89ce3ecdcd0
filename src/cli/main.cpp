#include "cli/Cli.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Every failure is one line of our own on standard error; Qt's remarks about the session would only add noise.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "quillora-cli: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(QuietMessages);
    // Entries are converted through QTextDocument, which needs a GUI application but never a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QFile in;
    QFile out;
    QFile err;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly) ||
        !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 1;
    CliIo io{&in, &out, &err, AskPasswordOnTerminal};
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = RunCli(args, io);
    out.flush();
    return code;
}
