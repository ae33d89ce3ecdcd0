#pragma once

#include "cli/CliIo.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <memory>

#include <optional>
#include <vector>

class CJournalStore;
class CliPrompts;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the command could not be done
inline constexpr int kExitUsage = 2;   // the command line was wrong

// One subcommand of quillora-cli: its options, its help and its work.
class CliCommand
{
public:
    struct Option
    {
        QStringList names;
        QString description;
        QString valueName; // empty for a switch
    };

    virtual ~CliCommand() = default;
    virtual QString Name() const = 0;
    virtual QString Summary() const = 0;

    // Parses args (without the command's name), shows help for --help, and runs the command.
    int Run(const QStringList& args, CliIo& io);
    QString Help() const;

protected:
    virtual QString ArgumentsSyntax() const = 0; // "PATH DATE [FILE]"
    virtual std::vector<Option> Options() const { return {}; }
    virtual int MinArguments() const = 0;
    virtual int MaxArguments() const = 0;
    virtual int Execute(const QCommandLineParser& parser, CliIo& io) = 0;
};

// The journal of path opened as the program opens it (password, version gate); false after its one-line error.
// A journal of an earlier format is converted first when convert is set, and refused otherwise.
bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QString& path, CliIo& io, bool convert);
// The same with the options of JournalOptions() as the parser found them.
bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QCommandLineParser& parser, CliIo& io);

// A date on the command line: a key YYYYMMDD or an ISO date YYYY-MM-DD naming a day a journal can hold. The
// key, or nullopt after printing why not.
std::optional<QString> DateArgument(const QString& text, CliIo& io);

// The options of every command that opens a journal: --password-stdin and --convert.
CliCommand::Option PasswordStdinOption();
std::vector<CliCommand::Option> JournalOptions();

std::vector<std::unique_ptr<CliCommand>> MakeCommands();
