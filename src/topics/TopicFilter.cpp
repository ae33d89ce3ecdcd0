/*
 * Locates a journal's topic and bookmark files and turns the topics a user marks into filter text.
 * The chooser's indexes point into the list read just before, so that list must not be reread or
 * sorted between the two steps. Cancel gives no value, while marking nothing gives an empty text.
 */
#include "topics/TopicFilter.h"

#include "dates/TextHelpers.h"
#include "store/CJournalStore.h"
#include "store/JournalFiles.h"
#include "topics/ListFileEntries.h"

#include <QFile>

QString TopicFilePath(const CJournalStore& store)
{
    return store.JournalFilePath(CJournalStore::kTopicExtension);
}

QString BookmarkFilePath(const CJournalStore& store)
{
    return store.JournalFilePath(CJournalStore::kBookmarkExtension);
}

QString TopicFilePathOf(const QString& basePath)
{
    return ExistingOrAsGiven(basePath, CJournalStore::kTopicExtension);
}

QString TopicFilterTextFor(const QStringList& entries, const QList<int>& marked)
{
    QString text;
    for (int index : marked) {
        if (index < 0 || index >= entries.size())
            continue;
        QString name = entries.at(index);
        // A blank entry (an empty line of the file) would read as the end of the filter list.
        QString trimmed = name;
        if (TrimText(trimmed).isEmpty())
            continue;
        // This changes a copy, at the first separator: "Work<FF>Zoo" becomes "Work:Zoo".
        const qsizetype at = name.indexOf(kEntrySeparator);
        if (at >= 0)
            name[at] = QLatin1Char(':');
        // Skipping rather than stopping lets a shorter topic further on still fit: with 1900
        // characters gathered, a name of 95 is left out but a later one of 40 goes in.
        if (name.size() + text.size() >= kTopicFilterTextLimit)
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        // Without quotes, the comma in "Work, home" would read as the break between two topics.
        if (name.contains(QLatin1Char(',')))
            text += QLatin1Char('"') + name + QLatin1Char('"');
        else
            text += name;
    }
    return text;
}

std::optional<QString> BuildTopicFilterText(const QString& topicFilePath, const MarkTopicsChooser& chooseTopics)
{
    const QStringList entries = ReadEntryFile(topicFilePath, kTopicPieceLength);
    const std::optional<QList<int>> marked = chooseTopics(entries);
    if (!marked)
        return std::nullopt;
    return TopicFilterTextFor(entries, *marked);
}
