#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EntriesTable;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;

// Entries of another journal program on their way into a journal: each reader turns its source into
// ForeignEntry values, and ImportForeignEntries merges them by day into entries of the journal.

// The programs whose journals come in.
enum class ForeignFormat
{
    RedNotebook,
    Jrnl,
    DayOne,
    Markdown,
};
// "rednotebook", "jrnl", "dayone", "markdown"; nullopt for any other name.
std::optional<ForeignFormat> ForeignFormatNamed(const QString& name);
// The program's name as the user reads it: "RedNotebook", "jrnl", "Day One", "Markdown notes".
QString ForeignFormatTitle(ForeignFormat format);

// A picture an entry names. load gives its file bytes, or nullopt when it is not to be had (RedNotebook links
// pictures and never copies them, so a missing one is the normal case).
struct ForeignPicture
{
    QString name; // as the user knows it, for "[picture missing: NAME]"
    std::function<std::optional<QByteArray>()> load;
    qreal width = 0; // shown width in pixels, 0 for the picture's own
};

struct ForeignEntry
{
    enum class Body
    {
        Plain,    // lines of text
        Html,     // a fragment, as QTextDocument reads it
        Markdown, // GitHub dialect
    };
    QDate day;  // local to the entry
    QTime time; // invalid when the source has none
    QString title;
    Body kind = Body::Plain;
    QString body;
    // The pictures the body names, by the image name it uses (an <img src> or a Markdown image's URL).
    QHash<QString, ForeignPicture> pictures;
    QStringList tags; // topic names
    struct Category
    {
        QString name;
        QStringList items;
    };
    std::vector<Category> categories;
    QString origin; // where in the source it was found, for the lists ("2021-05.txt")
};

// What a reader found: its entries, what it listed (an entry it could not place, a video not imported), or why
// the whole source is refused (then nothing of it is written).
struct ForeignSource
{
    QString path;  // the source as named
    QString error; // the message that refuses the source, empty when it was read
    std::vector<ForeignEntry> entries;
    QStringList notes;  // "SOURCE: YYYY-MM-DD: what", one per thing listed
    QString listFolder; // where IMPORT.LST goes
};

// Reads a source of the format. Never throws; a source that is not of the format comes back with error set.
ForeignSource ReadForeignSource(ForeignFormat format, const QString& path);

// The largest text one entry may bring.
inline constexpr qsizetype kMaxForeignEntryBytes = 64ll * 1024 * 1024;
// The largest file of many entries (a jrnl journal or export, a Day One journal's JSON) that is read.
inline constexpr qsizetype kMaxForeignSourceBytes = 512ll * 1024 * 1024;

// What to do with a day that already has an entry.
enum class ExistingDay
{
    Skip,    // the day is listed in IMPORT.LST
    Replace, // the imported text takes its place
    Append,  // the imported text goes below the existing entry, after a blank line
};

// What an import would do or did.
struct ForeignImportSummary
{
    int days = 0;     // days the source fills
    int entries = 0;  // source entries
    int pictures = 0; // pictures named
    QDate first;
    QDate last;
    QStringList existing; // days (YYYY-MM-DD) that already have an entry
    QStringList skipped;  // those left as they were (Skip)
    int written = 0;      // days written
    QStringList notes;    // the source's notes and the import's: missing pictures, days that failed
    QStringList newTopics;
    bool cancelled = false;
    QString error; // the source was refused, or the journal failed
};

// Told before each day; returning true stops the import there (what came in stays, each day whole).
using ForeignImportProgress = std::function<bool(int done, int total, const QDate& day)>;

struct ForeignImportRequest
{
    ExistingDay existing = ExistingDay::Skip;
    bool dryRun = false; // count and look up only: nothing is written, no list, no topics
    ForeignImportProgress progress = {};
};

// Merges the source's entries by day and writes them into the open table. text is the work document; font the
// journal font and topicFont the format of the topic headings. Topics new to topicFilePath are added to it, and
// IMPORT.LST is written in the source's list folder (unless dryRun).
ForeignImportSummary ImportForeignEntries(EntriesTable& table, const ForeignSource& source,
                                          const ForeignImportRequest& request, QTextDocument& text,
                                          const QTextCharFormat& font, const QTextCharFormat& topicFont,
                                          const QString& topicFilePath);

// The preview's lines: days, entries, pictures, the range, the days that have entries and what becomes of them, and
// what is listed. shortened names ten days and twenty listed things at most, and how many more there are.
QStringList ForeignImportPreview(const ForeignImportSummary& summary, ExistingDay existing, bool shortened = true);

// Builds one day's entry from its source entries (in time order) at the end of text: each a section with its time
// and its title in bold, a blank line between; then a heading per category with its items as bullets, and a
// heading per tag. The pictures are embedded, a missing one leaves "[picture missing: NAME]" and is told to
// missing. Returns the topic names used.
QStringList ComposeForeignDay(QTextCursor& cursor, const std::vector<const ForeignEntry*>& entries,
                              const QTextCharFormat& font, const QTextCharFormat& topicFont,
                              const std::function<void(const QString& name)>& missing);

// Replaces each picture the range of text names (an image that is not yet an entry picture) by the picture the
// lookup gives, or by "[picture missing: NAME]". Returns the names of those missing.
QStringList EmbedNamedPictures(QTextDocument& text, int from, int to, const QHash<QString, ForeignPicture>& pictures,
                               const QTextCharFormat& font);

// The date text of the lists: YYYY-MM-DD.
QString ListDate(const QDate& day);
// True for a day a journal can hold (1 January 100 to 31 December 9999).
bool IsJournalDay(const QDate& day);
