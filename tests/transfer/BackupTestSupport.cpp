/*
 * Makes journals of a chosen size for the backup tests, reads a folder's files back for
 * comparison, and mounts a tmpfs of limited size for tests that need a full disk. Callers pair
 * MountSmallDisk() with Unmount().
 */
#include "BackupTestSupport.h"

#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <sys/mount.h>

namespace backuptest {

bool MakeJournal(const QString& basePath, int count, int entryBytes, bool incompressible, bool topicsAndBookmarks)
{
    ScriptedPrompts prompts;
    CJournalStore store(prompts);
    if (!store.CreateJournal(basePath + ".QLB") || !store.OpenEntriesTable())
        return false;
    // The fixed seed makes each run produce the same bytes, so sizes do not vary between runs.
    QRandomGenerator random(42);
    for (int i = 0; i < count; ++i) {
        const QDate day = QDate(2001, 1, 1).addDays(i);
        QByteArray text = "{\\rtf1\\ansi entry of " + day.toString(Qt::ISODate).toLatin1() + " ";
        // Whole pieces are appended, so entryBytes is a lower bound: the 32-byte opening plus nine
        // 19-byte phrases gives 203 for 200, and the brace makes 204.
        while (text.size() < entryBytes)
            text += incompressible ? QByteArray::number(random.generate64(), 36) : QByteArray("the day went well. ");
        text += "}";
        if (!store.Entries()->WriteEntry(day.toString("yyyyMMdd"), text).ok())
            return false;
    }
    if (!store.CloseEntriesTable())
        return false;
    if (topicsAndBookmarks)
        return testfiles::WriteAll(basePath + ".TPC", "Work\x0c\r\nHome\x0c\r\n") &&
               testfiles::WriteAll(basePath + ".BMK", "20010101\x0c"
                                                      "First day\r\n");
    return true;
}

QMap<QString, QByteArray> FolderContents(const QString& folder)
{
    QMap<QString, QByteArray> out;
    // Hidden files count as well; subfolders are left out.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        out[name] = testfiles::ReadAll(QDir(folder).filePath(name));
    return out;
}

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool MountSmallDisk(const QString& folder, int kib)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
    // Mounting needs privileges, so false is an ordinary result that callers must handle.
    return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

// MNT_DETACH detaches the mount even while files in it are still open.
void Unmount(const QString& folder)
{
    (void)::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

} // namespace backuptest
