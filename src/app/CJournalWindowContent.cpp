#include "app/CJournalWindowContent.h"

#include <QFileInfo>

QString JournalHeaderPathFor(const QString& path)
{
    const QFileInfo fi(path);
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QString lower = base + QStringLiteral(".qlb");
    const QString upper = base + QStringLiteral(".QLB");
    if (!QFileInfo::exists(lower) && QFileInfo::exists(upper))
        return upper;
    return lower;
}
