/*
 * Settles which process is the running copy through a local socket, and passes file lists between
 * copies. Acquire first tries Listen; when that fails, HandOver connects as a client, and a
 * refused connection leads to RemoveStaleSocket and one more try. In the running copy,
 * OnNewConnection admits a peer and OnReadyRead gathers its bytes in m_buffers until DecodeRequest
 * finds a whole request. A connection has an entry in m_buffers only while its request is
 * unfinished. The client side blocks, while the listening side works from the event loop.
 */
#include "app/CInstanceGuard.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr quint32 kMagic = 0x51554c31; // "QUL1"
constexpr qint64 kMaxMessage = CInstanceGuard::kMaxRequestBytes;
constexpr int kWaitMs = 3000;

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
    // m_server is set only in the copy that listens, so a copy that handed over leaves the other's
    // socket file alone.
    if (m_server)
        m_server->close(); // removes the socket file
}

CInstanceGuard::Result CInstanceGuard::Acquire(const QStringList& files)
{
    if (m_path.isEmpty())
        return Result::Failed;
    // The running copy may have another working directory, so relative paths are resolved here.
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
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // listen() would replace a live socket only through removeServer(); without it an existing path fails.
    if (QFileInfo::exists(m_path) || !server->listen(m_path)) {
        delete server;
        return false;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &CInstanceGuard::OnNewConnection);
    return true;
}

CInstanceGuard::HandOverResult CInstanceGuard::HandOver(const QStringList& files)
{
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(kWaitMs)) {
        // Only a refusal means nobody listens; anything else may be a live copy that is busy.
        const bool refused = socket.error() == QLocalSocket::ConnectionRefusedError ||
                             socket.error() == QLocalSocket::ServerNotFoundError;
        return refused ? HandOverResult::NoListener : HandOverResult::NoAnswer;
    }
    // NoAnswer rather than NoListener, so Acquire does not go on to remove the socket.
    if (!PeerIsSameUser(socket.socketDescriptor())) {
        socket.abort();
        return HandOverResult::NoAnswer;
    }
    socket.write(EncodeRequest(files));
    if (!socket.waitForBytesWritten(kWaitMs))
        return HandOverResult::NoAnswer;
    // The first copy answers once it has the request.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kWaitMs))
            return HandOverResult::NoAnswer;
    }
    return socket.read(1) == "1" ? HandOverResult::Done : HandOverResult::NoAnswer;
}

void CInstanceGuard::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsSameUser(socket->socketDescriptor()) || m_buffers.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, {});
        // A request not sent whole in time is dropped with its connection.
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            m_buffers.remove(socket);
            socket->abort();
            socket->deleteLater();
        });
        timer->start(kRequestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void CInstanceGuard::OnReadyRead(QLocalSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end())
        return;
    // At most one byte past the limit is taken: an empty buffer reads up to 262144 + 4 + 1 =
    // 262149 bytes.
    it->append(socket->read(kMaxMessage + 4 - it->size() + 1));
    QStringList files;
    bool bad = false;
    if (!DecodeRequest(*it, &files, &bad)) {
        if (bad || it->size() > kMaxMessage + 4) {
            // The entry goes before abort, because abort can emit disconnected at once and that
            // handler also removes from m_buffers, which would leave the iterator invalid.
            m_buffers.erase(it);
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    m_buffers.erase(it);
    // The reply goes out before the signal, since the slots may open journals and wait on the user
    // while the later copy allows only 3000 ms for an answer.
    socket->write("1");
    socket->flush();
    emit activationRequested(files);
}
