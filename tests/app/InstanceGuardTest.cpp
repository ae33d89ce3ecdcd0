#include "app/CInstanceGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class InstanceGuardTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = CInstanceGuard::SocketPath(CInstanceGuard::GuardName(QStringLiteral("Quillora")), dir.path());
};

TEST_F(InstanceGuardTest, SocketPathFromTheGuardName)
{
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
    std::thread second([&] {
        CInstanceGuard guard(path);
        result = static_cast<int>(guard.Acquire({QStringLiteral("rel/diary.qlb"), QStringLiteral("/abs/two.qlb")}));
    });
    ASSERT_TRUE(spy.wait(5000));
    second.join();
    EXPECT_EQ(result.load(), static_cast<int>(CInstanceGuard::Result::HandedOver));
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
    ASSERT_LT(static_cast<size_t>(native.size()), sizeof(addr.sun_path));
    memcpy(addr.sun_path, native.constData(), static_cast<size_t>(native.size()));
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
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
        s.write(QByteArray("\x7f\xff\xff\xff garbage", 12));
        s.waitForBytesWritten(3000);
        disconnected = !s.waitForReadyRead(3000) && s.state() != QLocalSocket::ConnectedState;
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

} // namespace
