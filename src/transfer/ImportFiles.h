#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class CJournalDoc;
class CTransferDialogs;
class CUserPrompts;
class EntriesTable;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// How one file of a batch import ended.
struct ImportFileResult
{
    enum class Outcome
    {
        Imported,
        LeftOut,    // its day had an entry and overwrite was off
        NoDateName, // its name is no real day
        Failed,     // unreadable, or the journal did not take it; the day is unchanged
    };
    QString path;
    Outcome outcome = Outcome::Failed;
    QString reason; // for Failed
};

// The file name of the import list written beside the imported files.
inline constexpr char kImportListName[] = "IMPORT.LST";

// Reads an import file as a whole entry into text, which is first emptied and given the format: as plain text
// (UTF-8 or Windows-1252, UTF-16 with its byte-order mark) or as RTF. False with *reason when the file cannot be
// read, is too large, is not sound RTF or gives an entry with no text.
[[nodiscard]] bool ReadImportFile(const QString& path, bool asRtf, QTextDocument& text, const QTextCharFormat& format,
                                  QString* reason);
// Inserts an import file at the cursor (in place of its selection) as one undoable edit.
[[nodiscard]] bool InsertImportFile(const QString& path, bool asRtf, QTextCursor& cursor, QString* reason);

// The batch import reads every file as RTF unless it is a .txt file.
bool ImportsAsRtf(const QString& path);
// The files in the order a batch imports them: by file name compared without regard to case.
QStringList ImportOrder(QStringList paths);

// Called before each file with a date name; returning true stops the import there.
using ImportCancelCheck = std::function<bool(const QString& path)>;
// Told how each file ended, in order.
using ImportResultSink = std::function<void(const ImportFileResult& result)>;
// Imports paths in their order into the open table; text is the work document and format the journal font. A day
// whose entry is damaged is never written over: its file fails. Returns false when it was cancelled.
bool ImportFilesIntoTable(EntriesTable& table, const QStringList& paths, bool overwrite, QTextDocument& text,
                          const QTextCharFormat& format, const ImportResultSink& result,
                          const ImportCancelCheck& cancelled = {});

// Import a batch of files (32782).
void ImportBatch(CJournalDoc& doc, CUserPrompts& prompts, CTransferDialogs& dialogs);
// Import a file into the current entry (32839), at cursor, which must be on the document's editor text.
void ImportIntoEntry(CJournalDoc& doc, QTextCursor& cursor, CUserPrompts& prompts);
