/*
 * Finds, removes, wipes and swaps a journal's files on disk, matching extensions in whatever case
 * they exist. The free functions search the disk on each call and share one list of the entries
 * table's extensions, so removal, the existence test and the staged swap cover the same three
 * files. JournalFileNames instead keeps the result of one folder listing: Find fills it, PathOf
 * answers from it, and it stays as it was until Find or Clear runs again.
 */
#include "store/JournalFiles.h"

#include "store/CJournalStore.h"
#include "store/JournalLock.h"
#include "xbase/File.h"
#include "xbase/FileNames.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>

namespace {

const char* const kTableExtensions[] = {CJournalStore::kTableExtension, CJournalStore::kIndexExtension,
                                        CJournalStore::kMemoExtension};

// Every file a journal has beside its base path, as JournalFileNames finds them.
const char* const kJournalExtensions[] = {CJournalStore::kHeaderExtension, CJournalStore::kTableExtension,
                                          CJournalStore::kIndexExtension,  CJournalStore::kMemoExtension,
                                          CJournalStore::kTopicExtension,  CJournalStore::kBookmarkExtension,
                                          JournalLock::kExtension,         CJournalStore::kConvertedExtension};

QString Capitals(const char* extension)
{
    return QString::fromLatin1(extension).toUpper();
}

} // namespace

std::optional<QString> FindJournalFile(const QString& path)
{
    if (auto found = xbase::FindExistingFile(QFile::encodeName(path).toStdString()))
        return QFile::decodeName(QByteArray::fromStdString(*found));
    return std::nullopt;
}

std::optional<QString> FindJournalFile(const QString& basePath, const char* extension)
{
    return FindJournalFile(basePath + QLatin1String(extension));
}

QString ExistingOrAsGiven(const QString& basePath, const char* extension)
{
    return FindJournalFile(basePath, extension).value_or(basePath + QLatin1String(extension));
}

void RemoveTableFiles(const QString& basePath)
{
    // Names that differ only in the case of the extension can exist side by side, so each
    // extension is searched again until none is left. A file that cannot be removed would be found
    // again forever, hence the break; the next extension is still tried.
    for (const char* extension : kTableExtensions)
        while (const auto found = FindJournalFile(basePath, extension))
            if (!QFile::remove(*found))
                break;
}

void WipeTableFiles(const QString& basePath)
{
    if (const auto memo = FindJournalFile(basePath, ".FPT")) {
        QFile file(*memo);
        if (file.open(QIODevice::ReadWrite)) {
            const QByteArray zeros(64 * 1024, '\0');
            // The last block is cut to what is left, so the file does not grow: 150000 bytes are
            // written as 65536, 65536 and 18928.
            for (qint64 left = file.size(); left > 0; left -= zeros.size())
                if (file.write(zeros.constData(), std::min<qint64>(left, zeros.size())) < 0)
                    break;
            // flush only hands Qt's buffer to the system; fsync has the zeros written out before
            // the file is removed.
            if (file.flush())
                (void)::fsync(file.handle());
        }
    }
    RemoveTableFiles(basePath);
}

bool AnyTableFile(const QString& basePath)
{
    for (const char* extension : kTableExtensions)
        if (FindJournalFile(basePath, extension))
            return true;
    return false;
}

xbase::Status PutStagedTableInPlace(const QString& stagingBase, const QString& basePath,
                                    const std::function<bool()>& afterEach)
{
    for (const char* extension : kTableExtensions) {
        const std::optional<QString> from = FindJournalFile(stagingBase, extension);
        if (!from)
            continue; // put in place before a stop
        // The target takes the existing file's spelling: a staged .DBF replaces diary.dbf instead
        // of landing beside it as diary.DBF.
        const QString to = ExistingOrAsGiven(basePath, extension);
        if (xbase::Status s =
                xbase::RenameFile(QFile::encodeName(*from).toStdString(), QFile::encodeName(to).toStdString());
            !s)
            return s;
        // A stop also returns Ok, so only the callback's owner knows that files remain. Those
        // renamed so far are gone from stagingBase, and a repeated call skips them.
        if (afterEach && !afterEach())
            return xbase::Status::Ok();
    }
    (void)xbase::SyncFolderOf(QFile::encodeName(basePath).toStdString());
    return xbase::Status::Ok();
}

void JournalFileNames::Find(const QString& basePath)
{
    m_basePath = basePath;
    m_found.clear();
    const std::string base = QFile::encodeName(basePath).toStdString();
    // Both lookups below use this one listing, so they see the folder at the same moment.
    const xbase::FolderListing listing(base);
    for (const char* extension : kJournalExtensions)
        if (const auto found = listing.FindWithExtension(base, extension))
            m_found.emplace_back(Capitals(extension), QFile::decodeName(QByteArray::fromStdString(*found)));
    m_table = xbase::FindTableFiles(base, listing);
}

void JournalFileNames::Clear()
{
    m_basePath.clear();
    m_found.clear();
    m_table = {};
}

QString JournalFileNames::PathOf(const char* extension) const
{
    const QString wanted = Capitals(extension);
    for (const auto& [ext, path] : m_found)
        if (ext == wanted)
            return path;
    // A journal extension missing from m_found was absent when Find ran, so the name is built
    // without touching the disk. A file created since then shows up only after another Find.
    for (const char* known : kJournalExtensions)
        if (Capitals(known) == wanted)
            return m_basePath + QLatin1String(extension);
    return ExistingOrAsGiven(m_basePath, extension);
}
