/*
 * Takes a command from its words to its exit code. CliCommand::Run parses, answers --help, checks
 * the argument count and then calls Execute. JournalCommand fills Execute with a fixed sequence:
 * Prepare, open the journal, take it when writing, run Body, close the store's table. The body
 * reaches the entries through CliJournal::Table, which chooses between the store's own table and a
 * read-only one. The helpers at the end turn failures and date arguments into one error line plus
 * a result the caller can return.
 */
#include "cli/CliCommand.h"

#include "cli/CliPrompts.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"
#include "store/EntriesTable.h"
#include "store/StoreErrors.h"
#include "store/SyncFiles.h"

#include <QRegularExpression>

namespace {

// Run, Parse and Help share this one object, so the option that is registered, tested and listed
// cannot drift apart.
const QCommandLineOption& HelpOption()
{
    static const QCommandLineOption option({QStringLiteral("h"), QStringLiteral("help")},
                                           QStringLiteral("Show this help."));
    return option;
}

} // namespace

const QCommandLineOption& PasswordStdinOption()
{
    static const QCommandLineOption option(QStringLiteral("password-stdin"),
                                           QStringLiteral("Read the password from the first line of standard input."));
    return option;
}

const QCommandLineOption& ConvertOption()
{
    static const QCommandLineOption option(
        QStringLiteral("convert"),
        QStringLiteral("Convert a journal of an earlier version of Quillora to the current format first."));
    return option;
}

bool CliCommand::Parse(QCommandLineParser& parser, const QStringList& args) const
{
    // Makes a single dash introduce a whole name, so -convert means --convert instead of a cluster
    // of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(HelpOption());
    for (const QCommandLineOption& option : m_spec.options)
        parser.addOption(option);
    // QCommandLineParser skips the first word as the program's name, so the command's name is put
    // back in front; without it the first real argument would be lost. parse() reports an error by
    // returning false, where process() would end the program.
    return parser.parse(QStringList{m_spec.name} + args);
}

int CliCommand::Run(const QStringList& args, CliIo& io)
{
    QCommandLineParser parser;
    if (!Parse(parser, args)) {
        io.PrintError(parser.errorText() + QStringLiteral(" (see 'quillora-cli %1 --help')").arg(m_spec.name));
        return kExitUsage;
    }
    // Tested before the argument count, so "read --help" works without a PATH.
    if (parser.isSet(HelpOption())) {
        io.Print(Help());
        return kExitOk;
    }
    const auto count = parser.positionalArguments().size();
    if (count < m_spec.minArguments || count > m_spec.maxArguments) {
        io.PrintError(QStringLiteral("usage: quillora-cli %1 [options] %2").arg(m_spec.name, m_spec.syntax));
        return kExitUsage;
    }
    return Execute(parser, io);
}

QString CliCommand::Help() const
{
    QString text =
        QStringLiteral("Usage: quillora-cli %1 [options] %2\n%3\n").arg(m_spec.name, m_spec.syntax, m_spec.summary);
    if (!m_spec.details.isEmpty())
        text += m_spec.details + QLatin1Char('\n');
    text += QStringLiteral("\nOptions:\n");
    // A copy, because the help option is added for the listing only and must not end up in m_spec,
    // where Parse would register it a second time.
    std::vector<QCommandLineOption> options = m_spec.options;
    options.push_back(HelpOption());
    for (const QCommandLineOption& option : options) {
        QStringList forms;
        // One-letter names get one dash and longer ones two: h and help are listed as "-h,
        // --help".
        for (const QString& name : option.names())
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = forms.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            left += QLatin1Char(' ') + option.valueName();
        text += QStringLiteral("  %1  %2\n").arg(left, -24).arg(option.description());
    }
    // Drops the last line end, since Print adds its own.
    text.chop(1);
    return text;
}

CliApplication CliCommand::Needs(const QStringList&) const
{
    return m_spec.application;
}

// For writing, the table belongs to the store and Execute closes it after the body. For reading,
// this object owns the table and later calls return the same one, so the pointer must not outlive
// the CliJournal.
EntriesTable* CliJournal::Table()
{
    if (m_access == Access::Write) {
        if (m_store.OpenEntriesTable())
            return m_store.Entries();
        m_io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                            .arg(m_store.BasePath(), QString::fromStdString(m_store.LastTableStatus().message())));
        return nullptr;
    }
    if (m_readTable)
        return m_readTable.get();
    auto table = m_store.OpenEntriesForReading();
    // The path is worked out even when the table opened; the !table test keeps a success out of
    // this branch. A damaged index gets its own text here, any other failure the general one
    // below.
    if (const QString index = DamagedIndexPath(table.status(), m_store.BasePath()); !table && !index.isEmpty()) {
        m_io.PrintError(DamagedIndexText(index) +
                        QStringLiteral(" (%1)").arg(QString::fromStdString(table.status().message())));
        return nullptr;
    }
    if (!table) {
        m_io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                            .arg(m_store.BasePath(), QString::fromStdString(table.message())));
        return nullptr;
    }
    m_readTable = std::move(table).value();
    return m_readTable.get();
}

JournalCommand::JournalCommand(CliCommandSpec spec, CliJournal::Access access, QString failureText)
    : CliCommand(std::move(spec)), m_access(access), m_failureText(std::move(failureText))
{
    // Added to the stored spec, so Parse and Help pick them up like the command's own options,
    // listed after them.
    m_spec.options.push_back(PasswordStdinOption());
    m_spec.options.push_back(ConvertOption());
}

