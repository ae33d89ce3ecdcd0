/*
 * Stands in for the program's windows when a command runs without them. Messages go to the error
 * stream, questions get an answer fixed beforehand, file and folder choices come back empty, and
 * progress is not shown. PromptPassword gets the password from standard input or the terminal and
 * keeps it for later calls; flags record a declined question and a password that could not be had.
 */
#include "cli/CliPrompts.h"

#include "cli/CliIo.h"
#include "store/StoreErrors.h"

namespace {

class SilentProgress : public CProgressWindow
{
public:
    void SetCaption(const QString&) override {}
    void SetProgressRange(long long) override {}
    void SetProgressPos(long long) override {}
};

class SilentWait : public CWaitWindow
{
public:
    void SetLine1(const QString&) override {}
    bool UpdateWaitText(const QString&) override { return false; }
};

class SilentPrinting : public CPrintingWindow
{
public:
    void SetLine(int, const QString&) override {}
    void ProcessInput() override {}
    bool Cancelled() const override { return false; }
};

} // namespace

// Strips one line end, LF or CR LF, and nothing else, so spaces in the password count. An empty
// line gives an empty password; a stream at its end gives nullopt.
std::optional<QString> ReadPasswordLine(CliIo& io)
{
    if (!io.in || io.in->atEnd())
        return std::nullopt;
    QByteArray line = io.in->readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

CUserPrompts::Answer CliPrompts::Message(const QString& text, Icon, Buttons buttons, Answer)
{
    switch (buttons) {
    case Buttons::Ok: {
        // The engine's own words behind the program's sentence, for whoever reads the command's errors.
        const QString detail = TakeFailureDetail();
        m_io.PrintError(detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail));
        return Answer::Ok;
    }
    case Buttons::OkCancel:
        // Set anew by each question, so it tells of the last one; Ok messages leave it alone.
        m_declined = !m_accept;
        return m_accept ? Answer::Ok : Answer::Cancel;
    case Buttons::YesNo:
        m_declined = !m_accept;
        return m_accept ? Answer::Yes : Answer::No;
    case Buttons::YesNoCancel:
        // Declined even when m_accept is set, so such a question ends in Cancel instead of a pick
        // between Yes and No.
        m_declined = true;
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

std::optional<QString> CliPrompts::PromptText(const QString&, int, const QString&)
{
    return std::nullopt;
}

std::optional<QString> CliPrompts::PromptPassword(const QString& caption)
{
    // Standard input has already given up its line, and reopening a journal after its conversion
    // should not ask a second time.
    if (m_password)
        return m_password;
    std::optional<QString> password;
    if (m_neverAsk) {
        m_passwordMissing = true;
        m_io.PrintError(QStringLiteral("The journal has a password, and --no-prompt asks for none."));
        return std::nullopt;
    }
    if (m_passwordFromStdin)
        password = ReadPasswordLine(m_io);
    else if (m_io.askPassword)
        password = m_io.askPassword(caption);
    // There is no return here: m_password is set to nullopt below, so the next call looks for a
    // password again.
    if (!password) {
        m_passwordMissing = true;
        m_io.PrintError(m_passwordFromStdin
                            ? QStringLiteral("No password on standard input.")
                            : QStringLiteral("The journal has a password and there is no terminal to ask for it "
                                             "(use --password-stdin)."));
    }
    m_password = password;
    return password;
}

// An empty name is also what Qt's own file dialogs return when cancelled.
QString CliPrompts::OpenFileName(const QString&, const QString&, const QString&)
{
    return {};
}

QString CliPrompts::SaveFileName(const QString&, const QString&, const QString&)
{
    return {};
}

QString CliPrompts::ChooseFolder(const QString&, const QString&)
{
    return {};
}

std::unique_ptr<CProgressWindow> CliPrompts::OpenProgress(const QString&)
{
    return std::make_unique<SilentProgress>();
}

std::unique_ptr<CWaitWindow> CliPrompts::OpenWait(const QString&)
{
    return std::make_unique<SilentWait>();
}

std::unique_ptr<CPrintingWindow> CliPrompts::OpenPrinting()
{
    return std::make_unique<SilentPrinting>();
}
