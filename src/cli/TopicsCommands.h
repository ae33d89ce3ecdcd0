#pragma once

#include "cli/CliCommand.h"

// topics PATH: the topic list as the Topic List shows it, one entry a line (subtopics indented by six blanks).
class TopicsCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("topics"); }
    QString Summary() const override { return QStringLiteral("List the journal's topics and subtopics."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override { return JournalOptions(); }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// bookmarks PATH: each bookmark as its date key, its day and its description, separated by tabs.
class BookmarksCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("bookmarks"); }
    QString Summary() const override
    {
        return QStringLiteral("List the journal's bookmarks: date key, day and description, separated by tabs.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override { return JournalOptions(); }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};
