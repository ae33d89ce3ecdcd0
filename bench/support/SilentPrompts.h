/*
 * Lets code that asks for a CUserPrompts run with nobody at the screen: every override returns at
 * once, either echoing the caller's default or reporting that nothing was entered or chosen. The
 * progress and printing windows it hands out hold no state, and their calls do nothing.
 */
#pragma once

#include "base/CUserPrompts.h"

#include <memory>

// Prompts for benchmarks: answers every question with its default and records nothing, so that thousands of
// saves measure the save and not a growing log.
class SilentPrompts : public CUserPrompts
{
public:
    Answer Message(const QString&, Icon, Buttons, Answer defaultAnswer) override { return defaultAnswer; }
    // An empty optional, not an empty string: the caller sees that no text was given.
    std::optional<QString> PromptText(const QString&, int, const QString&) override { return std::nullopt; }
    std::optional<QString> PromptPassword(const QString&) override { return std::nullopt; }
    QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    std::unique_ptr<CProgressWindow> OpenProgress(const QString&) override { return std::make_unique<Progress>(); }
    // Unlike OpenProgress and OpenPrinting, this gives the caller no window object at all.
    std::unique_ptr<CWaitWindow> OpenWait(const QString&) override { return nullptr; }
    std::unique_ptr<CPrintingWindow> OpenPrinting() override { return std::make_unique<Printing>(); }

private:
    struct Progress : CProgressWindow
    {
        void SetCaption(const QString&) override {}
        void SetProgressRange(long long) override {}
        void SetProgressPos(long long) override {}
    };
    struct Printing : CPrintingWindow
    {
        void SetLine(int, const QString&) override {}
        void ProcessInput() override {}
        // Constant false, so polling it never ends a print run early.
        bool Cancelled() const override { return false; }
    };
};
