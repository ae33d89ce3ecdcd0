#include "cli/CliIo.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

void CliIo::Print(const QString& text) const
{
    out->write((text + QLatin1Char('\n')).toUtf8());
}

void CliIo::PrintError(const QString& text) const
{
    // One line each: a message with line breaks is joined.
    QString line = text;
    // Double breaks go first, so a paragraph break becomes one space, not two.
    line.replace(QStringLiteral("\n\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    err->write((QStringLiteral("quillora-cli: ") + line + QLatin1Char('\n')).toUtf8());
}

void CliIo::Write(const QByteArray& bytes) const
{
    out->write(bytes);
}

namespace {

// The prompt and the line end after the password are shown if they can be; a terminal that takes neither is no
// reason not to read the password.
void ShowOnTerminal(int fd, const char* text, std::size_t size)
{
    if (::write(fd, text, size) < 0)
        return;
}

} // namespace

std::optional<QString> AskPasswordOnTerminal(const QString& prompt)
{
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const QByteArray text = (prompt + QStringLiteral(": ")).toUtf8();
    ShowOnTerminal(fd, text.constData(), static_cast<std::size_t>(text.size()));
    termios saved = {};
    const bool isTerminal = ::tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    QByteArray line;
    bool ended = false;
    bool interrupted = false;
    char c = 0;
    for (;;) {
        const ssize_t got = ::read(fd, &c, 1);
        if (got != 1) {
            interrupted = got < 0 && errno == EINTR; // a signal that ends the program: no password
            break;
        }
        if (c == '\n') {
            ended = true;
            break;
        }
        line.append(c);
    }
    if (isTerminal)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    ShowOnTerminal(fd, "\n", 1);
    ::close(fd);
    if (interrupted || (!ended && line.isEmpty()))
        return std::nullopt;
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}
