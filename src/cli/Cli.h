#pragma once

#include "cli/CliIo.h"

#include <QStringList>

// quillora-cli without its process: args are the words after the program's name. Returns the exit code.
int RunCli(const QStringList& args, CliIo& io);
