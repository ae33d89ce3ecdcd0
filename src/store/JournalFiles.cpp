#include "store/JournalFiles.h"

#include "xbase/FileNames.h"

#include <QFile>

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
