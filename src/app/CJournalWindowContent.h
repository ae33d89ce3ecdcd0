#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CUserPrompts;
class QAction;
class QWidget;

// What a journal window shows: the open journal and its entry view. The shell knows an open journal only
// through this seam; the journal document supplies the real one.
class CJournalWindowContent
{
public:
    virtual ~CJournalWindowContent() = default;

    // The widget shown in the journal window. The window takes ownership of it when the content is placed.
    virtual QWidget* Widget() = 0;
    // The window's caption: the journal's name and the day in view.
    virtual QString Title() const = 0;
    // Full path of the journal's header file (.qlb), as recorded for the next start.
    virtual QString HeaderPath() const = 0;
    // Called when the window closes in any way but deletion: saves the entry in view. Returning false keeps the
    // window open.
    virtual bool CloseJournal() = 0;

    // Commands of the journal (save, navigation, editing, ...). A command the content does not handle falls
    // through to the handlers attached to the main frame.
    virtual bool HandlesCommand(int id) const = 0;
    virtual bool IsCommandEnabled(int id) const = 0;
    // A check mark (bold, bullets, ...), or none for a command that shows no check.
    virtual std::optional<bool> IsCommandChecked(int id) const
    {
        (void)id;
        return std::nullopt;
    }
    virtual void ExecuteCommand(int id) = 0;
    // The program's settings changed (the Options dialog was accepted).
    virtual void OnSettingsChanged() {}
    // At start, when Options asks for it: On this day for the day in view, only when it has entries.
    virtual void ShowOnThisDayIfAny() {}
    // Brings a menu item or button of a command it handles up to date itself, for a state the check mark cannot
    // show (Mixed); false leaves it to IsCommandEnabled and IsCommandChecked.
    virtual bool UpdateAction(QAction& action, int id) const
    {
        (void)action;
        (void)id;
        return false;
    }

    // The content calls these when its title or its command states change; the window keeps them current.
    void NotifyTitleChanged() const
    {
        if (m_titleChanged)
            m_titleChanged();
    }
    void NotifyCommandStatesChanged() const
    {
        if (m_statesChanged)
            m_statesChanged();
    }
    // A command the content passes on (from its context menu, ...) goes to the frame's handlers for this window.
    void RequestCommand(int id) const
    {
        if (m_commandRequested)
            m_commandRequested(id);
    }
    void SetNotifiers(std::function<void()> titleChanged, std::function<void()> statesChanged,
                      std::function<void(int)> commandRequested = {})
    {
        m_titleChanged = std::move(titleChanged);
        m_statesChanged = std::move(statesChanged);
        m_commandRequested = std::move(commandRequested);
    }

private:
    std::function<void()> m_titleChanged;
    std::function<void()> m_statesChanged;
    std::function<void(int)> m_commandRequested;
};

// Opens and creates journals for the shell. Each call shows its own messages through prompts and returns null
// when nothing was opened (the file is missing, a wrong password, ...).
class CJournalWindowFactory
{
public:
    virtual ~CJournalWindowFactory() = default;
    virtual std::unique_ptr<CJournalWindowContent> OpenJournal(const QString& path, CUserPrompts& prompts) = 0;
    // The New command; only offered while CanCreateJournals() is true.
    virtual bool CanCreateJournals() const { return false; }
    virtual std::unique_ptr<CJournalWindowContent> NewJournal(CUserPrompts& prompts)
    {
        (void)prompts;
        return nullptr;
    }
    // The way out of an ending session: saves the entry in view of every open journal, asking nothing; each that
    // cannot be saved has its recovery copy written and goes to unsaved in one sentence. False when one could not
    // be saved.
    virtual bool SaveEveryEntry(const std::function<void(const QString& failure)>& unsaved)
    {
        (void)unsaved;
        return true;
    }
};

// The header path of a journal path as the open command takes it: the extension becomes .qlb, the spelling of
// an existing file (.qlb or .QLB) winning.
QString JournalHeaderPathFor(const QString& path);