CliApplication JournalCommand::Needs(const QStringList& args) const
{
    // Converting writes every entry again through the editor's RTF writer, which lays out text.
    QCommandLineParser parser;
    // Arguments that do not parse get the spec's application; Run parses them again and prints the
    // error.
    if (Parse(parser, args) && parser.isSet(ConvertOption()))
        return CliApplication::Gui;
    return CliCommand::Needs(args);
}

int JournalCommand::Failed(const xbase::Status& status, CliIo& io) const
{
    // A reader that meets a damaged index stops there and says how to repair it.
    if (const QString index = DamagedIndexPath(status, {}); !index.isEmpty()) {
        io.PrintError(DamagedIndexText(index) + QStringLiteral(" (%1)").arg(QString::fromStdString(status.message())));
        return kExitFailure;
    }
    // With the failure text "Reading the journal failed" the line reads "Reading the journal
    // failed (message)."
    io.PrintError(QStringLiteral("%1 (%2).").arg(m_failureText, QString::fromStdString(status.message())));
    return kExitFailure;
}

int JournalCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    // Runs before the prompts and the store exist, so a wrong argument is refused before any
    // password is asked for.
    if (const int prepared = Prepare(parser, io); prepared != kExitOk)
        return prepared;
    // The order of these locals matters: the store is built on the prompts, and the CliJournal
    // below refers to both, so each is destroyed before what it uses.
    CliPrompts prompts(io, parser.isSet(PasswordStdinOption()));
    ConfigurePrompts(prompts, parser);
    CJournalStore store(prompts);
    // The default JournalPath takes the first positional argument unchecked, so a journal
    // command's spec needs minArguments of at least 1 for Run to guarantee it.
    if (!OpenJournalForCommand(store, prompts, JournalPath(parser), io, parser.isSet(ConvertOption())))
        return OpenFailureCode();
    // A writer waits for nobody: a journal another writer holds is refused with the store's message.
    const CliJournal::Access access = AccessFor(parser);
    if (access == CliJournal::Access::Write && !store.TakeJournal())
        return OpenFailureCode();
    // Files a sync program is still copying are not written to.
    if (access == CliJournal::Access::Write && store.HeldForSync()) {
        io.PrintError(store.SyncRefusal());
        return kExitFailure;
    }
    CliJournal journal(store, prompts, io, access);
    const int code = Body(journal, parser, io);
    // The close is attempted even after a failed body, but its error is reported only when the
    // body succeeded; otherwise the body's own code stands. A table opened for reading is not the
    // store's and goes with the CliJournal.
    if (store.IsEntriesTableOpen() && !store.CloseEntriesTable() && code == kExitOk)
        return Failed(store.LastTableStatus(), io);
    return code;
}

bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QString& path, CliIo& io, bool convert)
{
    if (store.OpenJournal(path) == CJournalStore::OpenResult::Opened)
        return true;
    // A declined question is how an older format shows itself here: the prompts answer No to the
    // offer to convert, and the open fails.
    if (!prompts.DeclinedQuestion())
        return false; // the store or the password prompt has said why
    if (!convert) {
        io.PrintError(QStringLiteral("%1 was written by an earlier version of Quillora; opening it in Quillora "
                                     "(or adding --convert) converts it to the current format.")
                          .arg(path));
        return false;
    }
    {
        // The conversion is the program's own: a document opened with the question answered Yes.
        prompts.SetAcceptQuestions(true);
        // The inner block destroys the document before the store opens the same path again below.
        CJournalDoc document(prompts);
        const bool converted = document.OnOpenDocument(path, prompts);
        // Reset before the result is looked at, so on both outcomes later questions are answered
        // No again.
        prompts.SetAcceptQuestions(false);
        if (!converted) {
            io.PrintError(QStringLiteral("%1 could not be converted.").arg(path));
            return false;
        }
    }
    return store.OpenJournal(path) == CJournalStore::OpenResult::Opened;
}

bool IsDamaged(const xbase::Status& status)
{
    return status.code() == xbase::StatusCode::Damaged;
}

int DamagedEntryFailure(const QString& key, CliIo& io)
{
    io.PrintError(key + QStringLiteral(": ") + DamagedEntryText(key));
    return kExitFailure;
}

int DamagedSummaryFailure(const DamagedEntries& damaged, CliIo& io)
{
    io.PrintError(damaged.Summary());
    return kExitFailure;
}

// An ISO date is reduced to its digits, 2024-03-05 to 20240305. Text of another shape stays as
// typed, and IsEntryKey decides on both.
std::optional<QString> DateArgument(const QString& text, CliIo& io)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    QString key = text;
    if (const auto match = iso.match(text); match.hasMatch())
        key = match.captured(1) + match.captured(2) + match.captured(3);
    if (IsEntryKey(key))
        return key;
    io.PrintError(QStringLiteral("'%1' is not a date (write YYYYMMDD or YYYY-MM-DD, from year 100 on).").arg(text));
    return std::nullopt;
}

// Reads from first, then to, and stops at the first bad date, so from may already be overwritten
// when to fails. The two days are not compared with each other.
bool DateRangeOptions(const QCommandLineParser& parser, CliIo& io, const QCommandLineOption& fromOption, QString& from,
                      const QCommandLineOption& toOption, QString& to)
{
    // The pairs hold pointers, so although each is copied in the loop, the assignment reaches the
    // caller's strings.
    for (auto [option, key] : {std::pair{&fromOption, &from}, std::pair{&toOption, &to}}) {
        if (!parser.isSet(*option))
            continue;
        const std::optional<QString> date = DateArgument(parser.value(*option), io);
        if (!date)
            return false;
        *key = *date;
    }
    return true;
}
