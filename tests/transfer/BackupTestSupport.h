#pragma once

#include "transfer/BackupMenuActions.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace backuptest {

// A journal made through the store: base path folder/base, count entries of about entryBytes each (random text
// when incompressible, so that its archive stays large), a topic and a bookmark file when asked.
bool MakeJournal(const QString& basePath, int count, int entryBytes = 200, bool incompressible = false,
                 bool topicsAndBookmarks = true);
// The files of a folder by name, with their bytes.
QMap<QString, QByteArray> FolderContents(const QString& folder);
// Whether the program is on PATH.
bool HaveTool(const QString& program);
// Mounts a tmpfs of the size at folder (made if needed); false when mounting is not possible here.
bool MountSmallDisk(const QString& folder, int kib);
void Unmount(const QString& folder);

// CBackupDlg for tests: answers from a queue (empty optional = Cancel) and counts the calls.
class ScriptedBackupDialogs : public CBackupDialogs
{
public:
    std::optional<BackupChoice> ChooseBackup(const std::optional<BackupChoice>& last) override
    {
        ++calls;
        lastSeen = last;
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<BackupChoice>> answers;
    int calls = 0;
    std::optional<BackupChoice> lastSeen;
};

} // namespace backuptest
