/*
 * Picks the data folder from the environment, the installed layout or the build tree, in that
 * order, anew at each call.
 */
#include "base/ProgramDirectory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramDirectory()
{
    QString dir = qEnvironmentVariable("QUILLORA_DATA_DIR");
    if (dir.isEmpty()) {
        // An executable in /opt/q/bin gives /opt/q/share/quillora; cleanPath resolves the "..".
        const QString installed =
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillora"));
#ifdef QUILLORA_INSTALLED_DATA_ONLY
        dir = installed; // a packaged program never looks into the tree it was built in
#else
        dir = QFileInfo(installed).isDir() ? installed : QStringLiteral(QUILLORA_DATA_BUILD_DIR);
#endif
    }
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
