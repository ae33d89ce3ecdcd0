// The running copy's single-instance socket under 1,000 clients that each send part of a request and stay
// connected, against the same copy left alone for the same time: the peak memory (maximum resident set) it gains.
// Target: less than 10 MB.

#include "app/CInstanceGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void RunEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("guard"));
    CInstanceGuard guard(path);
    if (guard.Acquire({}) != CInstanceGuard::Result::First)
        return 1;
    RunEvents(200);
    const long before = PeakKiB();
    RunEvents(1000); // the baseline: the same time with no client
    const long idle = PeakKiB();

    std::vector<int> clients;
    const QByteArray native = QFile::encodeName(path);
    // A request that promises 200 KiB and sends 4 KiB of it.
    QByteArray part(4 + 4096, 'x');
    part[0] = 0;
    part[1] = 3;
    part[2] = 0x20;
    part[3] = 0;
    for (int i = 0; i < 1000; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0)
            (void)::send(fd, part.constData(), static_cast<size_t>(part.size()), MSG_NOSIGNAL);
        clients.push_back(fd);
        if (i % 50 == 0)
            RunEvents(1);
    }
    RunEvents(1000);
    const long flooded = PeakKiB();
    for (int fd : clients)
        ::close(fd);
    std::printf("peak before %ld KiB, idle %ld KiB (+%ld), after 1000 half-sent clients %ld KiB (+%ld KiB)\n", before,
                idle, idle - before, flooded, flooded - idle);
    return flooded - idle < 10 * 1024 ? 0 : 2;
}
