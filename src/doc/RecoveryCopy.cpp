/*
 * Turns an unsaved entry into a self-checking byte string and back, and manages the folder and
 * names under which such files live. A write goes from EncodeRecoveryCopy to WriteRecoveryFile
 * under a name from NewRecoveryFileName; a later run finds it with RecoveryFilesOf, decodes it,
 * and then confirms the journal with RecoveryCopyBelongsTo. The file name carries a hash of the
 * journal path and the process id, so files can be picked by name before they are opened. Encoding
 * and decoding share one layout, and when a key is given the header is bound to the sealed text,
 * so both sides must change together.
 */
#include "doc/RecoveryCopy.h"

#include "store/AtomicFile.h"
#include "store/JournalKey.h"
#include "store/MemoCipher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace {

constexpr char kSignature[4] = {'Q', 'L', 'R', 'C'};
constexpr quint8 kVersion = 1;
constexpr quint8 kSealedFlag = 1;
constexpr qsizetype kHashSize = 32;
// The sum is 26, which is where the path begins. The decoder's literal offsets follow from the
// same order: version at 4, flags at 5, time at 6, day at 14, path length at 22.
constexpr qsizetype kFixedHeader = 4 + 1 + 1 + 8 + 8 + 4; // signature, version, flags, time, day, path length
constexpr quint32 kMaxPath = 64 * 1024;
constexpr quint32 kMaxPayload = 1024u * 1024 * 1024;
constexpr char kSuffix[] = ".qlrecovery";
// Sealing and opening must pass the same purpose, so changing it makes existing sealed copies
// unreadable.
const QByteArray kPurpose = QByteArrayLiteral("recovery copy");

void AppendLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

QByteArray Sha256(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The name's prefix: who the file is for, without reading it.
QString PathTag(const QString& canonicalPath)
{
    // Sixteen hex digits are 64 bits of the hash, enough to pick files by name but no proof of the
    // journal. The full path stored inside the copy settles that.
    return QString::fromLatin1(Sha256(canonicalPath.toUtf8()).toHex().left(16));
}

// A private folder of the user's: made 0700 when missing, refused when another user owns it or others may look in.
bool PrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    struct stat st
    {
    };
    const QByteArray name = QFile::encodeName(folder);
    // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
    // test even when it points to a folder.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Any group or other bit, as in 0755 (0755 & 0077 is 0055), makes this step reset the mode to
    // 0700. It refuses the folder only when that chmod fails.
    if ((st.st_mode & 0077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return false;
    return true;
}

// Files of this process: never offered back to it.
QString ProcessTag()
{
    // The closing dash keeps process 123 from matching the files of process 1234.
    return QStringLiteral("-p%1-").arg(QCoreApplication::applicationPid());
}

} // namespace

QByteArray StoredEntryHash(const QByteArray& storedRtf)
{
    return Sha256(storedRtf);
}

QString RecoveryFolderPath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME counts as unset, so the folder never depends on the current
    // directory.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quillora");
}

QString RecoveryFolder()
{
    const QString folder = RecoveryFolderPath();
    return PrivateFolder(folder) ? folder : QString();
}

QString RecoverySetAsideFolder()
{
    const QString base = RecoveryFolder();
    if (base.isEmpty())
        return {};
    const QString folder = base + QStringLiteral("/set-aside");
    return PrivateFolder(folder) ? folder : QString();
}

// Builds header, payload length, payload and a closing SHA-256, in that order. An empty result
// also stands for a day key that is not 8 characters, an over-long path, a stored hash of the
// wrong size or a payload above the limit.
QByteArray EncodeRecoveryCopy(const RecoveryCopy& copy, const SecretKey* journalKey)
{
    const QByteArray path = copy.journalPath.toUtf8();
    const QByteArray day = copy.dayKey.toLatin1();
    if (day.size() != 8 || path.size() > static_cast<qsizetype>(kMaxPath) ||
        (!copy.storedHash.isEmpty() && copy.storedHash.size() != kHashSize))
        return {};
    QByteArray out(kSignature, sizeof kSignature);
    out.append(static_cast<char>(kVersion));
    out.append(static_cast<char>(journalKey ? kSealedFlag : 0));
    char time[8];
    qToLittleEndian<qint64>(copy.written.toMSecsSinceEpoch(), time);
    out.append(time, 8);
    out.append(day);
    AppendLe32(out, static_cast<quint32>(path.size()));
    out.append(path);
    // The hash takes 32 bytes even when there is none, so the text starts at a fixed place in the
    // payload. A copy without a hash therefore reads back with 32 zero bytes, not with an empty
    // hash.
    QByteArray payload = copy.storedHash.isEmpty() ? QByteArray(kHashSize, '\0') : copy.storedHash;
    payload.append(copy.rtf);
    if (journalKey) {
        // At this point out holds the header up to the end of the path, and that is the associated
        // data. The payload length must be appended afterwards, because the decoder passes exactly
        // these header bytes when it opens the seal.
        payload = SealForPurpose(payload, kPurpose, out, *journalKey);
        if (payload.isEmpty())
            return {};
    }
    if (payload.size() > static_cast<qsizetype>(kMaxPayload))
        return {};
    AppendLe32(out, static_cast<quint32>(payload.size()));
    out.append(payload);
    // The checksum covers everything before it, the sealed payload included, so damage shows
    // without a key.
    out.append(Sha256(out));
    return out;
}

