// The commands that read a journal's topic and bookmark files: topics, bookmarks.
#include "cli/CliCommand.h"
#include "dates/DateText.h"
#include "store/CJournalStore.h"
#include "topics/ListFileEntries.h"
#include "topics/TopicFilter.h"
#include "topics/TopicList.h"

namespace {

// topics PATH: the topic list as the Topic List shows it, one entry a line (subtopics indented by six blanks).
class TopicsCommand : public JournalCommand
{
public:
    TopicsCommand()
        : JournalCommand({.name = QStringLiteral("topics"),
                          .summary = QStringLiteral("List the journal's topics and subtopics."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1},
                         CliJournal::Access::Read, QStringLiteral("Reading the topics failed"))
    {}

protected:
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        for (const QString& line : TopicDisplayTexts(ReadEntryFile(TopicFilePath(journal.Store()), kTopicPieceLength)))
            io.Print(line);
        return kExitOk;
    }
};

// bookmarks PATH: each bookmark as its date key, its day and its description, separated by tabs.
class BookmarksCommand : public JournalCommand
{
public:
    BookmarksCommand()
        : JournalCommand({.name = QStringLiteral("bookmarks"),
                          .summary = QStringLiteral(
                              "List the journal's bookmarks: date key, day and description, separated by tabs."),
                          .syntax = QStringLiteral("PATH"),
                          .minArguments = 1,
                          .maxArguments = 1},
                         CliJournal::Access::Read, QStringLiteral("Reading the bookmarks failed"))
    {}

protected:
    int Body(CliJournal& journal, const QCommandLineParser&, CliIo& io) override
    {
        for (const QString& bookmark : ReadEntryFile(BookmarkFilePath(journal.Store()), kBookmarkPieceLength)) {
            const QString key = CBookmarkList::DayKeyOf(bookmark);
            QString day;
            if (!key.isEmpty())
                FormatDisplayDate(day, key, kBookmarkDisplayFormat);
            io.Print(key + QLatin1Char('\t') + day + QLatin1Char('\t') + SplitTopicEntry(bookmark).topic);
        }
        return kExitOk;
    }
};

} // namespace

void AddTopicsCommands(CliCommandList& commands)
{
    commands.push_back(std::make_unique<TopicsCommand>());
    commands.push_back(std::make_unique<BookmarksCommand>());
}
