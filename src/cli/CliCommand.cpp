#include "cli/CliCommand.h"

#include "cli/CliPrompts.h"
#include "doc/CJournalDoc.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"

#include <QRegularExpression>

int CliCommand::Run(const QStringList& args, CliIo& io)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    for (const Option& option : Options()) {
        if (option.valueName.isEmpty())
            parser.addOption(QCommandLineOption(option.names, option.description));
        else
            parser.addOption(QCommandLineOption(option.names, option.description, option.valueName));
    }
    if (!parser.parse(QStringList{Name()} + args)) {
        io.PrintError(parser.errorText() + QStringLiteral(" (see 'quillora-cli %1 --help')").arg(Name()));
        return kExitUsage;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        io.Print(Help());
        return kExitOk;
    }
    const auto count = parser.positionalArguments().size();
    if (count < MinArguments() || count > MaxArguments()) {
        io.PrintError(QStringLiteral("usage: quillora-cli %1 [options] %2").arg(Name(), ArgumentsSyntax()));
        return kExitUsage;
    }
    return Execute(parser, io);
}

QString CliCommand::Help() const
{
    QString text =
        QStringLiteral("Usage: quillora-cli %1 [options] %2\n%3\n").arg(Name(), ArgumentsSyntax(), Summary());
    std::vector<Option> options = Options();
    options.push_back({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."), {}});
    text += QStringLiteral("\nOptions:\n");
    for (const Option& option : options) {
        QStringList forms;
        for (const QString& name : option.names)
            forms << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        QString left = forms.join(QStringLiteral(", "));
        if (!option.valueName.isEmpty())
            left += QLatin1Char(' ') + option.valueName;
        text += QStringLiteral("  %1  %2\n").arg(left, -24).arg(option.description);
    }
    text.chop(1);
    return text;
}

CliCommand::Option PasswordStdinOption()
{
    return {{QStringLiteral("password-stdin")},
            QStringLiteral("Read the password from the first line of standard input."),
            {}};
}

std::vector<CliCommand::Option> JournalOptions()
{
    return {PasswordStdinOption(),
            {{QStringLiteral("convert")},
             QStringLiteral("Convert a journal of an earlier version of Quillora to the current format first."),
             {}}};
}

bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QString& path, CliIo& io, bool convert)
{
    if (store.OpenJournal(path) == CJournalStore::OpenResult::Opened)
        return true;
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
        CJournalDoc document(prompts);
        const bool converted = document.OnOpenDocument(path, prompts);
        prompts.SetAcceptQuestions(false);
        if (!converted) {
            io.PrintError(QStringLiteral("%1 could not be converted.").arg(path));
            return false;
        }
    }
    return store.OpenJournal(path) == CJournalStore::OpenResult::Opened;
}

bool OpenJournalForCommand(CJournalStore& store, CliPrompts& prompts, const QCommandLineParser& parser, CliIo& io)
{
    return OpenJournalForCommand(store, prompts, parser.positionalArguments().at(0), io,
                                 parser.isSet(QStringLiteral("convert")));
}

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
