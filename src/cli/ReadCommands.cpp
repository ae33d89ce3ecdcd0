#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "dates/DateText.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"

#include <QRegularExpression>

namespace {

// Opens the entries table for reading only: looking at a journal changes none of its files.
// Opens the journal the command line names (its password as the options say) and its entries table to read.
std::unique_ptr<EntriesTable> OpenForReading(CJournalStore& store, CliPrompts& prompts,
                                             const QCommandLineParser& parser, CliIo& io)
{
    if (!OpenJournalForCommand(store, prompts, parser, io))
        return nullptr;
    auto table = EntriesTable::Open(store.BasePath(), xbase::Access::ReadOnly);
    if (!table) {
        io.PrintError(QStringLiteral("The entries table of %1 cannot be opened (%2).")
                          .arg(store.BasePath(), QString::fromStdString(table.message())));
        return nullptr;
    }
    return std::move(table).value();
}

int EngineFailure(CliIo& io, const xbase::Status& status)
{
    io.PrintError(QStringLiteral("Reading the journal failed (%1).").arg(QString::fromStdString(status.message())));
    return kExitFailure;
}

QString DisplayDate(const QString& key)
{
    QString text;
    if (!key.isEmpty())
        FormatDisplayDate(text, key, kTitleDisplayFormat);
    return text;
}

QString Line(const QString& label, const QString& value)
{
    return value.isEmpty() ? label : label + QLatin1Char(' ') + value;
}

} // namespace

QString EntryTextOf(const QByteArray& memo)
{
    if (LooksLikeRtf(memo))
        return RtfToPlainText(memo);
    return DecodeTextFileBytes(memo);
}

int InfoCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    auto table = OpenForReading(store, prompts, parser, io);
    if (!table)
        return kExitFailure;
    auto summary = table->Summarize();
    if (!summary)
        return EngineFailure(io, summary.status());
    io.Print(Line(QStringLiteral("Journal file name:"), store.BasePath()));
    io.Print(Line(QStringLiteral("Name of journal:"), store.Header().Name()));
    io.Print(Line(QStringLiteral("Number of entries:"), QString::number(summary->recordCount)));
    io.Print(Line(QStringLiteral("Earliest entry in journal:"), DisplayDate(summary->firstKey)));
    io.Print(Line(QStringLiteral("Last entry in journal:"), DisplayDate(summary->lastKey)));
    return kExitOk;
}

std::vector<CliCommand::Option> ListCommand::Options() const
{
    std::vector<Option> options = {
        {{QStringLiteral("from")}, QStringLiteral("First day to list."), QStringLiteral("DATE")},
        {{QStringLiteral("to")}, QStringLiteral("Last day to list."), QStringLiteral("DATE")},
        {{QStringLiteral("no-prompt")},
         QStringLiteral("Never ask for a password: a journal that has one is refused."),
         QString()}};
    for (Option& option : JournalOptions())
        options.push_back(std::move(option));
    return options;
}

int ListCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    QString from;
    QString to;
    for (auto [name, key] : {std::pair{QStringLiteral("from"), &from}, std::pair{QStringLiteral("to"), &to}}) {
        if (!parser.isSet(name))
            continue;
        const auto date = DateArgument(parser.value(name), io);
        if (!date)
            return kExitUsage;
        *key = *date;
    }
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    prompts.SetNeverAsk(parser.isSet(QStringLiteral("no-prompt")));
    CJournalStore store(prompts);
    auto table = OpenForReading(store, prompts, parser, io);
    if (!table)
        return kExitFailure;
    xbase::Status failure;
    const xbase::Status walked = table->Walk(
        [&](const QString& key) {
            auto memo = table->CurrentEntry();
            if (!memo) {
                failure = memo.status();
                return false;
            }
            const QString text = EntryTextOf(*memo);
            const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\r\n]")));
            io.Print(key + QLatin1Char(' ') + (end < 0 ? text : text.left(end)));
            return true;
        },
        from, to);
    if (!walked)
        return EngineFailure(io, walked);
    if (!failure)
        return EngineFailure(io, failure);
    return kExitOk;
}

std::vector<CliCommand::Option> ReadCommand::Options() const
{
    std::vector<Option> options = {
        {{QStringLiteral("rtf")}, QStringLiteral("Write the entry as it is stored, in RTF."), {}},
        {{QStringLiteral("text")}, QStringLiteral("Write the entry's plain text (the default)."), {}}};
    for (Option& option : JournalOptions())
        options.push_back(std::move(option));
    return options;
}

int ReadCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    if (parser.isSet(QStringLiteral("rtf")) && parser.isSet(QStringLiteral("text"))) {
        io.PrintError(QStringLiteral("Choose one of --rtf and --text."));
        return kExitUsage;
    }
    const auto key = DateArgument(parser.positionalArguments().at(1), io);
    if (!key)
        return kExitUsage;
    CliPrompts prompts(io, parser.isSet(QStringLiteral("password-stdin")));
    CJournalStore store(prompts);
    auto table = OpenForReading(store, prompts, parser, io);
    if (!table)
        return kExitFailure;
    auto memo = table->ReadEntry(*key);
    if (!memo)
        return EngineFailure(io, memo.status());
    if (!*memo) {
        io.PrintError(QStringLiteral("There is no entry on %1.").arg(DisplayDate(*key)));
        return kExitFailure;
    }
    if (parser.isSet(QStringLiteral("rtf"))) {
        io.Write(**memo);
        return kExitOk;
    }
    QString text = EntryTextOf(**memo);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    io.Write(text.toUtf8());
    return kExitOk;
}
