/*
 * Settles which spelling of a journal's header file is meant: lower-case .qlb if it exists, then
 * another casing found in the folder, and lower-case again when there is none.
 */
#include "app/CJournalWindowContent.h"

#include <QDir>
#include <QFileInfo>

QString JournalHeaderPathFor(const QString& path)
{
    const QFileInfo fi(path);
    // Only the last suffix is cut: my.diary.txt leads to my.diary.qlb.
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    const QString lower = base + QStringLiteral(".qlb");
    if (QFileInfo::exists(lower))
        return lower;
    // The extension in any letter case, as every lookup of a journal file does (diary.QLB, diary.Qlb, ...).
    QStringList names = QDir(fi.path()).entryList({fi.completeBaseName() + QStringLiteral(".qlb")},
                                                  QDir::Files | QDir::CaseSensitive | QDir::Hidden);
    if (names.isEmpty()) {
        for (const QString& name : QDir(fi.path()).entryList(QDir::Files | QDir::Hidden))
            if (QFileInfo(name).completeBaseName() == fi.completeBaseName() &&
                QFileInfo(name).suffix().compare(QStringLiteral("qlb"), Qt::CaseInsensitive) == 0)
                names << name;
    }
    if (names.isEmpty())
        return lower;
    // Makes the choice repeatable: diary.QLB sorts before diary.Qlb.
    names.sort();
    return fi.path() + QLatin1Char('/') + names.front();
}
