#include "app/CInstanceGuard.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 kMagic = 0x51554c31; // "QUL1"
constexpr qint64 kMaxMessage = CInstanceGuard::kMaxRequestBytes;
constexpr int kWaitMs = 3000;
constexpr int kListenBacklog = 50;

// A message is a four-byte big-endian body length, then the body: magic and file list. With no
// files the body is 4 + 4 = 8 bytes and the message 12; the single path "/a" adds a 4-byte length
// and 4 bytes of UTF-16, giving 16 and 20.
QByteArray EncodeRequest(const QStringList& files)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << kMagic << files;
    }
    QByteArray message;
    QDataStream framed(&message, QIODevice::WriteOnly);
    framed << static_cast<quint32>(body.size());
    message.append(body);
    return message;
}

// Decodes one whole request from buffer; false while it is incomplete. *bad is set for a malformed one.
bool DecodeRequest(const QByteArray& buffer, QStringList* files, bool* bad)
{
    *bad = false;
    if (buffer.size() < 4)
        return false;
    QDataStream in(buffer);
    quint32 size = 0;
    in >> size;
    // An oversized length is refused from the first four bytes, before the body is waited for.
    // 262144 is still accepted, 262145 is not.
    if (size > kMaxMessage) {
        *bad = true;
        return false;
    }
    if (buffer.size() < 4 + static_cast<qint64>(size))
        return false;
    QDataStream body(buffer.mid(4, size));
    body.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    // A list cut short inside the body leaves the stream status other than Ok, so it counts as
    // malformed, not as incomplete.
    body >> magic >> *files;
    *bad = magic != kMagic || body.status() != QDataStream::Ok;
    return !*bad;
}

// The socket address of path; false when the path does not fit (it is never cut short).
bool MakeAddress(const QByteArray& path, sockaddr_un* addr)
{
    *addr = sockaddr_un{};
    addr->sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof(addr->sun_path))
        return false;
    memcpy(addr->sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

int NewSocket()
{
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

// Waits until fd is ready for events or the deadline passes; false on a timeout or an error.
bool WaitFor(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (r > 0)
            return true;
        if (r == 0 || errno != EINTR)
            return false;
    }
}

// A socket file of ours that no copy listens on any more.
bool RemoveStaleSocket(const QString& path)
{
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(path);
    // lstat does not follow a symbolic link, so a link at this path fails the socket test below
    // and stays. A path that is already gone counts as removed.
    if (lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return false;
    return unlink(native.constData()) == 0;
}

} // namespace

bool PeerIsSameUser(qintptr socketDescriptor)
{
    struct ucred cred
    {
    };
    socklen_t len = sizeof(cred);
    // The kernel supplies these credentials, not the peer. A failed query counts as a different
    // user.
    if (getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof(cred))
        return false;
    return cred.uid == getuid();
}

QString CInstanceGuard::GuardName(const QString& programTitle)
{
    return programTitle.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(" Class");
}

QString CInstanceGuard::SocketPath(const QString& guardName, const QString& runtimeDir)
{
    // RuntimeLocation is $XDG_RUNTIME_DIR, checked by Qt to be the user's own folder with 0700 access.
    const QString dir =
        runtimeDir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : runtimeDir;
    if (dir.isEmpty())
        return {};
    return QDir(dir).filePath(guardName);
}

CInstanceGuard::CInstanceGuard(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

CInstanceGuard::~CInstanceGuard()
{
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        delete it->notifier;
        delete it->timer;
        close(it.key());
    }
    if (m_listenFd < 0)
        return;
    delete m_listenNotifier;
    close(m_listenFd);
    // The file goes only while it is the one we bound: a copy started after ours was removed may own the path now.
    struct stat st
    {
    };
    const QByteArray native = QFile::encodeName(m_path);
    if (lstat(native.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && static_cast<quint64>(st.st_dev) == m_device &&
        static_cast<quint64>(st.st_ino) == m_inode)
        unlink(native.constData());
}

CInstanceGuard::Result CInstanceGuard::Acquire(const QStringList& files)
{
    sockaddr_un addr{};
    if (!MakeAddress(QFile::encodeName(m_path), &addr))
        return Result::Failed;
    QStringList absolute;
    for (const QString& f : files)
        absolute << QFileInfo(f).absoluteFilePath();
    // Two attempts: a stale socket is removed between them.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (Listen())
            return Result::First;
        switch (HandOver(absolute)) {
        case HandOverResult::Done:
            return Result::HandedOver;
        case HandOverResult::NoAnswer:
            return Result::NotAnswering;
        case HandOverResult::NoListener:
            break;
        }
        if (!RemoveStaleSocket(m_path))
            return Result::Failed;
    }
    return Result::Failed;
}

bool CInstanceGuard::Listen()
{
    sockaddr_un addr{};
    const QByteArray native = QFile::encodeName(m_path);
    if (!MakeAddress(native, &addr))
        return false;
    const int fd = NewSocket();
    if (fd < 0)
        return false;
    // Linux makes the file with the socket's own mode less the umask, so it is user-only from the start; and no one
    // can connect before listen(), which comes after the chmod. bind() fails when the path exists: a copy runs, or a
    // stale socket lies there.
    struct stat st
    {
    };
    if (fchmod(fd, S_IRWXU) != 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return false;
    }
    if (chmod(native.constData(), S_IRWXU) != 0 || lstat(native.constData(), &st) != 0 ||
        listen(fd, kListenBacklog) != 0) {
        close(fd);
        unlink(native.constData());
        return false;
    }
    m_listenFd = fd;
    m_device = static_cast<quint64>(st.st_dev);
    m_inode = static_cast<quint64>(st.st_ino);
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &CInstanceGuard::OnNewConnection);
    return true;
}

