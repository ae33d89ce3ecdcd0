#pragma once

#include "cli/CliCommand.h"

// export PATH DIR [--txt] [--from DATE] [--to DATE] [--only-topics TOPICS | --except-topics TOPICS]
// [--no-topic-names]: one file per filled day, named by its date, into DIR.
class ExportCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("export"); }
    QString Summary() const override
    {
        return QStringLiteral("Write each entry, or those of a range of days, to a file named by its date.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH DIR"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 2; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// import PATH FILE... [--overwrite]: date-named .txt and .rtf files into the journal, one line per file.
class ImportCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("import"); }
    QString Summary() const override
    {
        return QStringLiteral("Bring files named YYYYMMDD.txt or YYYYMMDD.rtf into the entries of those days.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH FILE..."); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 1 << 30; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};
