#pragma once

#include "store/AtomicFile.h"

#include <QChar>
#include <QString>
#include <QStringList>

// The entry lists of the topic file (.TPC), the bookmark file (.BMK) and the predefined topic lists (.tpt): texts of
// one or two parts joined by a form feed. A topic entry is "Topic" or "Topic<FF>Subtopic"; a bookmark is
// "Description<FF>YYYYMMDD".

inline constexpr QChar kEntrySeparator = QChar(12);
// Lists hold at most this many entries; reading stops there and Add refuses beyond it.
inline constexpr int kMaxEntries = 1000;
// A line of a file is cut into pieces of this many characters, each piece an entry.
inline constexpr int kTopicPieceLength = 104;
inline constexpr int kBookmarkPieceLength = 199;
// What the user may type for a name or a description (names read from a file may be longer and are kept whole).
inline constexpr int kTopicNameMaxLength = 50;
inline constexpr int kBookmarkTextMaxLength = 100;

// Compares character by character with only A-Z folded onto a-z; the first differing code decides and a prefix
// sorts first. Since the form feed is below every printable character, "Work<FF>Zoo" sorts before "Work trips".
int CompareEntries(const QString& a, const QString& b);
inline bool EntriesEqual(const QString& a, const QString& b)
{
    return CompareEntries(a, b) == 0;
}

// Selection sort: a later entry replaces the smallest so far only when strictly less, then the smallest is
// exchanged into place. Entries equal but for case may change their relative order, as in the stored files.
void SortEntries(QStringList& entries);

struct TopicEntryParts
{
    QString topic;
    QString subtopic; // empty for a topic entry
};
// The part before the first separator and the rest; without a separator the whole text is the topic.
TopicEntryParts SplitTopicEntry(const QString& entry);
bool IsSubtopicEntry(const QString& entry);
QString JoinTopicEntry(const QString& topic, const QString& subtopic);

// A topic as the lists show it: its name; a subtopic as six blanks and its name.
QString TopicDisplayText(const QString& entry);
// The display forms of a list's entries. A subtopic shows indented only under the entry of its own topic (the last
// topic before it, in the same case); any other shows its topic part, "work: Other", so that what is shown is what
// Select inserts.
QStringList TopicDisplayTexts(const QStringList& entries);

// Reads the entries of a text file: lines end at LF (a CR just before it is not part of the entry); each line is
// cut into pieces of pieceLength characters, an empty line giving one empty entry; at most maxEntries. UTF-8,
// with bytes that are not valid UTF-8 taken as Windows-1252. A missing or unreadable file gives no entries.
QStringList ReadEntryFile(const QString& path, int pieceLength, int maxEntries = kMaxEntries);
// The lines of a file as ReadEntryFile reads them, from bytes already in memory.
QStringList EntriesFromBytes(const QByteArray& bytes, int pieceLength, int maxEntries = kMaxEntries);
// Replaces the file with the entries, one a line, UTF-8 with CR LF, through a temporary file renamed over it (a
// new file is private to the user). False, with the old file whole, when any step fails.
[[nodiscard]] bool WriteEntryFile(const QString& path, const QStringList& entries, const AtomicWriteHook& hook = {});
