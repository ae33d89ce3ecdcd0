#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// Keeps Quillora to one copy per user. The first copy listens on a local socket in the user's runtime folder
// (user-only access); a later copy connects there, hands over the journals it was asked to open and exits.
// Both sides check that the other end belongs to the same user, so another user can never capture a start.
class CInstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum class Result
    {
        First,        // this copy runs: it listens now
        HandedOver,   // another copy runs and took the files
        NotAnswering, // another copy listens but did not take the files in time: it is not taken for crashed
        Failed        // no socket could be set up
    };

    // What the running copy accepts: this many connections at once, a request of at most this many bytes, sent
    // whole within this time; anything else is dropped, so that peers cannot make it grow or hang.
    static constexpr int kMaxConnections = 4;
    static constexpr qint64 kMaxRequestBytes = 256 * 1024;
    static constexpr int kRequestTimeoutMs = 3000;

    // "Quillora" gives "Quillora Class".
    static QString GuardName(const QString& programTitle);
    // The socket's full path in runtimeDir; empty runtimeDir means the user's runtime folder.
    static QString SocketPath(const QString& guardName, const QString& runtimeDir = QString());

    explicit CInstanceGuard(QString socketPath, QObject* parent = nullptr);
    ~CInstanceGuard() override;

    // Becomes the running copy, or hands files (made absolute) to the copy that runs. A socket left behind by a
    // copy that crashed (one that refuses connections: nobody listens) is removed; a copy that listens but is slow
    // to answer is NotAnswering, and its socket stays. A path too long for a socket address is Failed. Blocks for at
    // most a few seconds while handing over.
    Result Acquire(const QStringList& files);
    const QString& SocketPath() const { return m_path; }

signals:
    // A later copy started: bring the window forward and open files.
    void activationRequested(const QStringList& files);

private:
    bool Listen();
    enum class HandOverResult
    {
        Done,
        NoListener, // the connection was refused: the socket is stale
        NoAnswer,
    };
    HandOverResult HandOver(const QStringList& files);
    void OnNewConnection();
    void OnReadyRead(int fd);
    void Drop(int fd);

    // A connection whose request has not come whole yet.
    struct Pending
    {
        QSocketNotifier* notifier = nullptr;
        QTimer* timer = nullptr;
        QByteArray buffer;
    };

    QString m_path;
    int m_listenFd = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    // The socket file as bound, so that only our own is removed at the end.
    quint64 m_device = 0;
    quint64 m_inode = 0;
    QHash<int, Pending> m_pending;
};

// True when the peer of the connected local socket descriptor runs as this process's user.
bool PeerIsSameUser(qintptr socketDescriptor);
