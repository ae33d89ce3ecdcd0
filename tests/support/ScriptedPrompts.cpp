/*
 * Stands in for the user: a question is first recorded, then answered from the front of its queue,
 * and a missing plan falls back to the default button or a cancel. Status windows write into logs
 * held jointly with ScriptedPrompts, so a test can read them after the code under test has
 * destroyed the window. Wait and printing windows also point back into the ScriptedPrompts, which
 * must outlive them.
 */
#include "support/ScriptedPrompts.h"

namespace {

class ScriptedProgress : public CProgressWindow
{
public:
    explicit ScriptedProgress(std::shared_ptr<ScriptedPrompts::ProgressLog> log) : m_log(std::move(log)) {}
    ~ScriptedProgress() override { m_log->closed = true; }
    void SetCaption(const QString& caption) override { m_log->caption = caption; }
    void SetProgressRange(long long total) override
    {
        m_log->total = total;
        // The range itself counts as position 0, so a range of 10 followed by position 5 logs 0,
        // 5.
        m_log->positions.push_back(0);
    }
    void SetProgressPos(long long position) override { m_log->positions.push_back(position); }

private:
    std::shared_ptr<ScriptedPrompts::ProgressLog> m_log;
};

class ScriptedWait : public CWaitWindow
{
public:
    ScriptedWait(ScriptedPrompts* owner, std::shared_ptr<ScriptedPrompts::WaitLog> log, int cancelAt)
        : m_owner(owner), m_log(std::move(log)), m_cancelAt(cancelAt)
    {}
    ~ScriptedWait() override { m_log->closed = true; }
    void SetLine1(const QString& text) override { m_log->line1 = text; }
    bool UpdateWaitText(const QString& text) override
    {
        m_log->texts.push_back(text);
        ++m_calls;
        // With 3, calls one and two return false and every later one returns true; 0 never
        // cancels. The message is shown just once, however often the caller asks again.
        if (m_cancelAt > 0 && m_calls >= m_cancelAt) {
            if (!m_reported) {
                m_reported = true;
                m_owner->ShowMessage(QStringLiteral("Operation cancelled."), CUserPrompts::Icon::Information);
            }
            return true;
        }
        return false;
    }

private:
    ScriptedPrompts* m_owner;
    std::shared_ptr<ScriptedPrompts::WaitLog> m_log;
    int m_cancelAt;
    int m_calls = 0;
    bool m_reported = false;
};

class ScriptedPrinting : public CPrintingWindow
{
public:
    ScriptedPrinting(const bool* cancelled, std::shared_ptr<ScriptedPrompts::PrintingLog> log, int cancelAt)
        : m_cancelled(cancelled), m_log(std::move(log)), m_cancelAt(cancelAt)
    {}
    ~ScriptedPrinting() override { m_log->closed = true; }
    void SetLine(int line, const QString& text) override
    {
        // Lines outside the log's four, 0 to 3, are dropped.
        if (line >= 0 && line < m_log->lines.size())
            m_log->lines[line] = text;
    }
    void ProcessInput() override { ++m_log->inputs; }
    // Read through the pointer at each call, so a test can set printingCancelled while the window
    // is open. The planned cancel depends on ProcessInput having run often enough: with 2, it
    // holds from the second call on.
    bool Cancelled() const override { return *m_cancelled || (m_cancelAt > 0 && m_log->inputs >= m_cancelAt); }

private:
    const bool* m_cancelled;
    std::shared_ptr<ScriptedPrompts::PrintingLog> m_log;
    int m_cancelAt;
};

} // namespace

QStringList ScriptedPrompts::MessageTexts() const
{
    QStringList texts;
    for (const auto& m : m_messages)
        texts << m.text;
    return texts;
}

