/*
 * Takes a file's identity from the file system and turns a writer mark into text and back.
 * FormatWriterMark writes a first line, the state, for a closed mark one line per file and one for
 * the memo space, and last a checksum of everything before it. ParseWriterMark tests the checksum
 * first and then each line by position, giving nothing at the first mismatch. The two must change
 * together, as must the first line if the layout does.
 */
#include "store/WriterMark.h"

#include <QFile>
#include <QList>

#include <cstdint>
#include <sys/stat.h>

namespace {

const QByteArray kFirstLine = "quillora writer mark 1";
// Same order as JournalStamps: the index ties a name to its stamp, and ParseWriterMark expects the
// names in these positions.
const char* const kFileNames[kStampedFiles] = {"QLB", "DBF", "FPT", "CDX"};

std::int64_t Nanoseconds(const struct timespec& t)
{
    // The cast comes before the multiplication so that it is done in 64 bits: 2 s and 5 ns give
    // 2000000005.
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// FNV-1a over the bytes: a mark cut short or run into by another write does not pass for a whole one.
std::uint64_t Fnv1a(QByteArrayView bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

// A number as FormatWriterMark writes it: digits only, no leading zero.
std::optional<std::uint64_t> Number(QByteArrayView text)
{
    // "0" passes, "007" and "+5" do not, so a number has one accepted spelling. A value too large
    // for 64 bits fails in the conversion below.
    if (text.isEmpty() || (text.size() > 1 && text.front() == '0') || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    return ok ? std::optional<std::uint64_t>(v) : std::nullopt;
}

} // namespace

// Whatever the reason stat fails, the result is the default stamp, with exists false and zeros, so
// two missing files compare equal. A link is followed to its target.
FileStamp StampFile(const QString& path)
{
    FileStamp stamp;
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.mtimeNs = Nanoseconds(st.st_mtim);
    stamp.ctimeNs = Nanoseconds(st.st_ctim);
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

QByteArray FormatWriterMark(const WriterMark& mark)
{
    QByteArray text = kFirstLine + '\n';
    text += mark.closed ? "closed\n" : "open\n";
    // An open mark carries no figures: files and memo sizes set in it are not written and come
    // back as defaults.
    if (mark.closed) {
        for (int i = 0; i < kStampedFiles; ++i) {
            const FileStamp& f = mark.files[std::size_t(i)];
            text += QByteArray(kFileNames[i]) + ' ' + QByteArray::number(f.exists ? 1 : 0) + ' ' +
                    QByteArray::number(qlonglong(f.size)) + ' ' + QByteArray::number(qlonglong(f.mtimeNs)) + ' ' +
                    QByteArray::number(qlonglong(f.ctimeNs)) + ' ' + QByteArray::number(qulonglong(f.inode)) + ' ' +
                    QByteArray::number(qulonglong(f.device)) + '\n';
        }
        text += "memo " + QByteArray::number(qulonglong(mark.memoFileBytes)) + ' ' +
                QByteArray::number(qulonglong(mark.memoLiveBytes)) + '\n';
    }
    text += "check " + QByteArray::number(qulonglong(Fnv1a(text)), 16) + '\n';
    return text;
}

std::optional<WriterMark> ParseWriterMark(QByteArrayView bytes)
{
    const qsizetype checkAt = bytes.lastIndexOf(QByteArrayView("check "));
    // The first test also covers a missing "check " (-1) and keeps checkAt - 1 within the bytes.
    if (checkAt <= 0 || !bytes.endsWith('\n') || bytes[checkAt - 1] != '\n')
        return std::nullopt;
    const QByteArrayView body = bytes.first(checkAt);
    // Comparing the whole tail also refuses anything that follows the checksum line.
    if (bytes.sliced(checkAt) != "check " + QByteArray::number(qulonglong(Fnv1a(body)), 16) + '\n')
        return std::nullopt;
    const QList<QByteArray> lines = body.toByteArray().split('\n'); // the last one empty
    // The body ends in a newline, so the split adds an empty last part: an open mark has 3 parts,
    // and a closed one 2 + 4 files + 1 memo + 1 empty = 8.
    if (lines.size() < 3 || lines[0] != kFirstLine)
        return std::nullopt;
    WriterMark mark;
    if (lines[1] == "open")
        return lines.size() == 3 ? std::optional(mark) : std::nullopt;
    if (lines[1] != "closed" || lines.size() != 3 + kStampedFiles + 1)
        return std::nullopt;
    mark.closed = true;
    for (int i = 0; i < kStampedFiles; ++i) {
        const QList<QByteArray> parts = lines[2 + i].split(' ');
        if (parts.size() != 7 || parts[0] != kFileNames[i])
            return std::nullopt;
        std::uint64_t v[6];
        for (int k = 0; k < 6; ++k) {
            const auto n = Number(parts[1 + k]);
            // The first four numbers (exists, size and the two times) go into signed fields, so
            // values above INT64_MAX are refused before the casts. Inode and device may use all 64
            // bits.
            if (!n || (k < 4 && *n > std::uint64_t(INT64_MAX)))
                return std::nullopt;
            v[k] = *n;
        }
        FileStamp& f = mark.files[std::size_t(i)];
        if (v[0] > 1)
            return std::nullopt;
        f.exists = v[0] == 1;
        f.size = std::int64_t(v[1]);
        f.mtimeNs = std::int64_t(v[2]);
        f.ctimeNs = std::int64_t(v[3]);
        f.inode = v[4];
        f.device = v[5];
    }
    const QList<QByteArray> memo = lines[2 + kStampedFiles].split(' ');
    if (memo.size() != 3 || memo[0] != "memo")
        return std::nullopt;
    const auto fileBytes = Number(memo[1]);
    const auto liveBytes = Number(memo[2]);
    if (!fileBytes || !liveBytes)
        return std::nullopt;
    mark.memoFileBytes = *fileBytes;
    mark.memoLiveBytes = *liveBytes;
    return mark;
}
