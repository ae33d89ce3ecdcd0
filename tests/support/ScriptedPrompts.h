#pragma once

#include "base/CUserPrompts.h"

#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <vector>

// CUserPrompts for tests: records every message and every status window, and answers from plans queued by the
// test. A question without a planned answer gets its default button; a prompt without a plan is cancelled.
class ScriptedPrompts : public CUserPrompts
{
public:
    struct Shown
    {
        QString text;
        Icon icon;
        Buttons buttons;
        Answer defaultAnswer;
    };

    struct ProgressLog
    {
        QString caption;
        long long total = 0;
        std::vector<long long> positions;
        bool closed = false;
    };

    struct WaitLog
    {
        QString line1;
        QStringList texts;
        bool closed = false;
    };

    // What a printing window showed: its four lines and how often it let input through.
    struct PrintingLog
    {
        QStringList lines = QStringList(4);
        int inputs = 0;
        bool closed = false;
    };

    // Planned answers, used in order.
    void PlanAnswer(Answer answer) { m_answers.push_back(answer); }
    void PlanText(std::optional<QString> text) { m_texts.push_back(std::move(text)); }
    void PlanPassword(std::optional<QString> password) { m_passwords.push_back(std::move(password)); }
    void PlanFileName(const QString& path) { m_fileNames.push_back(path); }
    // The answer of the next multiple-selection open dialog (empty: cancelled).
    void PlanFileNames(const QStringList& paths) { m_fileLists.push_back(paths); }
    // The next save dialog with a filter choice: the path comes from PlanFileName, the filter item from here.
    void PlanFilterIndex(int index) { m_filterIndexes.push_back(index); }
    // Makes the wait window report a cancel at the given call of UpdateWaitText (1-based).
    void PlanWaitCancelAt(int call) { m_waitCancelAt = call; }

    const std::vector<Shown>& Messages() const { return m_messages; }
    QStringList MessageTexts() const;
    const std::vector<QString>& TextCaptions() const { return m_textCaptions; }
    const std::vector<QString>& PasswordCaptions() const { return m_passwordCaptions; }
    const std::vector<QString>& FileCaptions() const { return m_fileCaptions; }
    const std::vector<std::shared_ptr<ProgressLog>>& Progress() const { return m_progress; }
    const std::vector<std::shared_ptr<WaitLog>>& Waits() const { return m_waits; }
    const std::vector<std::shared_ptr<PrintingLog>>& Printing() const { return m_printing; }
    // Makes the printing window report a cancel from the given ProcessInput call on (1-based).
    void PlanPrintingCancelAt(int call) { m_printingCancelAt = call; }
    void Clear();

    Answer Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer) override;
    std::optional<QString> PromptText(const QString& caption, int maxLength, const QString& initialText) override;
    std::optional<QString> PromptTextWithHint(const QString& caption, int maxLength, const QString& initialText,
                                              const QString& hint) override
    {
        m_textHints.push_back(hint);
        return PromptText(caption, maxLength, initialText);
    }
    const std::vector<QString>& TextHints() const { return m_textHints; }
    std::optional<QString> PromptPassword(const QString& caption) override;
    QString OpenFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& directory) override;
    QStringList OpenFileNames(const QString& caption, const QString& directory, const QString& filter) override;
    SaveFileChoice ChooseSaveFile(const QString& caption, const QString& directory, const QString& filter) override;
    std::unique_ptr<CProgressWindow> OpenProgress(const QString& caption) override;
    std::unique_ptr<CWaitWindow> OpenWait(const QString& line1) override;
    std::unique_ptr<CPrintingWindow> OpenPrinting() override;

    bool printingCancelled = false;

private:
    QString NextFileName(const QString& caption);

    std::deque<Answer> m_answers;
    std::deque<std::optional<QString>> m_texts;
    std::deque<std::optional<QString>> m_passwords;
    std::deque<QString> m_fileNames;
    std::deque<QStringList> m_fileLists;
    std::deque<int> m_filterIndexes;
    int m_waitCancelAt = 0;
    std::vector<Shown> m_messages;
    std::vector<QString> m_textCaptions;
    std::vector<QString> m_textHints;
    std::vector<QString> m_passwordCaptions;
    std::vector<QString> m_fileCaptions;
    std::vector<std::shared_ptr<ProgressLog>> m_progress;
    std::vector<std::shared_ptr<WaitLog>> m_waits;
    std::vector<std::shared_ptr<PrintingLog>> m_printing;
    int m_printingCancelAt = 0;
};
