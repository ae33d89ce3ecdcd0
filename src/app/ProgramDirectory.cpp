/*
 * Finds the data folder: a non-empty environment setting wins, then an installed share folder if
 * it exists, then the build's own.
 */
#include "app/ProgramDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramDirectory()
{
    QString dir = qEnvironmentVariable("QUILLORA_DATA_DIR");
    if (dir.isEmpty()) {
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillora"));
        dir = QFileInfo(installed).isDir() ? installed : QStringLiteral(QUILLORA_DATA_BUILD_DIR);
    }
    // The result ends in a slash, so a file name can follow directly.
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
