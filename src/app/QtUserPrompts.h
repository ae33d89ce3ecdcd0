/*
 * Declares the CUserPrompts that talks to the user through Qt, so code holding the interface needs
 * no knowledge of the dialogs behind it. Its only state of its own is the owner widget, the
 * preferred parent of what it opens. SetOwner can change that between calls.
 */
#pragma once

#include "base/CUserPrompts.h"

#include <QPointer>
#include <QWidget>

// CUserPrompts shown with Qt's message boxes and file dialogs, captioned "Quillora".
class QtUserPrompts : public CUserPrompts
{
public:
    explicit QtUserPrompts(QWidget* owner = nullptr) : m_owner(owner) {}
    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The widget set, or the active window when there is none; may be null.
    QWidget* Owner() const;

    Answer Message(const QString& text, Icon icon, Buttons buttons, Answer defaultAnswer) override;
    Answer AskThreeWay(const QString& text, Icon icon, const QStringList& answers, Answer defaultAnswer) override;
    std::optional<QString> PromptText(const QString& caption, int maxLength, const QString& initialText) override;
    std::optional<QString> PromptTextWithHint(const QString& caption, int maxLength, const QString& initialText,
                                              const QString& hint) override;
    std::optional<QString> PromptPassword(const QString& caption) override;
    QString OpenFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& directory, const QString& filter) override;
    QString ChooseFolder(const QString& caption, const QString& directory) override;
    QStringList OpenFileNames(const QString& caption, const QString& directory, const QString& filter) override;
    SaveFileChoice ChooseSaveFile(const QString& caption, const QString& directory, const QString& filter) override;
    std::unique_ptr<CProgressWindow> OpenProgress(const QString& caption) override;
    std::unique_ptr<CWaitWindow> OpenWait(const QString& line1) override;
    std::unique_ptr<CPrintingWindow> OpenPrinting() override;

private:
    // Not owned. QPointer turns null when the widget is deleted, so no later dialog gets a
    // dangling parent.
    QPointer<QWidget> m_owner;
};
