#pragma once

#include "cli/CliCommand.h"

// create PATH --name NAME [--password-stdin]
class CreateCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("create"); }
    QString Summary() const override { return QStringLiteral("Create a new, empty journal."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// info PATH: the journal information, one label and value a line.
class InfoCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("info"); }
    QString Summary() const override { return QStringLiteral("Show the journal's name, entry count and date range."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override { return JournalOptions(); }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// list PATH [--from DATE] [--to DATE]: one line per filled day, its key and the first line of its text.
class ListCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("list"); }
    QString Summary() const override
    {
        return QStringLiteral("List the days that have an entry, with the first line of each.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// read PATH DATE [--rtf|--text]
class ReadCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("read"); }
    QString Summary() const override { return QStringLiteral("Write the entry of a day to standard output."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH DATE"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 2; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// write PATH DATE [--rtf|--text] [FILE]
class WriteCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("write"); }
    QString Summary() const override
    {
        return QStringLiteral("Replace the entry of a day with a file or standard input; empty text deletes it.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH DATE [FILE]"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 3; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// rebuild PATH: pack the entries table and compact its memo file.
class RebuildCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("rebuild"); }
    QString Summary() const override
    {
        return QStringLiteral("Remove deleted entries, rebuild the index and compact the memo file.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override { return JournalOptions(); }
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// print PATH (--pdf OUT.pdf | --text OUT [--separator KIND]) [--from DATE] [--to DATE] ...: the journal printed
// with its own page setup into a PDF or text file written exactly as named.
class PrintCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("print"); }
    QString Summary() const override
    {
        return QStringLiteral("Print the journal, or a range of days, into a PDF or text file.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// The text of a stored entry: RTF as its plain text, anything else as a text file.
QString EntryTextOf(const QByteArray& memo);

// backup PATH ARCHIVE [--split-size SIZE]: the journal's files into a zip archive, read back before it counts.
class BackupCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("backup"); }
    QString Summary() const override { return QStringLiteral("Back the journal up into a zip archive."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH ARCHIVE"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 2; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// restore ARCHIVE DIR [--overwrite]
class RestoreCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("restore"); }
    QString Summary() const override { return QStringLiteral("Restore a journal from a backup archive."); }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("ARCHIVE DIR"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 2; }
    int MaxArguments() const override { return 2; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};

// A part size on the command line: bytes, or a number with K, M or G (powers of 1024); nullopt when it is none.
std::optional<quint64> ParsePartSize(const QString& text);

// locate PATH [--all WORDS] [--any WORDS] [--none WORDS] [--phrase TEXT] [--from DATE] [--to DATE] [--match-case]:
// one line per matching entry, as Locate finds them; writes no result table.
class LocateCommand : public CliCommand
{
public:
    QString Name() const override { return QStringLiteral("locate"); }
    QString Summary() const override
    {
        return QStringLiteral("List the entries that contain or lack words or a phrase.");
    }

protected:
    QString ArgumentsSyntax() const override { return QStringLiteral("PATH"); }
    std::vector<Option> Options() const override;
    int MinArguments() const override { return 1; }
    int MaxArguments() const override { return 1; }
    int Execute(const QCommandLineParser& parser, CliIo& io) override;
};
