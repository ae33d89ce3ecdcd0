#pragma once

// The backup's menu actions: Back up journal, Restore backup and Rebuild index, over the user's prompts and the
// backup's dialog. quillora-cli's backup and restore commands run the archive functions beneath them.

#include <QString>

#include <functional>
#include <optional>

class CJournalDoc;
class CUserPrompts;

// What CBackupDlg returns: the kind of backup and, for a disk-spanning one, the part size.
struct BackupChoice
{
    bool spanning = false;
    int partSizeMiB = 700;
};

// The backup's own dialog, so that the command's logic never touches a widget. The Qt implementation lives in
// quillora_backup_dialogs (it keeps the part size in the settings); tests script it.
class CBackupDialogs
{
public:
    virtual ~CBackupDialogs() = default;
    // Shows CBackupDlg, with last (the choice of a failed attempt) when given; empty optional on Cancel.
    virtual std::optional<BackupChoice> ChooseBackup(const std::optional<BackupChoice>& last) = 0;
};

// Back up journal (32774) of the journal whose base path is given: the choice, the archive's name, the archive
// written and read back, the message; after a failure the choice is offered again. True when a backup was made.
bool BackUpJournal(const QString& basePath, CUserPrompts& prompts, CBackupDialogs& dialogs);

// Restore backup (32773): the archive, its checks, the folder, the overwrite question, the restore. isOpen says
// whether the journal of a header path is open in this program.
void RestoreBackup(CUserPrompts& prompts, const std::function<bool(const QString& headerPath)>& isOpen);

// Rebuild index (32790): offers a backup first, then packs the entries table and compacts its memo file.
void RebuildIndex(CJournalDoc& doc, CUserPrompts& prompts, CBackupDialogs& dialogs);
