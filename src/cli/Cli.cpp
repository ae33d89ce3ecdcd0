/*
 * Turns the argument words into an exit code: the first word picks a command from a list built on
 * the spot, and the command gets the words after it. Words that name no command end here, as help,
 * the version or a usage error. RunCli and CliNeeds each build their own list, so the command
 * object asked about its needs is not the one that runs.
 */
#include "cli/Cli.h"

#include <algorithm>

// The group list is included twice: here each entry becomes a declaration, in MakeCommands a call.
// A group added to the list therefore gets both.
#define QUILLORA_CLI_GROUP(add) void add(CliCommandList& commands);
#include "cli/CommandGroups.inc"
#undef QUILLORA_CLI_GROUP

CliCommandList MakeCommands()
{
    CliCommandList commands;
#define QUILLORA_CLI_GROUP(add) add(commands);
#include "cli/CommandGroups.inc"
#undef QUILLORA_CLI_GROUP
    return commands;
}

namespace {

QString Usage(const CliCommandList& commands)
{
    QString text = QStringLiteral("Usage: quillora-cli COMMAND [OPTIONS] PATH ...\n"
                                  "Works on Quillora journals from the command line.\n"
                                  "\n"
                                  "Commands:\n");
    qsizetype width = 8; // the summaries line up after the longest name
    for (const auto& command : commands)
        width = std::max(width, command->Spec().name.size());
    // A negative field width pads on the right: with width 8, "read" gets four spaces after it.
    for (const auto& command : commands)
        text += QStringLiteral("  %1  %2\n").arg(command->Spec().name, -int(width)).arg(command->Spec().summary);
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

// The list keeps ownership, so the pointer is valid only while commands lives. Names match
// exactly, case included; nullptr when none does.
CliCommand* Find(const CliCommandList& commands, const QString& name)
{
    for (const auto& command : commands) {
        if (command->Spec().name == name)
            return command.get();
    }
    return nullptr;
}

} // namespace

int RunCli(const QStringList& args, CliIo& io)
{
    const CliCommandList commands = MakeCommands();
    if (args.isEmpty()) {
        // Written directly because PrintError would join the help's lines into one.
        io.err->write((Usage(commands) + QLatin1Char('\n')).toUtf8());
        return kExitUsage;
    }
    const QString& word = args.at(0);
    if (word == QLatin1String("--help") || word == QLatin1String("-h") || word == QLatin1String("help")) {
        // "help read" shows that command's help; an unknown name after help falls through to the
        // general usage and still exits with kExitOk.
        if (word == QLatin1String("help") && args.size() > 1) {
            if (const CliCommand* command = Find(commands, args.at(1))) {
                io.Print(command->Help());
                return kExitOk;
            }
        }
        io.Print(Usage(commands));
        return kExitOk;
    }
    if (word == QLatin1String("--version")) {
        io.Print(QStringLiteral("quillora-cli %1").arg(QStringLiteral(QUILLORA_VERSION_TEXT)));
        return kExitOk;
    }
    if (CliCommand* command = Find(commands, word))
        return command->Run(args.mid(1), io);
    io.PrintError(QStringLiteral("unknown command '%1' (see 'quillora-cli --help')").arg(word));
    return kExitUsage;
}

CliApplication CliNeeds(const QStringList& args)
{
    // With no words, or an unknown first word, RunCli only prints text, so the core application is
    // enough.
    if (args.isEmpty())
        return CliApplication::Core;
    const CliCommandList commands = MakeCommands();
    const CliCommand* command = Find(commands, args.at(0));
    return command ? command->Needs(args.mid(1)) : CliApplication::Core;
}