// Forgets what was recorded, while queued answers and the planned cancel points stay in force.
// Logs a window still holds live on but can no longer be reached from here.
void ScriptedPrompts::Clear()
{
    m_messages.clear();
    m_textCaptions.clear();
    m_passwordCaptions.clear();
    m_fileCaptions.clear();
    m_progress.clear();
    m_waits.clear();
    m_printing.clear();
}

CUserPrompts::Answer ScriptedPrompts::Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer)
{
    m_messages.push_back({text, icon, buttons, defaultAnswer});
    // A plain notice uses up no planned answer, so tests plan answers for real questions alone.
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.empty())
        return defaultAnswer;
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

std::optional<QString> ScriptedPrompts::PromptText(const QString& caption, int maxLength, const QString&)
{
    m_textCaptions.push_back(caption);
    if (m_texts.empty())
        return std::nullopt;
    auto t = m_texts.front();
    m_texts.pop_front();
    // Cuts the planned text as a length-limited field would: "holiday" with 5 becomes "holid". A
    // limit of 0 or less leaves it whole, and a planned nullopt stays a cancel.
    if (t && maxLength > 0)
        t = t->left(maxLength);
    return t;
}

std::optional<QString> ScriptedPrompts::PromptPassword(const QString& caption)
{
    m_passwordCaptions.push_back(caption);
    if (m_passwords.empty())
        return std::nullopt;
    auto p = m_passwords.front();
    m_passwords.pop_front();
    return p;
}

// One queue serves the open, save and folder dialogs, so paths must be planned in the order the
// dialogs appear, whatever their kind. An empty path means cancelled.
QString ScriptedPrompts::NextFileName(const QString& caption)
{
    m_fileCaptions.push_back(caption);
    if (m_fileNames.empty())
        return {};
    QString f = m_fileNames.front();
    m_fileNames.pop_front();
    return f;
}

QString ScriptedPrompts::OpenFileName(const QString& caption, const QString&, const QString&)
{
    return NextFileName(caption);
}

QString ScriptedPrompts::SaveFileName(const QString& caption, const QString&, const QString&)
{
    return NextFileName(caption);
}

QString ScriptedPrompts::ChooseFolder(const QString& caption, const QString&)
{
    return NextFileName(caption);
}

QStringList ScriptedPrompts::OpenFileNames(const QString& caption, const QString&, const QString&)
{
    m_fileCaptions.push_back(caption);
    if (m_fileLists.empty())
        return {};
    QStringList paths = m_fileLists.front();
    m_fileLists.pop_front();
    return paths;
}

CUserPrompts::SaveFileChoice ScriptedPrompts::ChooseSaveFile(const QString& caption, const QString&, const QString&)
{
    SaveFileChoice choice;
    choice.path = NextFileName(caption);
    // Taken even when the path came back empty, so a cancelled dialog also uses up a planned
    // filter. Without a plan the index keeps the default of SaveFileChoice.
    if (!m_filterIndexes.empty()) {
        choice.filterIndex = m_filterIndexes.front();
        m_filterIndexes.pop_front();
    }
    return choice;
}

std::unique_ptr<CProgressWindow> ScriptedPrompts::OpenProgress(const QString& caption)
{
    auto log = std::make_shared<ProgressLog>();
    log->caption = caption;
    m_progress.push_back(log);
    return std::make_unique<ScriptedProgress>(log);
}

std::unique_ptr<CWaitWindow> ScriptedPrompts::OpenWait(const QString& line1)
{
    auto log = std::make_shared<WaitLog>();
    log->line1 = line1;
    m_waits.push_back(log);
    // The cancel point is copied now, so it must be planned before the window opens. It is not
    // used up: each later window counts its own calls against the same number.
    return std::make_unique<ScriptedWait>(this, log, m_waitCancelAt);
}

std::unique_ptr<CPrintingWindow> ScriptedPrompts::OpenPrinting()
{
    m_printing.push_back(std::make_shared<PrintingLog>());
    return std::make_unique<ScriptedPrinting>(&printingCancelled, m_printing.back(), m_printingCancelAt);
}