// Checks sizes and checksum before it trusts a length field, and fills *copy only on Ok. The whole
// file is needed even for headerOnly, since the checksum runs over all of it; hash and text then
// stay empty.
RecoveryReadResult DecodeRecoveryCopy(const QByteArray& bytes, const SecretKey* journalKey, RecoveryCopy* copy,
                                      bool headerOnly)
{
    // The size test comes first because the later ones read fixed positions. Unknown flag bits are
    // refused, so a new flag needs a change here.
    if (bytes.size() < kFixedHeader + 4 + kHashSize || !bytes.startsWith(QByteArrayView(kSignature, 4)) ||
        static_cast<quint8>(bytes[4]) != kVersion || (static_cast<quint8>(bytes[5]) & ~kSealedFlag) != 0)
        return RecoveryReadResult::Damaged;
    const qsizetype body = bytes.size() - kHashSize;
    if (Sha256(QByteArrayView(bytes).first(body)) != QByteArrayView(bytes).sliced(body))
        return RecoveryReadResult::Damaged;
    const auto* p = bytes.constData();
    const quint32 pathSize = qFromLittleEndian<quint32>(p + 22);
    // The sum is taken in 64 bits so that a large length cannot wrap. It also ensures that the 4
    // bytes of the payload length lie before the checksum.
    if (pathSize > kMaxPath || static_cast<quint64>(kFixedHeader) + pathSize + 4 > static_cast<quint64>(body))
        return RecoveryReadResult::Damaged;
    const qsizetype headerEnd = kFixedHeader + pathSize;
    const quint32 payloadSize = qFromLittleEndian<quint32>(p + headerEnd);
    // The lengths must fill the body exactly. With a 20-byte path and a 100-byte payload the
    // header ends at 46, and 46 + 4 + 100 gives a body of 150 and a file of 182 bytes.
    if (static_cast<quint64>(headerEnd) + 4 + payloadSize != static_cast<quint64>(body))
        return RecoveryReadResult::Damaged;
    const QByteArray day = bytes.mid(14, 8);
    // Only digits are required here; whether they form a date in range is left to the caller.
    if (!std::all_of(day.begin(), day.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return RecoveryReadResult::Damaged;
    RecoveryCopy read;
    read.written = QDateTime::fromMSecsSinceEpoch(qFromLittleEndian<qint64>(p + 6), Qt::UTC);
    read.dayKey = QString::fromLatin1(day);
    read.journalPath = QString::fromUtf8(bytes.mid(kFixedHeader, pathSize));
    if (!headerOnly) {
        QByteArray payload = bytes.mid(headerEnd + 4, payloadSize);
        if (static_cast<quint8>(bytes[5]) & kSealedFlag) {
            QByteArray plain;
            // A missing key and a failed opening give the same result, so the caller cannot tell
            // them apart.
            if (!journalKey || !OpenForPurpose(payload, kPurpose, bytes.left(headerEnd), *journalKey, &plain))
                return RecoveryReadResult::Sealed;
            payload = std::move(plain);
        }
        if (payload.size() < kHashSize)
            return RecoveryReadResult::Damaged;
        read.storedHash = payload.left(kHashSize);
        read.rtf = payload.mid(kHashSize);
    }
    if (copy)
        *copy = std::move(read);
    return RecoveryReadResult::Ok;
}

bool RecoveryCopyBelongsTo(const RecoveryCopy& copy, const QString& canonicalPath)
{
    // An empty path matches nothing, not even a copy whose own path is empty.
    return !canonicalPath.isEmpty() && copy.journalPath == canonicalPath;
}

bool WriteRecoveryFile(const QString& path, const QByteArray& bytes)
{
    return WriteFileAtomically(path, bytes);
}

QString NewRecoveryFileName(const QString& folder, const QString& canonicalPath)
{
    // The counter is atomic so that calls from several threads get different numbers. It restarts
    // with each process, and the process id in the name keeps runs apart.
    static std::atomic<int> serial{0};
    return QStringLiteral("%1/%2%3%4%5")
        .arg(folder, PathTag(canonicalPath), ProcessTag(), QString::number(++serial), QLatin1String(kSuffix));
}

QStringList RecoveryFilesOf(const QString& folder, const QString& canonicalPath)
{
    if (folder.isEmpty() || canonicalPath.isEmpty())
        return {};
    QDir dir(folder);
    // QDir::Time sorts newest first, so Reversed is what puts the oldest first.
    const QFileInfoList found =
        dir.entryInfoList({PathTag(canonicalPath) + QStringLiteral("-*") + QLatin1String(kSuffix)},
                          QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
    QStringList files;
    for (const QFileInfo& info : found)
        if (!info.fileName().contains(ProcessTag()))
            files.append(info.absoluteFilePath());
    return files;
}

void RemoveStaleRecoveryTemporaries(const QString& folder, const QString& canonicalPath)
{
    if (folder.isEmpty() || canonicalPath.isEmpty())
        return;
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-60);
    // The pattern is a copy's name with a leading dot and six more characters after a final dot,
    // so finished copies do not match.
    const QFileInfoList found =
        QDir(folder).entryInfoList({QLatin1Char('.') + PathTag(canonicalPath) + QStringLiteral("-*") +
                                    QLatin1String(kSuffix) + QStringLiteral(".??????")},
                                   QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& info : found)
        if (info.lastModified().toUTC() < before)
            QFile::remove(info.absoluteFilePath());
}

QString SetRecoveryFileAside(const QString& file)
{
    const QString folder = RecoverySetAsideFolder();
    if (folder.isEmpty())
        return {};
    const QString name = QFileInfo(file).fileName();
    QString target = folder + QLatin1Char('/') + name;
    // A taken name gets .2, then .3 and so on after the suffix, so an earlier file set aside is
    // not replaced.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = folder + QLatin1Char('/') + name + QStringLiteral(".%1").arg(n);
    return QFile::rename(file, target) ? target : QString();
}
