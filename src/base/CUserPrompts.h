#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Everything the program's logic shows the user or asks of the user goes through this interface, so that logic
// never touches a widget. The application supplies the Qt implementation; tests supply a scripted one.

// The percentage window of long operations whose total is known (creating, saving, converting, packing).
// Destroying it closes the window and re-enables its owner.
class CProgressWindow
{
public:
    virtual ~CProgressWindow() = default;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetProgressRange(long long total) = 0;
    virtual void SetProgressPos(long long position) = 0;
};

// The "Please Wait..." window of scans whose length is not shown (Locate, import).
class CWaitWindow
{
public:
    virtual ~CWaitWindow() = default;
    virtual void SetLine1(const QString& text) = 0;
    // Shows the text in line 2, lets pending input through and returns true once the user has cancelled.
    virtual bool UpdateWaitText(const QString& text) = 0;
};

// The status window of printing.
class CPrintingWindow
{
public:
    virtual ~CPrintingWindow() = default;
    // line is 0 to 3: the lines below "Printing" and "to".
    virtual void SetLine(int line, const QString& text) = 0;
    // Lets one round of pending input through (the print engine does so once per entry).
    virtual void ProcessInput() = 0;
    virtual bool Cancelled() const = 0;
};

class CUserPrompts
{
public:
    enum class Icon
    {
        None,
        Information,
        Exclamation,
        Stop,
        Question
    };
    enum class Buttons
    {
        Ok,
        OkCancel,
        YesNo,
        YesNoCancel
    };
    enum class Answer
    {
        Ok,
        Cancel,
        Yes,
        No
    };

    virtual ~CUserPrompts() = default;

    // A message box with the program's caption. defaultAnswer names the default button.
    virtual Answer Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer) = 0;

    // One-line text prompt (CEnterTextDlg). Empty optional when cancelled.
    virtual std::optional<QString> PromptText(const QString& caption, int maxLength, const QString& initialText) = 0;
    // The same with a line under the field that tells what may be typed (a prompt without room for it asks
    // without).
    virtual std::optional<QString> PromptTextWithHint(const QString& caption, int maxLength, const QString& initialText,
                                                      const QString& hint)
    {
        (void)hint;
        return PromptText(caption, maxLength, initialText);
    }
    // Password prompt (CPasswordDlg); caption empty keeps the dialog's own caption.
    virtual std::optional<QString> PromptPassword(const QString& caption) = 0;
    // How often a journal's password is asked for before opening it is given up. A channel that cannot ask
    // again (a password read once from standard input) says 1.
    virtual int PasswordTries() const { return 3; }

    // File dialogs; an empty result means the user cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& directory, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& directory, const QString& filter) = 0;
    virtual QString ChooseFolder(const QString& caption, const QString& directory) = 0;
    // Several existing files at once, in the order the dialog gives them; empty when the user cancelled.
    virtual QStringList OpenFileNames(const QString& caption, const QString& directory, const QString& filter);
    // A save dialog that also tells which item of filter (items separated by ";;", counted from 0) was chosen.
    struct SaveFileChoice
    {
        QString path; // empty when the user cancelled
        int filterIndex = 0;
    };
    virtual SaveFileChoice ChooseSaveFile(const QString& caption, const QString& directory, const QString& filter);

    // Status windows; each is open for as long as the returned object lives.
    virtual std::unique_ptr<CProgressWindow> OpenProgress(const QString& caption) = 0;
    virtual std::unique_ptr<CWaitWindow> OpenWait(const QString& line1) = 0;
    virtual std::unique_ptr<CPrintingWindow> OpenPrinting() = 0;

    // A question with three answers of the caller's (texts with their & mnemonics) in the places of Yes, No and
    // Cancel: Yes, No or Cancel is returned for the first, second and third. The second is the cautious one: it
    // is what Escape (and a channel that cannot ask, answering No) gives.
    virtual Answer AskThreeWay(const QString& text, Icon icon, const QStringList& answers, Answer defaultAnswer)
    {
        (void)answers;
        return Message(text, icon, Buttons::YesNoCancel, defaultAnswer);
    }

    // Conveniences over Message().
    void ShowMessage(const QString& text, Icon icon = Icon::Exclamation);
    // Yes/No question; true for Yes.
    bool AskYesNo(const QString& text, Icon icon = Icon::Question, Answer defaultAnswer = Answer::Yes);
    // Yes/No question about deleting or overwriting something: No is the default button.
    bool ConfirmYesNo(const QString& text, Icon icon = Icon::Question);
};
