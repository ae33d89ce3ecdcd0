#include "app/CInstanceGuard.h"

#include <QDataStream>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class InstanceGuardTest : public ::testing::Test
{
protected:
    // Must stay above path, whose initializer already asks this member for its folder.
    QTemporaryDir dir;
    QString path = CInstanceGuard::SocketPath(CInstanceGuard::GuardName(QStringLiteral("Quillora")), dir.path());
};

TEST_F(InstanceGuardTest, SocketPathFromTheGuardName)
{
    // The line break ends the name: only "Quillora" is kept and " Class" is added, so the result
    // equals that of the plain name.
    EXPECT_EQ(CInstanceGuard::GuardName(QStringLiteral("Quillora\nmore")), QStringLiteral("Quillora Class"));
    EXPECT_EQ(path, dir.path() + QStringLiteral("/Quillora Class"));
}

TEST_F(InstanceGuardTest, FirstCopyListensWithUserOnlyAccess)
{
    {
        CInstanceGuard guard(path);
        ASSERT_EQ(guard.Acquire({}), CInstanceGuard::Result::First);
        struct stat st
        {
        };
        ASSERT_EQ(lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        // The mask picks the group and other bits: mode 0600 gives 0, while 0640 would leave 040
        // and fail.
        EXPECT_EQ(st.st_mode & 077, 0u);
        EXPECT_EQ(st.st_uid, getuid());
    }
    EXPECT_FALSE(QFileInfo::exists(path)) << "the socket goes with the copy that made it";
}

TEST_F(InstanceGuardTest, SecondCopyHandsOverAbsolutePaths)
{
    CInstanceGuard first(path);
    ASSERT_EQ(first.Acquire({}), CInstanceGuard::Result::First);
    QSignalSpy spy(&first, &CInstanceGuard::activationRequested);

    std::atomic<int> result{-1};
    // Acquire runs on a thread of its own because the first guard can only answer while this
    // thread runs its event loop, which spy.wait does below.
    std::thread second([&] {
        CInstanceGuard guard(path);
        result = static_cast<int>(guard.Acquire({QStringLiteral("rel/diary.qlb"), QStringLiteral("/abs/two.qlb")}));
    });
    ASSERT_TRUE(spy.wait(5000));
    second.join();
    EXPECT_EQ(result.load(), static_cast<int>(CInstanceGuard::Result::HandedOver));
    // The relative path is resolved against the working directory of the sender; the absolute one
    // arrives unchanged.
    EXPECT_EQ(spy.at(0).at(0).toStringList(),
              (QStringList{QDir::current().absoluteFilePath(QStringLiteral("rel/diary.qlb")),
                           QStringLiteral("/abs/two.qlb")}));
}

TEST_F(InstanceGuardTest, StaleSocketOfACrashedCopyIsReplaced)
{
    // A socket file nobody listens on, as a crash leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // Strictly less, so that one zero byte of the cleared address is left to end the path.
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(addr.sun_path));
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Closing the descriptor does not remove the file, and a later connect to it is refused.
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    CInstanceGuard guard(path);
    EXPECT_EQ(guard.Acquire({}), CInstanceGuard::Result::First);
}

TEST_F(InstanceGuardTest, AFileThatIsNoSocketIsLeftAlone)
{
    {
        std::ofstream f(QFile::encodeName(path).constData());
        f << "not a socket";
    }
    CInstanceGuard guard(path);
    EXPECT_EQ(guard.Acquire({}), CInstanceGuard::Result::Failed);
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_EQ(CInstanceGuard(QString()).Acquire({}), CInstanceGuard::Result::Failed);
}

// A raw client of the socket: connects, sends bytes, and can tell whether the other end has let it go.
struct RawClient
{
    explicit RawClient(const QString& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray native = QFile::encodeName(path);
        memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    }
    ~RawClient() { close(fd); }
    void Send(const QByteArray& bytes) const
    {
        (void)::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
    }
    // Waits up to ms for the other end to answer or let go; true when it let go without a word.
    bool WaitDropped(int ms) const
    {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) > 0 && Dropped();
    }
    bool Dropped() const
    {
        char c = 0;
        const ssize_t r = ::recv(fd, &c, 1, MSG_DONTWAIT);
        return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    int fd = -1;
    bool connected = false;
};

