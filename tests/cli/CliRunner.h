#pragma once

// Running quillora-cli in the test's own process over buffers, and as the built program.

#include "cli/Cli.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <optional>

namespace clitest {

struct Outcome
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// A command run in this process through RunCli; there is no terminal to ask a password on.
inline Outcome RunInProcess(const QStringList& args, const QByteArray& input = {})
{
    Outcome o;
    QByteArray in = input;
    QBuffer inBuffer(&in);
    QBuffer outBuffer(&o.out);
    QBuffer errBuffer(&o.err);
    inBuffer.open(QIODevice::ReadOnly);
    outBuffer.open(QIODevice::WriteOnly);
    errBuffer.open(QIODevice::WriteOnly);
    CliIo io{&inBuffer, &outBuffer, &errBuffer, [](const QString&) { return std::nullopt; }};
    o.code = RunCli(args, io);
    return o;
}

inline QString ProgramPath()
{
    return QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
}

// The same through the built program.
inline Outcome RunProgram(const QStringList& args, const QByteArray& input = {})
{
    Outcome o;
    o.code = testfiles::Run(ProgramPath(), args, &o.out, input, &o.err);
    return o;
}

} // namespace clitest