CInstanceGuard::HandOverResult CInstanceGuard::HandOver(const QStringList& files)
{
    sockaddr_un addr{};
    if (!MakeAddress(QFile::encodeName(m_path), &addr))
        return HandOverResult::NoAnswer;
    const int fd = NewSocket();
    if (fd < 0)
        return HandOverResult::NoAnswer;
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};

    // A full backlog is a copy that is busy: the connection is tried again until the time is up.
    QDeadlineTimer deadline(kWaitMs);
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0)
            break;
        if (errno == EINTR)
            continue;
        // Only a refusal means nobody listens; anything else may be a live copy that is busy.
        if (errno == ECONNREFUSED || errno == ENOENT)
            return HandOverResult::NoListener;
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t len = sizeof(error);
            if (!WaitFor(fd, POLLOUT, deadline) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                return HandOverResult::NoAnswer;
            if (error == 0)
                break;
            return error == ECONNREFUSED || error == ENOENT ? HandOverResult::NoListener : HandOverResult::NoAnswer;
        }
        if (errno != EAGAIN || deadline.hasExpired())
            return HandOverResult::NoAnswer;
        poll(nullptr, 0, 10);
    }
    if (!PeerIsSameUser(fd))
        return HandOverResult::NoAnswer;

    const QByteArray message = EncodeRequest(files);
    deadline.setRemainingTime(kWaitMs);
    for (qsizetype sent = 0; sent < message.size();) {
        const ssize_t n =
            send(fd, message.constData() + sent, static_cast<size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (n >= 0)
            sent += n;
        else if (errno != EINTR && (errno != EAGAIN || !WaitFor(fd, POLLOUT, deadline)))
            return HandOverResult::NoAnswer;
    }
    // The first copy answers once it has the request.
    deadline.setRemainingTime(kWaitMs);
    for (;;) {
        char answer = 0;
        const ssize_t n = recv(fd, &answer, 1, 0);
        if (n == 1)
            return answer == '1' ? HandOverResult::Done : HandOverResult::NoAnswer;
        if (n == 0 || (errno != EINTR && (errno != EAGAIN || !WaitFor(fd, POLLIN, deadline))))
            return HandOverResult::NoAnswer;
    }
}

void CInstanceGuard::OnNewConnection()
{
    for (;;) {
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // Out of descriptors, say: the waiting connection would wake us at once again, so wait a little.
                m_listenNotifier->setEnabled(false);
                QTimer::singleShot(100, m_listenNotifier, [n = m_listenNotifier] { n->setEnabled(true); });
            }
            return;
        }
        if (!PeerIsSameUser(fd) || m_pending.size() >= kMaxConnections) {
            close(fd);
            continue;
        }
        Pending& pending = m_pending[fd];
        pending.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(pending.notifier, &QSocketNotifier::activated, this, [this, fd] { OnReadyRead(fd); });
        // A request not sent whole in time is dropped with its connection.
        pending.timer = new QTimer(this);
        pending.timer->setSingleShot(true);
        connect(pending.timer, &QTimer::timeout, this, [this, fd] { Drop(fd); });
        pending.timer->start(kRequestTimeoutMs);
    }
}

void CInstanceGuard::OnReadyRead(int fd)
{
    auto it = m_pending.find(fd);
    if (it == m_pending.end())
        return;
    QByteArray& buffer = it->buffer;
    // Reads what has come, one byte more than a request may hold at most, so that a longer one is seen.
    bool closed = false;
    while (buffer.size() <= kMaxMessage + 4) {
        char chunk[16 * 1024];
        const size_t room = static_cast<size_t>(std::min<qint64>(sizeof(chunk), kMaxMessage + 4 - buffer.size() + 1));
        const ssize_t n = recv(fd, chunk, room, 0);
        if (n > 0) {
            buffer.append(chunk, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
            break;
        }
    }
    QStringList files;
    bool bad = false;
    if (!DecodeRequest(buffer, &files, &bad)) {
        if (bad || closed || buffer.size() > kMaxMessage + 4)
            Drop(fd);
        return;
    }
    (void)send(fd, "1", 1, MSG_NOSIGNAL);
    Drop(fd);
    emit activationRequested(files);
}

void CInstanceGuard::Drop(int fd)
{
    const auto it = m_pending.find(fd);
    if (it == m_pending.end())
        return;
    // Either may be the sender of the call under way: they go once it returns.
    it->notifier->setEnabled(false);
    it->notifier->deleteLater();
    it->timer->stop();
    it->timer->deleteLater();
    m_pending.erase(it);
    close(fd);
}
