#pragma once

#include "base/CUserPrompts.h"

struct CliIo;

// The user prompts of the command line: messages become one line on standard error, the password is read from
// standard input (its first line) or asked on the terminal, and questions are answered No, since a command never
// does more than it was told. Status windows show nothing.
class CliPrompts : public CUserPrompts
{
public:
    CliPrompts(CliIo& io, bool passwordFromStdin) : m_io(io), m_passwordFromStdin(passwordFromStdin) {}

    // True once a question was answered No on the user's behalf (the conversion of an older journal).
    bool DeclinedQuestion() const { return m_declined; }
    // While set, questions are answered Yes: the user asked for what they lead to (--convert).
    void SetAcceptQuestions(bool accept) { m_accept = accept; }
    // While set, a password is never asked for: the prompt gets none (--no-prompt).
    void SetNeverAsk(bool never) { m_neverAsk = never; }
    // True once the password prompt got no password at all.
    bool PasswordMissing() const { return m_passwordMissing; }

    Answer Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer) override;
    std::optional<QString> PromptText(const QString& caption, int maxLength, const QString& initialText) override;
    std::optional<QString> PromptPassword(const QString& caption) override;
    // The password is read once; asking again would only repeat it.
    int PasswordTries() const override { return 1; }
    QString OpenFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& directory) override;
    std::unique_ptr<CProgressWindow> OpenProgress(const QString& caption) override;
    std::unique_ptr<CWaitWindow> OpenWait(const QString& line1) override;
    std::unique_ptr<CPrintingWindow> OpenPrinting() override;

private:
    CliIo& m_io;
    bool m_passwordFromStdin;
    bool m_declined = false;
    bool m_accept = false;
    // A journal opened twice in one command (to convert it, then to use it) asks for its password once.
    std::optional<QString> m_password;
    bool m_passwordMissing = false;
    bool m_neverAsk = false;
};

// Reads the first line of standard input as a password (without its line end); nullopt at end of input.
std::optional<QString> ReadPasswordLine(CliIo& io);
