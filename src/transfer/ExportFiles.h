#pragma once

#include "dates/JournalDate.h"
#include "store/DamagedEntries.h"

#include <QString>

#include <functional>

class CJournalDoc;
class CTransferDialogs;
class CUserPrompts;
class EntriesTable;
class QTextCharFormat;
class QTextDocument;

// What the export dialog gathers.
struct ExportOptions
{
    enum class Range
    {
        CurrentEntry,
        EntireJournal,
        DateRange
    };
    enum class Topics
    {
        All,
        Only,
        Except
    };
    enum class Format
    {
        Rtf,
        Text
    };
    Range range = Range::CurrentEntry;
    JournalDate start; // DateRange only
    JournalDate end;
    Topics topics = Topics::All;
    QString topicFilter;
    Format format = Format::Rtf;
    bool topicNames = true;
};

// The longest topic filter text an export takes.
inline constexpr int kMaxExportTopicFilterChars = 3000;

// Keeps only some topic sections of an entry: the filter text, exclude (drop the named topics instead of keeping
// them) and remove headings.
using TopicSectionFilter =
    std::function<void(QTextDocument& text, const QString& filter, bool exclude, bool removeHeadings)>;
// The topic filter of the program (FilterTopicSections).
TopicSectionFilter ProgramTopicFilter();

// What an export did.
struct ExportSummary
{
    int written = 0;
    int badDates = 0;    // records whose DATE is no day: never used in a path, not exported
    int failed = 0;      // files that could not be written
    QString firstFailed; // the first of them
    QString firstReason;
    bool stopped = false;       // the folder failed: nothing after firstFailed was tried
    QString readError;          // the walk over the table failed
    QString damagedIndex;       // because this index is damaged
    DamagedEntries damaged;     // entries that do not open: passed over
    int unreadable = 0;         // entries whose memo could not be read: passed over
    QString firstUnreadable;    // the key of the first of them
    QString unreadableSentence; // the program's sentence for its failure
    int records = 0;            // records of the range walked
    // Anything of the range that was not exported.
    bool Skipped() const
    {
        return failed > 0 || !readError.isEmpty() || damaged.Any() || unreadable > 0 || badDates > 0;
    }
};

// The bytes of an export file of text: RTF, or the plain text in UTF-8 with CR LF. Empty when the entry is empty in
// that form (no plain text, or a text length of 0).
QByteArray ExportBytes(const QTextDocument& text, ExportOptions::Format format);

// Writes one file per filled day from fromKey to toKey (empty: open) of the open table into folder (ending in
// '/'), each day's entry first filtered by topic. text is the work document and format the journal font.
// cancelled, when given, is told each day's key before its entry is read and stops the export on true.
ExportSummary ExportTableToFolder(EntriesTable& table, const QString& fromKey, const QString& toKey,
                                  const ExportOptions& options, const QString& folder, QTextDocument& text,
                                  const QTextCharFormat& format, const TopicSectionFilter& filter,
                                  const std::function<bool(const QString& key)>& cancelled = {});
// The messages of the summary's failures, for the user; empty when there are none. A range from fromKey to toKey
// (both given) that held no record is told as well.
QStringList ExportFailureMessages(const ExportSummary& summary, const QString& fromKey = {}, const QString& toKey = {});

// The name the current entry is written to: an extension RTF or TXT (any case) kept as typed, any other replaced.
QString ExportFileName(const QString& typed, ExportOptions::Format format);

// Export multiple entries to files (32783).
void ExportEntries(CJournalDoc& doc, CUserPrompts& prompts, CTransferDialogs& dialogs,
                   const TopicSectionFilter& filter = ProgramTopicFilter());
// Export the current entry to a file (32840); refused for an entry the editor could not read.
void ExportCurrentEntry(CJournalDoc& doc, CUserPrompts& prompts);
