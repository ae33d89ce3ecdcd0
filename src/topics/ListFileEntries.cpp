/*
 * Turns the text of topic, bookmark and predefined list files into entries and back, and holds the
 * ordering and the topic/subtopic form these lists share. Reading decodes the bytes, cuts the text
 * into lines and the lines into pieces; writing ends entries with CR LF and replaces the file.
 * CompareEntries decides both sort order and equality, so a change to it affects searching as well
 * as sorting.
 */
#include "topics/ListFileEntries.h"

#include "rtf/EntryText.h"

#include <QFile>

namespace {

// Letters outside A-Z pass through unchanged, so "É" and "é" compare as different.
char16_t FoldAToZ(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

} // namespace

int CompareEntries(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = FoldAToZ(a.at(i).unicode());
        const char16_t y = FoldAToZ(b.at(i).unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The common part is equal here, so length decides: "Work" comes before "Work<FF>Zoo", which
    // puts a topic above its own subtopics.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

void SortEntries(QStringList& entries)
{
    const qsizetype count = entries.size();
    for (qsizetype i = 0; i + 1 < count; ++i) {
        qsizetype smallest = i;
        for (qsizetype j = i + 1; j < count; ++j)
            if (CompareEntries(entries.at(j), entries.at(smallest)) < 0)
                smallest = j;
        if (smallest != i)
            entries.swapItemsAt(i, smallest);
    }
}

TopicEntryParts SplitTopicEntry(const QString& entry)
{
    // A second separator stays in the subtopic: "A<FF>B<FF>C" splits into "A" and "B<FF>C".
    const qsizetype at = entry.indexOf(kEntrySeparator);
    if (at < 0)
        return {entry, QString()};
    return {entry.left(at), entry.mid(at + 1)};
}

bool IsSubtopicEntry(const QString& entry)
{
    return entry.contains(kEntrySeparator);
}

QString JoinTopicEntry(const QString& topic, const QString& subtopic)
{
    return topic + kEntrySeparator + subtopic;
}

QString TopicDisplayText(const QString& entry)
{
    const qsizetype at = entry.indexOf(kEntrySeparator);
    if (at < 0)
        return entry;
    return QStringLiteral("      ") + entry.mid(at + 1);
}

QStringList TopicDisplayTexts(const QStringList& entries)
{
    QStringList shown;
    shown.reserve(entries.size());
    QString topic; // the last topic entry so far
    bool anyTopic = false;
    for (const QString& entry : entries) {
        if (!IsSubtopicEntry(entry)) {
            topic = entry;
            anyTopic = true;
            shown << entry;
            continue;
        }
        // Below "Work", "Work<FF>Zoo" shows indented, but "work<FF>Zoo" shows as "work: Zoo"
        // because this match is exact.
        const TopicEntryParts parts = SplitTopicEntry(entry);
        shown << (anyTopic && parts.topic == topic ? TopicDisplayText(entry)
                                                   : parts.topic + QStringLiteral(": ") + parts.subtopic);
    }
    return shown;
}

QStringList EntriesFromBytes(const QByteArray& bytes, int pieceLength, int maxEntries)
{
    QStringList entries;
    const QString text = DecodeTextFileBytes(bytes);
    qsizetype start = 0;
    while (start < text.size() && entries.size() < maxEntries) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        // A CR is dropped only when an LF follows it: "A\r\nB\r" gives "A" and "B\r".
        if (end > start && text.at(end - 1) == QLatin1Char('\r') && end < text.size())
            --end;
        const QStringView line = QStringView(text).mid(start, end - start);
        if (line.isEmpty())
            entries.append(QString());
        // With pieceLength 104, a line of 250 characters gives entries of 104, 104 and 42; a full
        // list stops the cutting in mid-line.
        for (qsizetype at = 0; at < line.size() && entries.size() < maxEntries; at += pieceLength)
            entries.append(line.mid(at, pieceLength).toString());
        start = next;
    }
    return entries;
}

QStringList ReadEntryFile(const QString& path, int pieceLength, int maxEntries)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return EntriesFromBytes(file.readAll(), pieceLength, maxEntries);
}

bool WriteEntryFile(const QString& path, const QStringList& entries, const AtomicWriteHook& hook)
{
    QByteArray data;
    for (const QString& entry : entries) {
        data += entry.toUtf8();
        data += "\r\n";
    }
    return WriteFileAtomically(path, data, nullptr, hook);
}
