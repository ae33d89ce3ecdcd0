/*
 * Lets one writer, or several backups, hold a journal by locking single bytes of its lock file.
 * Take locks byte 0 exclusively and then one more byte that tells its kind; a refused caller
 * probes those bytes to name the holder. TakeForBackup ends with a shared lock on byte 0, which
 * keeps writers out and lets other backups in. The open descriptor in m_fd is the lock itself: the
 * contents are read and written through it, and closing it gives everything up.
 */
#include "store/JournalLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Shared by the whole process and read at the moment Take marks its byte, so set it before the
// first lock; a later change does not alter a mark already made.
JournalLock::Holder g_holder = JournalLock::Holder::Program;

// Locks may lie beyond the end of a file, so these bytes need not exist and an empty lock file
// works.
constexpr off_t kWriterByte = 0;
constexpr off_t kProgramByte = 1;
constexpr off_t kCommandLineByte = 2;

// The empty braces zero the fields not set below. l_pid has to be 0 for the F_OFD commands, or the
// kernel refuses them with EINVAL.
struct flock Range(short type, off_t at)
{
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return fl;
}

// Never waits: a conflicting lock makes it return false at once, with the reason in errno. Such a
// lock belongs to the open description, so closing some other descriptor of the same file does not
// drop it, as it would a classic POSIX lock.
bool LockByte(int fd, off_t at)
{
    struct flock fl = Range(F_WRLCK, at);
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds a lock on that byte.
bool Taken(int fd, off_t at)
{
    // Nothing is locked: the kernel overwrites fl with a lock that stands in the way, or sets
    // F_UNLCK when there is none. Asking for a write lock finds shared and exclusive ones alike.
    struct flock fl = Range(F_WRLCK, at);
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Whether the writer's byte is held shared (by a backup).
bool HeldShared(int fd)
{
    struct flock fl = Range(F_WRLCK, kWriterByte);
    return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_RDLCK;
}

int OpenLockFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        // Both read and write access are needed, for shared and exclusive locks. Without O_TRUNC a
        // refused attempt leaves the holder's contents alone, and O_CLOEXEC keeps a started
        // program from inheriting the descriptor and with it the lock.
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

void JournalLock::SetHolderOfThisProcess(Holder holder)
{
    g_holder = holder;
}

JournalLock::Holder JournalLock::HolderOfThisProcess()
{
    return g_holder;
}

JournalLock::~JournalLock()
{
    Release();
}

JournalLock::Outcome JournalLock::Take(const QString& path, QString* error)
{
    if (m_fd >= 0 && path == m_path)
        return Outcome::Taken;
    // A lock on another path is given up before the new one is tried, and is not taken back if
    // that fails.
    Release();
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Failed;
    }
    if (!LockByte(fd, kWriterByte)) {
        // Saved at once, as the probes below set errno themselves.
        const int err = errno;
        // Stays the answer when no probe finds more, for instance when the holder has byte 0 but
        // has not marked its kind yet.
        Outcome held = Outcome::HeldByCommandLine;
        if (err == EAGAIN || err == EACCES) {
            if (HeldShared(fd))
                held = Outcome::BeingBackedUp;
            else if (Taken(fd, kProgramByte))
                held = Outcome::HeldByProgram;
        } else if (err == EINVAL) {
            // A kernel without open-file-description locks: flock(2) also conflicts between descriptions.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // This lock covers the file as a whole, so no kind byte is marked.
                m_fd = fd;
                m_path = path;
                return Outcome::Taken;
            }
        } else {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(err));
            held = Outcome::Failed;
        }
        ::close(fd);
        return held;
    }
    (void)LockByte(fd, g_holder == Holder::Program ? kProgramByte : kCommandLineByte);
    m_fd = fd;
    m_path = path;
    return Outcome::Taken;
}

JournalLock::Outcome JournalLock::TakeForBackup(const QString& path, bool* alone, QString* error)
{
    // Unlike Take, this gives up a lock on the same path too and starts afresh.
    Release();
    const int fd = OpenLockFile(path);
    if (fd < 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Failed;
    }
    struct flock exclusive = Range(F_WRLCK, kWriterByte);
    struct flock shared = Range(F_RDLCK, kWriterByte);
    // Succeeds only while nobody else has byte 0. A second backup fails here but still gets the
    // shared lock below, and so learns that it is not alone.
    bool first = ::fcntl(fd, F_OFD_SETLK, &exclusive) == 0;
    // Turning the exclusive lock into a shared one is one step: no writer comes in between.
    bool taken = ::fcntl(fd, F_OFD_SETLK, &shared) == 0;
    if (!taken && errno == EINVAL) {
        // A kernel without open-file-description locks: flock(2) has shared locks too.
        first = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        taken = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    }
    if (!taken) {
        const int err = errno;
        Outcome held = Outcome::HeldByCommandLine;
        if (err == EAGAIN || err == EACCES || err == EWOULDBLOCK) {
            // A shared lock is refused only because of an exclusive one, so the holder is not a
            // backup and only its kind is left to find.
            if (Taken(fd, kProgramByte))
                held = Outcome::HeldByProgram;
        } else {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(err));
            held = Outcome::Failed;
        }
        ::close(fd);
        return held;
    }
    if (alone)
        *alone = first;
    m_fd = fd;
    m_path = path;
    return Outcome::Taken;
}

void JournalLock::Release()
{
    // The file itself stays. If it were removed, a newcomer could lock a new file of that name
    // while another process still held the old one.
    if (m_fd >= 0)
        ::close(m_fd); // closing the description drops its locks
    m_fd = -1;
    m_path.clear();
}

std::optional<QByteArray> JournalLock::ReadContents() const
{
    if (m_fd < 0)
        return std::nullopt;
    // A mark is a few hundred bytes; anything much longer is not one.
    constexpr qsizetype kMost = 4096;
    // One byte more than the limit, so a longer file comes back as 4097 bytes and can be told from
    // one of exactly 4096.
    QByteArray bytes(kMost + 1, '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        // pread may return fewer bytes than asked, hence the loop, and it leaves the descriptor's
        // file position alone.
        const ssize_t n = ::pread(m_fd, bytes.data() + got, std::size_t(bytes.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += n;
    }
    // An empty file gives an empty array; nullopt means that no lock is held or reading failed.
    bytes.truncate(got);
    return bytes;
}

bool JournalLock::WriteContents(const QByteArray& bytes, bool durable)
{
    if (m_fd < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Written in place: a new file renamed over this one would not carry the lock.
        const ssize_t n = ::pwrite(m_fd, bytes.constData() + done, std::size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, or the loop might never end.
        if (n <= 0)
            return false;
        done += n;
    }
    // Cuts off the rest of longer earlier contents: 200 bytes written over 300 would otherwise
    // keep the last 100.
    if (::ftruncate(m_fd, bytes.size()) != 0)
        return false;
    return !durable || ::fdatasync(m_fd) == 0;
}
