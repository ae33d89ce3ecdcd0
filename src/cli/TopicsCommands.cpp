#include "cli/TopicsCommands.h"

#include "cli/CliPrompts.h"
#include "dates/DateText.h"
#include "store/CJournalStore.h"
#include "topics/EntryList.h"
#include "topics/TopicFilter.h"
#include "topics/TopicList.h"

int TopicsCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    for (const QString& entry : ReadEntryFile(TopicFilePath(store), kTopicPieceLength))
        io.Print(TopicDisplayText(entry));
    return kExitOk;
}

int BookmarksCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return kExitFailure;
    for (const QString& bookmark : ReadEntryFile(BookmarkFilePath(store), kBookmarkPieceLength)) {
        const QString key = CBookmarkList::DayKeyOf(bookmark);
        QString day;
        if (!key.isEmpty())
            FormatDisplayDate(day, key, kBookmarkDisplayFormat);
        io.Print(key + QLatin1Char('\t') + day + QLatin1Char('\t') + SplitTopicEntry(bookmark).topic);
    }
    return kExitOk;
}
