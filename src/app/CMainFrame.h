#pragma once

#include "app/CJournalWindowContent.h"
#include "app/CommandTable.h"
#include "app/WindowArrangement.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CChildFrame;
class CLockKeyIndicators;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

// The program's main window: menus, the main toolbar, the status bar and the area holding one window per open
// journal. Every menu item, button and key sends a command id; the active journal's content answers the
// commands it handles, and handlers attached by id answer the rest. A command with neither is disabled.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    using CommandFn = std::function<void()>;
    using StateFn = std::function<bool()>;

    // screenWidth chooses the main toolbar; by default the primary screen's width.
    explicit CMainFrame(std::optional<int> screenWidth = std::nullopt, QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* MdiArea() const { return m_mdi; }

    // Attaches the handler of id, replacing an earlier one. enabled (default: always) and checked (default: no
    // check mark) are asked whenever the states are renewed.
    void SetCommandHandler(int id, CommandFn fn, StateFn enabled = {}, StateFn checked = {});
    // Runs id as a menu item would, after renewing its state; false (and nothing done) while it is disabled.
    bool TriggerCommand(int id);
    bool IsCommandEnabled(int id) const { return IsCommandEnabledFor(ActiveJournalWindow(), id); }
    std::optional<bool> IsCommandChecked(int id) const { return IsCommandCheckedFor(ActiveJournalWindow(), id); }
    bool IsCommandEnabledFor(const CChildFrame* window, int id) const;
    std::optional<bool> IsCommandCheckedFor(const CChildFrame* window, int id) const;
    // Brings action (of command id) up to date: the window's content draws states the check mark cannot show;
    // otherwise enabled and checked as asked above.
    void UpdateActionFor(const CChildFrame* window, QAction& action, int id) const;
    void DispatchTo(CChildFrame* window, int id);
    // Renews enabled and checked states of every menu item and button.
    void UpdateCommandStates();

    // Journal windows, in the order they were opened.
    CChildFrame* AddJournalWindow(std::unique_ptr<CJournalWindowContent> content);
    const std::vector<CChildFrame*>& JournalWindows() const { return m_windows; }
    CChildFrame* ActiveJournalWindow() const;
    // A journal window that has closed leaves the list at once, before it is deleted.
    void ForgetJournalWindow(CChildFrame* window);
    void ActivateJournalWindow(CChildFrame* window);
    // Closes every journal window, each saving its entry; false when one stayed open.
    bool CloseAllJournalWindows();
    void Arrange(Arrangement how);
    // Arranges after the events already queued (so after a new window has appeared), then emits windowsArranged.
    void ArrangeLater(Arrangement how);

    // Recent-file slots of the File menus.
    void SetRecentFiles(const QStringList& paths);
    // Called on the close request before any journal window closes.
    void SetBeforeClose(std::function<void()> fn) { m_beforeClose = std::move(fn); }

    // What dropping urls on the window does: their local files are opened as journals. False when none is local.
    bool DropUrls(const QList<QUrl>& urls);
    // Restores the window if minimized and brings it to the front.
    void BringToFront();
    void UpdateWindowTitle();

    QToolBar* MainToolBar() const { return m_toolBar; }
    ToolbarKind MainToolbarKind() const { return m_toolbarKind; }
    // The menus now in the menu bar: menu 129 while a journal window is open, else menu 128.
    QList<QMenu*> CurrentMenus() const;
    bool ShowsJournalMenu() const { return m_journalMenuShown; }
    QLabel* MessagePane() const { return m_messagePane; }
    CLockKeyIndicators* Indicators() const { return m_indicators; }
    // The help topic of the active window.
    QString CurrentHelpTopic() const;
    // Shift+F1: the next click chooses the help topic.
    void EnterContextHelpMode();

signals:
    void filesDropped(const QStringList& paths);
    void windowsArranged();
    void journalWindowsChanged();
    // A journal window has closed; headerPath is its journal's header file.
    void journalWindowClosed(const QString& headerPath);
    void helpRequested(const QString& topic);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Handler
    {
        CommandFn run;
        StateFn enabled;
        StateFn checked;
    };

    void CreateActions();
    void CreateToolBar(int screenWidth);
    void CreateStatusBar();
    QList<QMenu*> BuildMenus(const std::vector<MenuSpec>& specs, bool journal);
    void AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries, bool journal);
    void RegisterFrameCommands();
    void OnMenuInit();
    void RebuildWindowList(QMenu* menu);
    void ShowMenus(bool journal);
    void OnWindowsChanged();
    void ArrangeIcons();
    QString HelpTopicAt(QWidget* widget) const;
    void RetileAfterResize();

    QMdiArea* m_mdi;
    QToolBar* m_toolBar = nullptr;
    ToolbarKind m_toolbarKind = ToolbarKind::MainLarge;
    QLabel* m_messagePane = nullptr;
    CLockKeyIndicators* m_indicators = nullptr;
    std::map<int, Handler> m_handlers;
    QHash<int, QAction*> m_primary;       // toolbar buttons and keys
    std::multimap<int, QAction*> m_items; // menu items
    QList<QMenu*> m_mainMenus;
    QList<QMenu*> m_journalMenus;
    std::vector<QAction*> m_recentSlots; // per File menu: four slots and the empty-list item
    std::vector<QAction*> m_recentEmpty;
    QMenu* m_windowMenu = nullptr;
    std::vector<QAction*> m_windowListActions;
    bool m_journalMenuShown = false;
    std::vector<CChildFrame*> m_windows;
    std::function<void()> m_beforeClose;
    bool m_contextHelp = false;
    bool m_destroying = false;
    // The windows as last tiled, to follow a resized area.
    std::vector<std::pair<QPointer<CChildFrame>, QRect>> m_tiled;
    Arrangement m_tiledHow = Arrangement::None;
};
