#pragma once

#include "cli/CliIo.h"
#include "store/EntriesTable.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class CJournalStore;
struct DamagedEntries;
class CliPrompts;

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1; // the command could not be done
inline constexpr int kExitUsage = 2;   // the command line was wrong

// Which application object a command needs: text layout (QTextDocument) needs the GUI one, which costs
// fontconfig's start-up; everything else runs on the core one.
enum class CliApplication
{
    Core,
    Gui,
};

// What a command is, as --help shows it. Options are the command's own `static const QCommandLineOption`s; the
// parser's results are asked with the same objects, so each option's name is typed once.
struct CliCommandSpec
{
    QString name;    // "read"
    QString summary; // one sentence, in the list of commands and the command's own help
    QString syntax;  // the arguments after the options: "PATH DATE [FILE]"
    int minArguments = 0;
    int maxArguments = 0;
    std::vector<QCommandLineOption> options = {};
    QString details = {}; // further lines of the command's own help, or empty
    CliApplication application = CliApplication::Core;
};

// One subcommand of quillora-cli. A command object runs once.
class CliCommand
{
public:
    explicit CliCommand(CliCommandSpec spec) : m_spec(std::move(spec)) {}
    virtual ~CliCommand() = default;

    const CliCommandSpec& Spec() const { return m_spec; }
    // Parses args (without the command's name), shows help for --help, and runs the command.
    int Run(const QStringList& args, CliIo& io);
    QString Help() const;
    // The application object the command needs for these arguments.
    virtual CliApplication Needs(const QStringList& args) const;

protected:
    virtual int Execute(const QCommandLineParser& parser, CliIo& io) = 0;
    // Parses args with the command's options and --help; false when they do not parse.
    bool Parse(QCommandLineParser& parser, const QStringList& args) const;

    CliCommandSpec m_spec;
};

// The options every journal command has.
const QCommandLineOption& PasswordStdinOption(); // --password-stdin
const QCommandLineOption& ConvertOption();       // --convert

// An open journal as a command's body sees it.
class CliJournal
{
public:
    enum class Access
    {
        Read,  // no lock; the table is opened read-only: looking at a journal changes none of its files
        Write, // the journal is taken for writing (its lock) before the body; the table is the store's own,
               // closed (and its failure reported) when the body returns
    };

    CliJournal(CJournalStore& store, CliPrompts& prompts, CliIo& io, Access access)
        : m_store(store), m_prompts(prompts), m_io(io), m_access(access)
    {}
    CJournalStore& Store() { return m_store; }
    CliPrompts& Prompts() { return m_prompts; }
    // The entries table, opened on first use as the command's access says; nullptr after its one-line error.
    EntriesTable* Table();

private:
    CJournalStore& m_store;
    CliPrompts& m_prompts;
    CliIo& m_io;
    Access m_access;
    std::unique_ptr<EntriesTable> m_readTable;
};

// A command on the journal its first argument names. It checks its other arguments (Prepare), then the journal
// is opened as the program opens it (password, version gate, --convert) and, for a writing command, taken from
// other writers; its failures are reported once, and the body runs. A table opened to write is closed after the
// body; a failure to close is reported with the failure text.
class JournalCommand : public CliCommand
{
public:
    // spec.options are the command's own; --password-stdin and --convert follow them. failureText begins the
    // line of an engine's failure: "Reading the journal failed".
    JournalCommand(CliCommandSpec spec, CliJournal::Access access, QString failureText);
    CliApplication Needs(const QStringList& args) const override;

protected:
    // The journal's path among the arguments: the first, unless the command says otherwise.
    virtual QString JournalPath(const QCommandLineParser& parser) const { return parser.positionalArguments().at(0); }
    // Checks the arguments after PATH before the journal is touched; kExitOk to go on.
    virtual int Prepare(const QCommandLineParser&, CliIo&) { return kExitOk; }
    // How this command line takes the journal: the access given at construction unless a command decides by its
    // options.
    virtual CliJournal::Access AccessFor(const QCommandLineParser&) const { return m_access; }
    // The exit code when the journal cannot be opened or taken.
    virtual int OpenFailureCode() const { return kExitFailure; }
    // Sets up the prompts the journal is opened with, as the command's options say (list's --no-prompt).
    virtual void ConfigurePrompts(CliPrompts&, const QCommandLineParser&) {}
    virtual int Body(CliJournal& journal, const QCommandLineParser& parser, CliIo& io) = 0;
    // "<failure text> (<engine's message>)." on standard error; kExitFailure.
    int Failed(const xbase::Status& status, CliIo& io) const;

private:
    int Execute(const QCommandLineParser& parser, CliIo& io) final;

    CliJournal::Access m_access;
    QString m_failureText;
};

// The journal of path opened as the program opens it (password, version gate); false after its one-line error.
// A journal of an earlier format is converted first when convert is set, and refused otherwise.
bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QString& path, CliIo& io, bool convert);

// Whether a failure is that of an entry that does not open.
bool IsDamaged(const xbase::Status& status);
// "KEY: The entry for DATE is damaged and cannot be read." on standard error; kExitFailure.
int DamagedEntryFailure(const QString& key, CliIo& io);
// The summary of the damaged entries a command passed over on standard error; kExitFailure.
int DamagedSummaryFailure(const DamagedEntries& damaged, CliIo& io);

// A date on the command line: a key YYYYMMDD or an ISO date YYYY-MM-DD naming a day a journal can hold. The
// key, or nullopt after printing why not.
std::optional<QString> DateArgument(const QString& text, CliIo& io);
// The days of a range's two options (--from, --to) as keys into from and to, each left as it is when its option is
// not given; false, after printing why, when one of them is not a date.
bool DateRangeOptions(const QCommandLineParser& parser, CliIo& io, const QCommandLineOption& fromOption, QString& from,
                      const QCommandLineOption& toOption, QString& to);

// The text of a stored entry: RTF as its plain text, anything else as a text file.
QString EntryTextOf(const QByteArray& memo);

using CliCommandList = std::vector<std::unique_ptr<CliCommand>>;
// Every command, in the order --help lists them (src/cli/CommandGroups.inc).
CliCommandList MakeCommands();
