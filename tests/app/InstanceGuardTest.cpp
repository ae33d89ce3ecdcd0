/*
 * Runs CInstanceGuard against real Unix sockets in a temporary folder: taking the first place,
 * handing paths to the copy that has it, and refusing or dropping what does not fit. The fixture
 * derives one socket path, and the guards and raw clients of a test meet there. A guard that came
 * first serves its peers from the Qt event loop, so a test must keep that loop running, by
 * QSignalSpy::wait or RunEventsFor, while it expects a reaction.
 */
#include "app/CInstanceGuard.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <memory>
#include <thread>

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

TEST_F(InstanceGuardTest, MalformedRequestIsDropped)
{
    CInstanceGuard first(path);
    ASSERT_EQ(first.Acquire({}), CInstanceGuard::Result::First);
    QSignalSpy spy(&first, &CInstanceGuard::activationRequested);
    std::atomic<bool> disconnected{false};
    std::thread peer([&] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(3000))
            return;
        // The explicit length covers four length bytes and eight of text. Read with the high byte
        // first, the length is 0x7fffffff, over two billion bytes.
        s.write(QByteArray("\x7f\xff\xff\xff garbage", 12));
        s.waitForBytesWritten(3000);
        disconnected = !s.waitForReadyRead(3000) && s.state() != QLocalSocket::ConnectedState;
    });
    // The server answers nothing and drops the peer; the loop lets the server run meanwhile.
    std::atomic<bool> done{false};
    // Joining the peer here leaves the main thread free to run the server's events, for up to 100
    // rounds of 50 ms.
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
    // Peeks without blocking: 0 means the other end closed, EAGAIN means it is still open and
    // silent, and another error, such as a reset, counts as dropped.
    bool Dropped() const
    {
        char c = 0;
        const ssize_t r = ::recv(fd, &c, 1, MSG_DONTWAIT);
        return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
    int fd = -1;
    bool connected = false;
};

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

} // namespace
