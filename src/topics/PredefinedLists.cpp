/*
 * Finds the predefined topic lists of a folder, reading just the first line of a file for its
 * title and sorting title and file name as one joined entry, and reads a chosen list as a title
 * and its topics.
 */
#include "topics/PredefinedLists.h"

#include "topics/ListFileEntries.h"

#include <QDir>
#include <QFile>

#include <algorithm>

std::vector<PredefinedTopicList> FindPredefinedTopicLists(const QString& folder)
{
    QStringList keys;
    const QDir dir(folder);
    const QStringList files =
        dir.entryList({QStringLiteral("*.tpt"), QStringLiteral("*.TPT")}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // An empty file gives no entry and is skipped; a blank first line gives an empty title and
        // stays.
        const QStringList first = EntriesFromBytes(file.readLine(), kTopicPieceLength, 1);
        if (first.isEmpty())
            continue;
        keys.append(first.front() + kEntrySeparator + name);
    }
    SortEntries(keys);
    std::vector<PredefinedTopicList> lists;
    for (const QString& key : std::as_const(keys)) {
        // Splitting at the last separator keeps a title that itself holds one whole.
        const qsizetype at = key.lastIndexOf(kEntrySeparator);
        lists.push_back({key.left(at), key.mid(at + 1)});
    }
    return lists;
}

PredefinedTopicListContent ReadPredefinedTopicList(const QString& path)
{
    // The extra entry makes room for the title.
    const QStringList lines = ReadEntryFile(path, kTopicPieceLength, kMaxEntries + 1);
    if (lines.isEmpty())
        return {};
    return {lines.front(), lines.mid(1)};
}
