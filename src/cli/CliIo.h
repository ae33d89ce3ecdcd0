#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>
#include <optional>

// The streams a command works with. The executable gives it the process's standard streams and the terminal;
// tests give it buffers.
struct CliIo
{
    QIODevice* in = nullptr;
    QIODevice* out = nullptr;
    QIODevice* err = nullptr;
    // Asks for a password on the terminal without echo; nullopt when there is no terminal or it was closed.
    std::function<std::optional<QString>(const QString& prompt)> askPassword;

    void Print(const QString& text) const;      // to out, as UTF-8, with a line end
    void PrintError(const QString& text) const; // to err, "quillora-cli: " first, with a line end
    void Write(const QByteArray& bytes) const;  // to out as they are
};

// Reads a password from the terminal with echo off.
std::optional<QString> AskPasswordOnTerminal(const QString& prompt);
