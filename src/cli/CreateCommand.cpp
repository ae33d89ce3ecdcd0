#include "cli/CliPrompts.h"
#include "cli/Commands.h"
#include "store/CJournalStore.h"

#include <QFile>

std::vector<CliCommand::Option> CreateCommand::Options() const
{
    return {{{QStringLiteral("n"), QStringLiteral("name")},
             QStringLiteral("The journal's name (required)."),
             QStringLiteral("NAME")},
            {{QStringLiteral("password-stdin")},
             QStringLiteral("Protect the journal with the password on the first line of standard input."),
             {}}};
}

int CreateCommand::Execute(const QCommandLineParser& parser, CliIo& io)
{
    const QString path = parser.positionalArguments().at(0);
    if (!parser.isSet(QStringLiteral("name"))) {
        io.PrintError(QStringLiteral("create needs --name NAME."));
        return kExitUsage;
    }
    // Everything is checked before the first file is made.
    JournalHeader probe;
    if (!probe.SetName(parser.value(QStringLiteral("name")))) {
        io.PrintError(QStringLiteral("The name does not fit the journal's 80 characters."));
        return kExitUsage;
    }
    QString password;
    if (parser.isSet(QStringLiteral("password-stdin"))) {
        const auto line = ReadPasswordLine(io);
        if (!line || line->isEmpty()) {
            io.PrintError(QStringLiteral("No password on standard input."));
            return kExitUsage;
        }
        if (line->size() > 10) {
            io.PrintError(QStringLiteral("The password is longer than 10 characters."));
            return kExitUsage;
        }
        password = *line;
    }

    CliPrompts prompts(io, false);
    CJournalStore store(prompts);
    store.SetBasePath(path);
    if (QFile::exists(store.HeaderFilePath())) {
        io.PrintError(QStringLiteral("A journal with that filename already exists."));
        return kExitFailure;
    }
    if (!store.CreateJournal(path))
        return kExitFailure;
    if (!store.Header().SetName(parser.value(QStringLiteral("name"))) || !store.SetPassword(password) ||
        !store.WriteHeader()) {
        // A journal without the asked-for protection is not left behind.
        store.DeleteJournalFiles();
        io.PrintError(QStringLiteral("The journal's name and password could not be stored; nothing was created."));
        return kExitFailure;
    }
    return kExitOk;
}
