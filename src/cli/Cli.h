#pragma once

#include "cli/CliCommand.h"
#include "cli/CliIo.h"

#include <QStringList>

// quillora-cli without its process: args are the words after the program's name. Returns the exit code.
int RunCli(const QStringList& args, CliIo& io);

// The application object RunCli(args) needs: the GUI one only for commands that lay out text.
CliApplication CliNeeds(const QStringList& args);
