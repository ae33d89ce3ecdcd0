/*
 * Checks that replacing a file leaves either the old content or the new one, never a mixture, and
 * no stray files beside it. The tests pass their own writer function to WriteFileAtomically to
 * break off in the middle, once by reporting failure and once by ending the process. They then
 * compare the content, permissions and folder listing with what stood there before.
 */
#include "store/AtomicFile.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

mode_t ModeOf(const QString& path)
{
    // The mask drops the file type bits, so the result can be compared directly with a mode such
    // as 0600.
    struct stat st = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

QStringList Entries(const QString& dir)
{
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Writes the first half of the data, then fails as a full disk would.
bool HalfThenFail(int fd, const QByteArray& data)
{
    const auto half = static_cast<std::size_t>(data.size() / 2);
    // The write comes first and must run; the result is false whether or not it succeeded. Of 5914
    // bytes, 2957 reach the file.
    return ::write(fd, data.constData(), half) == static_cast<ssize_t>(half) && false;
}

} // namespace

TEST(AtomicFile, NewFileIsPrivateAndExistingKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.QLB");
    ASSERT_TRUE(WriteFileAtomically(path, "first"));
    EXPECT_EQ(ModeOf(path), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // The mode was changed to 0640 in between, so a replacement made with the default 0600 would
    // show.
    ASSERT_TRUE(WriteFileAtomically(path, "second"));
    EXPECT_EQ(testfiles::ReadAll(path), "second");
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(Entries(dir.path()), QStringList{"diary.QLB"});
}

TEST(AtomicFile, WriteThroughASymbolicLinkReplacesItsTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("real.QLB");
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    ASSERT_TRUE(QFile::link(target, dir.filePath("link.QLB")));
    ASSERT_TRUE(WriteFileAtomically(dir.filePath("link.QLB"), "new"));
    // The link must survive as a link; a rename onto its own path would have put a plain file
    // there.
    EXPECT_TRUE(QFileInfo(dir.filePath("link.QLB")).isSymLink());
    EXPECT_EQ(testfiles::ReadAll(target), "new");
}

TEST(AtomicFile, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.QLB");
    const QByteArray old(5914, 'o');
    ASSERT_TRUE(WriteFileAtomically(path, old));
    xbase::Status error;
    EXPECT_FALSE(WriteFileAtomically(path, QByteArray(5914, 'n'), &error, HalfThenFail));
    EXPECT_FALSE(error.ok());
    EXPECT_EQ(testfiles::ReadAll(path), old);
    EXPECT_EQ(Entries(dir.path()), QStringList{"diary.QLB"});

    // A folder that cannot take the temporary file fails cleanly too.
    EXPECT_FALSE(WriteFileAtomically(dir.filePath("missing/diary.QLB"), old, &error));
    EXPECT_EQ(error.code(), xbase::StatusCode::NotFound);
}

// A process killed halfway through writing the new content leaves the old file whole.
TEST(AtomicFile, KilledWriterLeavesTheOldFileIntact)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.QLB");
    const QByteArray old(5914, 'o');
    ASSERT_TRUE(WriteFileAtomically(path, old));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit: returning would run the remaining tests a second time
    // and let its copy of QTemporaryDir delete the parent's folder.
    if (child == 0) {
        (void)WriteFileAtomically(path, QByteArray(5914, 'n'), nullptr, [](int fd, const QByteArray& data) {
            (void)HalfThenFail(fd, data);
            ::_exit(3); // dies before the rename
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Code 3 proves that the child ended inside the writer; had WriteFileAtomically returned, it
    // would be 0.
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(testfiles::ReadAll(path), old);
}