TEST_F(InstanceGuardTest, MalformedRequestIsDropped)
{
    CInstanceGuard first(path);
    ASSERT_EQ(first.Acquire({}), CInstanceGuard::Result::First);
    QSignalSpy spy(&first, &CInstanceGuard::activationRequested);
    std::atomic<bool> disconnected{false};
    std::thread peer([&] {
        RawClient s(path);
        if (!s.connected)
            return;
        s.Send(QByteArray("\x7f\xff\xff\xff garbage", 12));
        disconnected = s.WaitDropped(3000);
    });
    // The server answers nothing and drops the peer; the loop lets the server run meanwhile.
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        peer.join();
        done = true;
    });
    for (int i = 0; i < 100 && !done; ++i)
        spy.wait(50);
    watcher.join();
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_TRUE(disconnected.load());
}

// Runs the loop for the whole time given, whatever arrives meanwhile.
void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Half-sent requests cannot pile up: four connections at most are kept, each for three seconds at most.
TEST_F(InstanceGuardTest, HalfSentRequestsAreCappedAndTimedOut)
{
    CInstanceGuard first(path);
    ASSERT_EQ(first.Acquire({}), CInstanceGuard::Result::First);
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 7; ++i) {
        clients.push_back(std::make_unique<RawClient>(path));
        ASSERT_TRUE(clients.back()->connected);
        // The length 4 is given because the bytes begin with zero, where a plain string would end.
        // Ten of 256 bytes leave the request incomplete.
        clients.back()->Send(QByteArray("\x00\x00\x01\x00", 4) + QByteArray(10, 'x')); // 256 bytes promised
    }
    // Well below the request timeout, so the drops counted next come from the cap: 7 clients less
    // 4 kept makes 3.
    RunEventsFor(500);
    int dropped = 0;
    for (const auto& c : clients)
        dropped += c->Dropped() ? 1 : 0;
    EXPECT_EQ(dropped, 7 - CInstanceGuard::kMaxConnections);
    RunEventsFor(CInstanceGuard::kRequestTimeoutMs + 500);
    for (const auto& c : clients)
        EXPECT_TRUE(c->Dropped());
}

// A first copy that listens but is slow to answer is not taken for crashed: its socket stays, and the new start
// says so.
TEST_F(InstanceGuardTest, ASlowFirstCopyIsNotReplaced)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // The kernel completes a connect into this backlog without an accept, so the guard gets a
    // connection but no answer.
    ASSERT_EQ(listen(fd, 4), 0); // listens, never answers
    CInstanceGuard guard(path);
    EXPECT_EQ(guard.Acquire({}), CInstanceGuard::Result::NotAnswering);
    struct stat st
    {
    };
    EXPECT_EQ(lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    close(fd);
}

// A path is used whole or not at all: one that does not fit a socket address fails, it is never cut short.
TEST_F(InstanceGuardTest, APathTooLongForASocketFails)
{
    const int longest = static_cast<int>(sizeof(sockaddr_un::sun_path)) - 1;
    const struct
    {
        int length;
        CInstanceGuard::Result result;
    } cases[] = {{longest, CInstanceGuard::Result::First}, {longest + 1, CInstanceGuard::Result::Failed}};
    for (const auto& c : cases) {
        const QString name = QStringLiteral(" Class");
        const int padding = c.length - static_cast<int>(dir.path().size()) - 2 - static_cast<int>(name.size());
        ASSERT_GT(padding, 0);
        QDir(dir.path()).mkdir(QString(padding, QLatin1Char('d')));
        const QString longPath =
            dir.path() + QLatin1Char('/') + QString(padding, QLatin1Char('d')) + QLatin1Char('/') + name;
        ASSERT_EQ(longPath.size(), c.length);
        CInstanceGuard guard(longPath);
        EXPECT_EQ(guard.Acquire({}), c.result) << c.length;
        // Nothing under a shortened name either.
        const QStringList made = QDir(QFileInfo(longPath).path())
                                     .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(made, c.result == CInstanceGuard::Result::First ? QStringList{name} : QStringList()) << c.length;
    }
}

