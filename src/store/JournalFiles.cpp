#include "store/JournalFiles.h"

#include "store/CJournalStore.h"
#include "xbase/File.h"
#include "xbase/FileNames.h"

#include <QFile>

namespace {

const char* const kTableExtensions[] = {CJournalStore::kTableExtension, CJournalStore::kIndexExtension,
                                        CJournalStore::kMemoExtension};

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
    for (const char* extension : kTableExtensions)
        while (const auto found = FindJournalFile(basePath, extension))
            if (!QFile::remove(*found))
                break;
}

xbase::Status PutStagedTableInPlace(const QString& stagingBase, const QString& basePath,
                                    const std::function<bool()>& afterEach)
{
    for (const char* extension : kTableExtensions) {
        const std::optional<QString> from = FindJournalFile(stagingBase, extension);
        if (!from)
            continue; // put in place before a stop
        const QString to = ExistingOrAsGiven(basePath, extension);
        if (xbase::Status s =
                xbase::RenameFile(QFile::encodeName(*from).toStdString(), QFile::encodeName(to).toStdString());
            !s)
            return s;
        if (afterEach && !afterEach())
            return xbase::Status::Ok();
    }
    (void)xbase::SyncFolderOf(QFile::encodeName(basePath).toStdString());
    return xbase::Status::Ok();
}
