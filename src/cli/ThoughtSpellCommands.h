#pragma once

#include "cli/CliCommand.h"

// themes: the names of the installed themes of Thought of the Day, one a line.
class ThemesCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("themes"); }
    QString Summary() const override { return QStringLiteral("List the installed themes of Thought of the Day."); }

protected:
    QString ArgumentsSyntax() const override { return QString(); }
    int MinArguments() const override { return 0; }
    int MaxArguments() const override { return 0; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// thought [--theme NAME] [--day MM-DD]: a day's thought as plain text (today's month and day, the first theme by
// default). Exit 1 when the theme has no thought for that day, 2 for a theme that is not installed.
class ThoughtCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("thought"); }
    QString Summary() const override { return QStringLiteral("Print the Thought of the Day."); }

protected:
    QString ArgumentsSyntax() const override { return QString(); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 0; }
    int MaxArguments() const override { return 0; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// spell PATH DATE: each misspelled word of the day's entry with its suggestions. Exit 0 when there is none, 1 when
// there are some (or the journal cannot be read), 2 without a spelling dictionary.
class SpellCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("spell"); }
    QString Summary() const override
    {
        return QStringLiteral("List the misspelled words of a day's entry with suggestions.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH DATE"); }
    std::vector<Option> Options() const override { return JournalOptions(); }
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 2; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};
