/*
 * Supplies theme tests with data: the built themes, copies of them, or a small theme made on
 * demand by writing a source text and running the real tool on it.
 */
#include "ThemeFixtures.h"

#include "support/TestFiles.h"

#include <QDate>
#include <QDir>
#include <QFile>

namespace themefixtures {

QString BuiltThemeFolder()
{
    return qEnvironmentVariable("QUILLORA_DATA_DIR");
}

bool MakeTheme(const QString& folder, const QString& fileName, const QString& name, const QString& prefix)
{
    static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    QString source = QStringLiteral("name: %1\ninfo: About %1.\n").arg(name);
    int lastMonth = 0;
    // 2000 is a leap year, so the loop writes 366 thoughts, February 29 included.
    for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) {
        if (d.month() != lastMonth) {
            lastMonth = d.month();
            source += QStringLiteral("[%1]\n").arg(QLatin1String(months[lastMonth - 1]));
        }
        // Prefix "Z " gives "Z April 1" under [April].
        source += prefix + d.toString(QStringLiteral("MMMM d")) + QLatin1Char('\n');
    }
    const QString sourcePath = QDir(folder).filePath(fileName + QStringLiteral(".src"));
    if (!testfiles::WriteAll(sourcePath, source.toUtf8()))
        return false;
    const QString tool = QStringLiteral(QUILLORA_BINARY_DIR "/src/thought/quillora-make-theme");
    const bool ok = testfiles::Run(tool, {sourcePath, folder, fileName}) == 0;
    // Removed whether or not the tool succeeded, so no source file stays beside the theme.
    QFile::remove(sourcePath);
    return ok;
}

bool CopyBuiltThemes(const QString& folder)
{
    const QDir built(BuiltThemeFolder());
    // QFile::copy refuses to overwrite, so a file already in folder makes this fail.
    for (const QString& file : built.entryList({QStringLiteral("{j}*")}, QDir::Files))
        if (!QFile::copy(built.filePath(file), QDir(folder).filePath(file)))
            return false;
    return true;
}

} // namespace themefixtures
