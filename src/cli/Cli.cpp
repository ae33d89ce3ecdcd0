#include "cli/Cli.h"

#include "cli/CliCommand.h"
#include "cli/Commands.h"
#include "cli/ThoughtSpellCommands.h"
#include "cli/TopicsCommands.h"
#include "cli/TransferCommands.h"

std::vector<std::unique_ptr<CliCommand>> MakeCommands()
{
    std::vector<std::unique_ptr<CliCommand>> commands;
    commands.push_back(std::make_unique<CreateCommand>());
    commands.push_back(std::make_unique<InfoCommand>());
    commands.push_back(std::make_unique<ListCommand>());
    commands.push_back(std::make_unique<ReadCommand>());
    commands.push_back(std::make_unique<WriteCommand>());
    commands.push_back(std::make_unique<RebuildCommand>());
    commands.push_back(std::make_unique<TopicsCommand>());
    commands.push_back(std::make_unique<BookmarksCommand>());
    commands.push_back(std::make_unique<ExportCommand>());
    commands.push_back(std::make_unique<ImportCommand>());
    commands.push_back(std::make_unique<PrintCommand>());
    commands.push_back(std::make_unique<BackupCommand>());
    commands.push_back(std::make_unique<RestoreCommand>());
    commands.push_back(std::make_unique<ThemesCommand>());
    commands.push_back(std::make_unique<ThoughtCommand>());
    commands.push_back(std::make_unique<SpellCommand>());
    commands.push_back(std::make_unique<LocateCommand>());
    return commands;
}

namespace {

QString Usage(const std::vector<std::unique_ptr<CliCommand>>& commands)
{
    QString text = QStringLiteral("Usage: quillora-cli COMMAND [OPTIONS] PATH ...\n"
                                  "Works on Quillora journals from the command line.\n"
                                  "\n"
                                  "Commands:\n");
    for (const auto& command : commands)
        text += QStringLiteral("  %1  %2\n").arg(command->Name(), -8).arg(command->Summary());
    text += QStringLiteral("\n"
                           "PATH is a journal's header file (diary.qlb) or its base path (diary). DATE is YYYYMMDD or\n"
                           "YYYY-MM-DD. A journal with a password asks for it on the terminal; --password-stdin\n"
                           "reads it from the first line of standard input instead.\n"
                           "\n"
                           "Options:\n"
                           "  --help      show this help ('quillora-cli COMMAND --help' for a command's own)\n"
                           "  --version   show the program's version");
    return text;
}

} // namespace

int RunCli(const QStringList& args, CliIo& io)
{
    const auto commands = MakeCommands();
    if (args.isEmpty()) {
        io.err->write((Usage(commands) + QLatin1Char('\n')).toUtf8());
        return kExitUsage;
    }
    const QString& word = args.at(0);
    if (word == QLatin1String("--help") || word == QLatin1String("-h") || word == QLatin1String("help")) {
        if (word == QLatin1String("help") && args.size() > 1) {
            for (const auto& command : commands) {
                if (command->Name() == args.at(1)) {
                    io.Print(command->Help());
                    return kExitOk;
                }
            }
        }
        io.Print(Usage(commands));
        return kExitOk;
    }
    if (word == QLatin1String("--version")) {
        io.Print(QStringLiteral("quillora-cli %1").arg(QStringLiteral(QUILLORA_VERSION_TEXT)));
        return kExitOk;
    }
    for (const auto& command : commands) {
        if (command->Name() == word)
            return command->Run(args.mid(1), io);
    }
    io.PrintError(QStringLiteral("unknown command '%1' (see 'quillora-cli --help')").arg(word));
    return kExitUsage;
}