// A socket that took the path after ours was removed belongs to whoever made it: our end leaves it.
TEST_F(InstanceGuardTest, OnlyOurOwnSocketIsRemovedAtTheEnd)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    {
        CInstanceGuard guard(path);
        ASSERT_EQ(guard.Acquire({}), CInstanceGuard::Result::First);
        ASSERT_EQ(unlink(native.constData()), 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    }
    struct stat st
    {
    };
    EXPECT_EQ(lstat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    close(fd);
}

// What goes over the socket, written out here as a copy built earlier sends and answers it: a big-endian length,
// then the magic and the file list as a Qt 6.4 data stream; the answer is "1".
QByteArray OlderCopyRequest(const QStringList& files)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x51554c31) << files;
    const auto size = static_cast<quint32>(body.size());
    const char length[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return QByteArray(length, 4) + body;
}

// A running copy of its own making at path: it takes one connection, reads the request whole if asked to, sends
// answer and hangs up.
struct FakeRunningCopy
{
    FakeRunningCopy(const QString& path, bool readRequest, QByteArray answer) : native(QFile::encodeName(path))
    {
        listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
        listening = bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && listen(listener, 4) == 0;
        if (!listening)
            return;
        server = std::thread([this, readRequest, answer] {
            const int c = accept(listener, nullptr, nullptr);
            char chunk[4096];
            while (readRequest && (received.size() < 4 || received.size() < 4 + BodySize())) {
                const ssize_t n = recv(c, chunk, sizeof(chunk), 0);
                if (n <= 0)
                    break;
                received.append(chunk, n);
            }
            if (!answer.isEmpty())
                (void)send(c, answer.constData(), static_cast<size_t>(answer.size()), MSG_NOSIGNAL);
            close(c);
        });
    }
    ~FakeRunningCopy()
    {
        if (server.joinable())
            server.join();
        close(listener);
        unlink(native.constData());
    }
    qsizetype BodySize() const
    {
        const auto* b = reinterpret_cast<const unsigned char*>(received.constData());
        return qsizetype(b[0]) << 24 | qsizetype(b[1]) << 16 | qsizetype(b[2]) << 8 | qsizetype(b[3]);
    }
    QByteArray native;
    int listener = -1;
    bool listening = false;
    QByteArray received;
    std::thread server;
};

TEST_F(InstanceGuardTest, TalksWithOlderCopies)
{
    const QStringList files{QStringLiteral("/home/u/diary.qlb"), QStringLiteral("/home/u/Tagebuch ä.qlb")};
    {
        CInstanceGuard first(path);
        ASSERT_EQ(first.Acquire({}), CInstanceGuard::Result::First);
        QSignalSpy spy(&first, &CInstanceGuard::activationRequested);
        RawClient older(path);
        ASSERT_TRUE(older.connected);
        older.Send(OlderCopyRequest(files));
        ASSERT_TRUE(spy.wait(5000));
        EXPECT_EQ(spy.at(0).at(0).toStringList(), files);
        pollfd p{older.fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 3000), 0);
        char answer = 0;
        EXPECT_EQ(recv(older.fd, &answer, 1, 0), 1);
        EXPECT_EQ(answer, '1');
    }
    FakeRunningCopy older(path, true, "1");
    ASSERT_TRUE(older.listening);
    CInstanceGuard later(path);
    EXPECT_EQ(later.Acquire(files), CInstanceGuard::Result::HandedOver);
    older.server.join();
    EXPECT_EQ(older.received, OlderCopyRequest(files));
}

// A running copy that hangs up or answers something else has not taken the files, and its socket stays; the later
// copy is not ended by the broken connection.
TEST_F(InstanceGuardTest, AnUnansweredHandOverIsNotAnswering)
{
    const struct
    {
        bool readRequest;
        const char* answer;
    } cases[] = {{false, ""}, {true, "0"}};
    for (const auto& c : cases) {
        FakeRunningCopy running(path, c.readRequest, c.answer);
        ASSERT_TRUE(running.listening);
        CInstanceGuard later(path);
        // A request near the largest taken, more than a socket buffer holds: the hang-up comes while it is being
        // sent.
        EXPECT_EQ(later.Acquire(QStringList(5000, QStringLiteral("/a/long/journal/path.qlb"))),
                  CInstanceGuard::Result::NotAnswering)
            << c.answer;
        running.server.join();
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

} // namespace
