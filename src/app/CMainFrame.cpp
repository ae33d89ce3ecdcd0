/*
 * Routes commands by their id: shortcuts, toolbar buttons and menu items end in DispatchTo, which
 * offers the command to the active journal's content first and to the frame's own handler table
 * second. The enabled and checked states are worked out in the same order and refreshed after a
 * command, when a menu opens and when the windows change. The list of journal windows decides
 * which menus are on the bar, and feeds the caption, the Window menu and the arranging. An event
 * filter adds context help, F1 and Escape in menus, and retiling.
 */
#include "app/CMainFrame.h"

#include "app/CChildFrame.h"
#include "app/CLockKeyIndicators.h"
#include "app/CRecentFileList.h"
#include "app/CommandIcons.h"
#include "editor/TriStateAction.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

const QString kIdleText = QStringLiteral("For Help, press F1");

} // namespace

CMainFrame::CMainFrame(std::optional<int> screenWidth, QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this))
{
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QStringLiteral("Quillora"));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    m_mdi->setAccessibleName(QStringLiteral("Journal windows"));
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    m_mdi->viewport()->installEventFilter(this);
    setAcceptDrops(true);

    // The order matters: the toolbar takes its buttons from the actions made here, and registering
    // the frame's commands refreshes actions and menu items and reads the toolbar's visibility.
    // SetRecentFiles needs the slots that BuildMenus created.
    CreateActions();
    m_mainMenus = BuildMenus(MainMenu(), false);
    m_journalMenus = BuildMenus(JournalMenu(), true);
    int width = 800;
    if (screenWidth)
        width = *screenWidth;
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        width = screen->geometry().width();
    CreateToolBar(width);
    CreateStatusBar();
    RegisterFrameCommands();
    ShowMenus(false);
    SetRecentFiles({});

    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateWindowTitle();
        UpdateCommandStates();
    });
    UpdateCommandStates();
}

CMainFrame::~CMainFrame()
{
    // The override cursor belongs to the application, so it would outlive the frame if context
    // help were still on.
    if (m_contextHelp)
        QApplication::restoreOverrideCursor();
    // Journal windows go before the frame's own members they call back into; nothing is renewed meanwhile.
    m_destroying = true;
    disconnect(m_mdi, nullptr, this, nullptr);
    // Closed windows waiting for deletion go with the frame; they must not call back into it.
    for (CChildFrame* w : findChildren<CChildFrame*>())
        disconnect(w, nullptr, this, nullptr);
    // With the destroyed signals disconnected, nothing erases from m_windows here. Its pointers go
    // stale one by one, and m_destroying keeps UpdateCommandStates and the event filter from
    // following them.
    for (CChildFrame* w : std::vector<CChildFrame*>(m_windows))
        delete w;
}

void CMainFrame::CreateActions()
{
    for (const CommandInfo& info : CommandTable()) {
        auto* action = new QAction(this);
        action->setData(info.id);
        action->setText(info.tooltip);
        action->setToolTip(info.tooltip);
        action->setStatusTip(info.prompt);
        // Only these actions carry the shortcuts; menu items show the keys as plain text. Two
        // enabled actions with the same key in one window would be ambiguous to Qt, and neither
        // would trigger.
        action->setShortcuts(ShortcutsFor(info.id));
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = info.id;
        connect(action, &QAction::triggered, this, [this, id] { DispatchTo(ActiveJournalWindow(), id); });
        addAction(action);
        m_primary.insert(id, action);
    }
}

void CMainFrame::CreateToolBar(int screenWidth)
{
    m_toolbarKind = MainToolbarForScreenWidth(screenWidth);
    int w = 0;
    int h = 0;
    ToolbarImageSize(m_toolbarKind, &w, &h);
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("MainToolBar"));
    m_toolBar->setIconSize(QSize(w, h));
    m_toolBar->setFloatable(true);
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    // Id 0 stands for a separator. Any other id must be in CommandTable, because that is where the
    // actions in m_primary come from.
    for (int id : ToolbarButtons(m_toolbarKind)) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_primary.value(id);
        action->setIcon(CommandIcon(id));
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // The toolbar can also be hidden without the View command, for example from its own context
    // menu, and the check mark has to follow.
    connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { UpdateCommandStates(); });
}

void CMainFrame::CreateStatusBar()
{
    m_messagePane = new QLabel(kIdleText, this);
    m_messagePane->setObjectName(QStringLiteral("MessagePane"));
    // A normal widget: status-bar prompts cover it while shown and it is back once they clear.
    statusBar()->addWidget(m_messagePane, 1);
    statusBar()->setAccessibleName(QStringLiteral("Status bar"));
    m_indicators = new CLockKeyIndicators(statusBar());
}

// Both sets of menus are built once and kept for the life of the frame; ShowMenus only swaps which
// set is on the bar. Both slots on the Window menu run before it appears, the state refresh first
// and the window list second.
QList<QMenu*> CMainFrame::BuildMenus(const std::vector<MenuSpec>& specs, bool journal)
{
    QList<QMenu*> menus;
    for (const MenuSpec& spec : specs) {
        auto* menu = new QMenu(spec.title, this);
        AddMenuEntries(menu, spec.items, journal);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnMenuInit);
        menu->installEventFilter(this);
        menus << menu;
        // The menu is recognised by its title, so this text and the one in the menu specification
        // must stay equal, or the window list is never filled.
        if (journal && spec.title == QLatin1String("&Window")) {
            m_windowMenu = menu;
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { RebuildWindowList(menu); });
        }
    }
    return menus;
}

void CMainFrame::AddMenuEntries(QMenu* menu, const std::vector<MenuEntry>& entries, bool journal)
{
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator();
            break;
        case MenuEntry::Kind::Submenu: {
            QMenu* sub = menu->addMenu(e.text);
            sub->installEventFilter(this);
            connect(sub, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
            AddMenuEntries(sub, e.children, journal);
            break;
        }
        // Each such entry adds one placeholder and then exactly kRecentFileCount slots.
        // SetRecentFiles relies on that fixed grouping to find a menu's slots. The ids run on from
        // RecentFile1, and each must be in the command table for its prompt.
        case MenuEntry::Kind::RecentFiles: {
            auto* empty = menu->addAction(QStringLiteral("Recent File"));
            empty->setEnabled(false);
            m_recentEmpty.push_back(empty);
            for (int i = 0; i < cmd::kRecentFileCount; ++i) {
                const int id = cmd::RecentFile1 + i;
                auto* slot = menu->addAction(QString());
                slot->setData(id);
                slot->setStatusTip(FindCommand(id)->prompt);
                connect(slot, &QAction::triggered, this, [this, id] { DispatchTo(ActiveJournalWindow(), id); });
                m_recentSlots.push_back(slot);
            }
            break;
        }
        case MenuEntry::Kind::WindowList:
            break; // filled each time the menu opens
        case MenuEntry::Kind::Command: {
            QString text = e.text;
            const QString keys = ShortcutText(e.id);
            // Qt shows what follows the tab in the menu's shortcut column without binding the key.
            if (!keys.isEmpty())
                text += QLatin1Char('\t') + keys;
            auto* item = menu->addAction(text);
            item->setData(e.id);
            if (const CommandInfo* info = FindCommand(e.id))
                item->setStatusTip(info->prompt);
            const int id = e.id;
            connect(item, &QAction::triggered, this, [this, id] { DispatchTo(ActiveJournalWindow(), id); });
            // One id may have several items, since a command can stand in both the main and the
            // journal menus; a refresh has to reach them all.
            m_items.emplace(e.id, item);
            break;
        }
        }
    }
}

void CMainFrame::RegisterFrameCommands()
{
    SetCommandHandler(
        cmd::ViewToolbar, [this] { m_toolBar->setVisible(!m_toolBar->isVisible()); }, {},
        [this] { return !m_toolBar->isHidden(); });
    SetCommandHandler(
        cmd::ViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); }, {},
        [this] { return !statusBar()->isHidden(); });
    // A handler given no enabled function, such as Exit below, counts as enabled at all times;
    // these commands need at least one window, minimized ones included.
    auto anyWindow = [this] { return !m_windows.empty(); };
    SetCommandHandler(
        cmd::WindowCascade, [this] { Arrange(Arrangement::Cascade); }, anyWindow);
    SetCommandHandler(
        cmd::WindowTileVertically, [this] { Arrange(Arrangement::TileVertically); }, anyWindow);
    SetCommandHandler(
        cmd::WindowTileHorizontally, [this] { Arrange(Arrangement::TileHorizontally); }, anyWindow);
    SetCommandHandler(
        cmd::WindowArrangeIcons, [this] { ArrangeIcons(); }, anyWindow);
    SetCommandHandler(
        cmd::FileClose,
        [this] {
            if (CChildFrame* w = ActiveJournalWindow())
                w->close();
        },
        [this] { return ActiveJournalWindow() != nullptr; });
    SetCommandHandler(cmd::AppExit, [this] { close(); });
    SetCommandHandler(cmd::Help, [this] { emit helpRequested(CurrentHelpTopic()); });
    SetCommandHandler(cmd::ContextHelp, [this] { EnterContextHelpMode(); });
}

// Replaces the whole handler for the id, so a state function left out now is gone even if an
// earlier registration had one. The recent-file slots are searched separately because they are
// kept outside m_items and carry their id as data.
void CMainFrame::SetCommandHandler(int id, CommandFn fn, StateFn enabled, StateFn checked)
{
    m_handlers[id] = Handler{std::move(fn), std::move(enabled), std::move(checked)};
    // Only this command's items can have changed (the program registers a few dozen at start).
    if (m_destroying)
        return;
    CChildFrame* active = ActiveJournalWindow();
    if (QAction* action = m_primary.value(id))
        UpdateActionFor(active, *action, id);
    for (auto [it, end] = m_items.equal_range(id); it != end; ++it)
        UpdateActionFor(active, *it->second, id);
    for (QAction* slot : m_recentSlots)
        if (slot->data().toInt() == id)
            slot->setEnabled(IsCommandEnabledFor(active, id));
    for (CChildFrame* w : m_windows)
        w->UpdateCommandStates(id);
}

// A content that handles the id has the last word: if it says disabled, the frame's handler is not
// tried. For the rest, an id without a handler is disabled.
bool CMainFrame::IsCommandEnabledFor(const CChildFrame* window, int id) const
{
    if (window && window->Content()->HandlesCommand(id))
        return window->Content()->IsCommandEnabled(id);
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second.run)
        return false;
    return !it->second.enabled || it->second.enabled();
}

std::optional<bool> CMainFrame::IsCommandCheckedFor(const CChildFrame* window, int id) const
{
    if (window && window->Content()->HandlesCommand(id))
        return window->Content()->IsCommandChecked(id);
    auto it = m_handlers.find(id);
    if (it == m_handlers.end() || !it->second.checked)
        return std::nullopt;
    return it->second.checked();
}

// Brings one action in line with the given window. The content may do all of it itself; otherwise
// the action is set from the two queries above, and a command with no check state stops being
// checkable, so a mark from another window does not linger.
void CMainFrame::UpdateActionFor(const CChildFrame* window, QAction& action, int id) const
{
    if (window && window->Content()->HandlesCommand(id) && window->Content()->UpdateAction(action, id))
        return;
    // A Mixed state drawn for another window gives its own icon back.
    if (action.isCheckable() && ShownTriState(action) == TriState::Mixed)
        ShowTriState(action, TriState::Off);
    action.setEnabled(IsCommandEnabledFor(window, id));
    const auto checked = IsCommandCheckedFor(window, id);
    action.setCheckable(checked.has_value());
    if (checked)
        action.setChecked(*checked);
}

void CMainFrame::DispatchTo(CChildFrame* window, int id)
{
    // Asked again here because the action may show an older state. The test also guarantees that
    // the lookup below finds a handler with something to run.
    if (!IsCommandEnabledFor(window, id))
        return;
    if (window && window->Content()->HandlesCommand(id)) {
        window->Content()->ExecuteCommand(id);
    } else {
        auto it = m_handlers.find(id);
        // Copied: the handler may replace itself.
        CommandFn run = it->second.run;
        run();
    }
    // Qt flips a checkable action before it emits triggered, so the refresh is needed to show the
    // real state. The window is not used after the command, which may have closed it.
    UpdateCommandStates();
}

// True means that the command was enabled and sent on, not that it achieved anything.
bool CMainFrame::TriggerCommand(int id)
{
    UpdateCommandStates();
    if (!IsCommandEnabled(id))
        return false;
    DispatchTo(ActiveJournalWindow(), id);
    return true;
}

void CMainFrame::UpdateCommandStates()
{
    if (m_destroying)
        return;
    CChildFrame* active = ActiveJournalWindow();
    auto apply = [this, active](QAction* action, int id) { UpdateActionFor(active, *action, id); };
    for (auto it = m_primary.cbegin(); it != m_primary.cend(); ++it)
        apply(it.value(), it.key());
    for (auto& [id, action] : m_items)
        apply(action, id);
    for (QAction* slot : m_recentSlots)
        slot->setEnabled(IsCommandEnabledFor(active, slot->data().toInt()));
    for (CChildFrame* w : m_windows)
        w->UpdateCommandStates();
}

CChildFrame* CMainFrame::AddJournalWindow(std::unique_ptr<CJournalWindowContent> content)
{
    auto* window = new CChildFrame(this, std::move(content));
    // Recorded before the MDI area gets the window: activation signals can arrive from then on,
    // and ActiveJournalWindow accepts only windows in this list.
    m_windows.push_back(window);
    connect(window, &QObject::destroyed, this, [this, window] { ForgetJournalWindow(window); });
    m_mdi->addSubWindow(window);
    window->UpdateTitle();
    // Half the area each way, but at least 320 by 240: an area of 1000 by 400 gives 500 by 240.
    window->resize(std::max(320, m_mdi->viewport()->width() / 2), std::max(240, m_mdi->viewport()->height() / 2));
    window->show();
    m_mdi->setActiveSubWindow(window);
    OnWindowsChanged();
    return window;
}

void CMainFrame::ForgetJournalWindow(CChildFrame* window)
{
    if (std::erase(m_windows, window) > 0) {
        OnWindowsChanged();
        if (!m_destroying)
            emit journalWindowClosed(window->HeaderPath());
    }
}

CChildFrame* CMainFrame::ActiveJournalWindow() const
{
    // The current subwindow stays set while another program has the focus, when the active one may
    // be null. Commands and the caption therefore keep their journal.
    auto* current = qobject_cast<CChildFrame*>(m_mdi->currentSubWindow());
    if (current && std::find(m_windows.begin(), m_windows.end(), current) != m_windows.end())
        return current;
    return nullptr;
}

void CMainFrame::ActivateJournalWindow(CChildFrame* window)
{
    if (window->isMinimized())
        window->showNormal();
    m_mdi->setActiveSubWindow(window);
}

bool CMainFrame::CloseAllJournalWindows()
{
    // Walks a copy, since closing a window can take it out of m_windows. The first refusal stops
    // the loop, and windows closed before it stay closed.
    for (CChildFrame* w : std::vector<CChildFrame*>(m_windows)) {
        if (!w->close())
            return false;
    }
    return true;
}

void CMainFrame::OnWindowsChanged()
{
    if (m_destroying)
        return;
    // Menus, caption and states are settled before the signal, so its receivers see the frame as
    // it now is.
    ShowMenus(!m_windows.empty());
    UpdateWindowTitle();
    UpdateCommandStates();
    emit journalWindowsChanged();
}

void CMainFrame::ShowMenus(bool journal)
{
    // The test for an empty bar lets the constructor's first call through whatever the flag says.
    // Clearing the bar does not delete the menus, which are children of the frame.
    if (!menuBar()->actions().isEmpty() && journal == m_journalMenuShown)
        return;
    m_journalMenuShown = journal;
    menuBar()->clear();
    for (QMenu* menu : journal ? m_journalMenus : m_mainMenus)
        menuBar()->addMenu(menu);
}

QList<QMenu*> CMainFrame::CurrentMenus() const
{
    return m_journalMenuShown ? m_journalMenus : m_mainMenus;
}

void CMainFrame::OnMenuInit()
{
    UpdateCommandStates();
    // Thought of the Day lives on only in the entry's context menu: the third menu loses that item and the
    // separator before it, found by the command's id so that the items around them stay.
    const QList<QMenu*> menus = CurrentMenus();
    if (menus.size() < 3)
        return;
    QMenu* third = menus[2];
    const QList<QAction*> actions = third->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (actions[i]->isSeparator() || actions[i]->data().toInt() != cmd::ThoughtOfTheDay)
            continue;
        if (i > 0 && actions[i - 1]->isSeparator())
            third->removeAction(actions[i - 1]);
        // Taken off the menu but not deleted, so the pointer in m_items stays valid for later
        // refreshes. The next opening finds no such item and changes nothing.
        third->removeAction(actions[i]);
        break;
    }
}

void CMainFrame::RebuildWindowList(QMenu* menu)
{
    // The separator is in the list too, so a rebuild leaves none behind. The items leave the menu
    // at once but are deleted only when control is back in the event loop.
    for (QAction* a : m_windowListActions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    if (m_windows.empty())
        return;
    m_windowListActions.push_back(menu->addSeparator());
    CChildFrame* active = ActiveJournalWindow();
    int n = 0;
    for (CChildFrame* w : m_windows) {
        QString title = w->windowTitle();
        // A single ampersand would become a mnemonic: "A & B" has to be passed as "A && B" to be
        // shown as written.
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // The title goes in with the last arg call, so a percent sign and digit inside it are not
        // taken for a place marker. The first window gets "&1" and the id FirstJournalWindow
        // itself.
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        a->setData(cmd::FirstJournalWindow + n - 1);
        a->setCheckable(true);
        a->setChecked(w == active);
        a->setStatusTip(QStringLiteral("Activate this journal window"));
        // The window may be deleted while its item still exists; the guarded pointer is then null
        // and the click does nothing.
        QPointer<CChildFrame> target(w);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                ActivateJournalWindow(target);
        });
        m_windowListActions.push_back(a);
    }
}

void CMainFrame::SetRecentFiles(const QStringList& paths)
{
    const int perMenu = cmd::kRecentFileCount;
    for (size_t m = 0; m < m_recentEmpty.size(); ++m) {
        m_recentEmpty[m]->setVisible(paths.isEmpty());
        for (int i = 0; i < perMenu; ++i) {
            // The slots of all menus lie in one row. With four slots a menu, the third slot of the
            // second menu is at 1 * 4 + 2 = 6. Paths beyond the last slot are not shown.
            QAction* slot = m_recentSlots[m * perMenu + i];
            const bool used = i < paths.size();
            slot->setVisible(used);
            slot->setText(used ? CRecentFileList::MenuText(i, paths[i]) : QString());
        }
    }
}

void CMainFrame::Arrange(Arrangement how)
{
    if (how == Arrangement::None)
        return;
    // Forgetting the old tiling first stops RetileAfterResize from acting on resizes caused by the
    // moves below; after a cascade it stays forgotten.
    m_tiled.clear();
    if (how == Arrangement::Cascade) {
        for (CChildFrame* w : m_windows)
            if (w->isMaximized())
                w->showNormal();
        // Each window two thirds of the client area, each one a title bar's height further down and right,
        // starting again at the top once the next would not fit.
        const QSize area = m_mdi->viewport()->size();
        // An area of 900 by 600 gives windows of 600 by 400. With a title bar of 24 the step is
        // 28, so the eighth window sits at 196, 196; the ninth would end at 624, below the area,
        // and starts again at 0, 0.
        const QSize size(std::max(200, area.width() * 2 / 3), std::max(150, area.height() * 2 / 3));
        const int step = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 4);
        QPoint at(0, 0);
        for (CChildFrame* w : m_windows) {
            if (w->isMinimized())
                continue;
            if (at.x() + size.width() > area.width() || at.y() + size.height() > area.height())
                at = QPoint(0, 0);
            w->setGeometry(QRect(at, size));
            w->raise();
            at += QPoint(step, step);
        }
        // Raising each window in turn left the last one on top, so the active one is lifted again.
        if (CChildFrame* active = ActiveJournalWindow())
            active->raise();
        return;
    }
    std::vector<CChildFrame*> tiled;
    for (CChildFrame* w : m_windows) {
        if (w->isMinimized())
            continue;
        if (w->isMaximized())
            w->showNormal();
        tiled.push_back(w);
    }
    const auto rects = TileRects(m_mdi->viewport()->rect(), static_cast<int>(tiled.size()), how);
    m_tiled.clear();
    for (size_t i = 0; i < tiled.size(); ++i) {
        tiled[i]->setGeometry(rects[i]);
        // The geometry is read back instead of taken from rects, because a window may not accept
        // the size it was given. RetileAfterResize would otherwise take the difference for a move
        // by the user.
        m_tiled.emplace_back(tiled[i], tiled[i]->geometry());
    }
    m_tiledHow = how;
}

// Waits for the event loop, so that pending layout and resize events can settle the area's size
// first. Only this path emits windowsArranged; a direct Arrange does not.
void CMainFrame::ArrangeLater(Arrangement how)
{
    if (how == Arrangement::None)
        return;
    QTimer::singleShot(0, this, [this, how] {
        Arrange(how);
        emit windowsArranged();
    });
}

// Lines the minimized windows up along the bottom edge from the left, in list order and without
// wrapping: with icons 160 wide they start at 0, 160 and 320.
void CMainFrame::ArrangeIcons()
{
    int x = 0;
    const int bottom = m_mdi->viewport()->height();
    for (CChildFrame* w : m_windows) {
        if (!w->isMinimized())
            continue;
        const QSize s = w->size();
        w->move(x, bottom - s.height());
        x += s.width();
    }
}

void CMainFrame::BringToFront()
{
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void CMainFrame::UpdateWindowTitle()
{
    CChildFrame* active = ActiveJournalWindow();
    setWindowTitle(active ? QStringLiteral("Quillora - ") + active->windowTitle() : QStringLiteral("Quillora"));
}

QString CMainFrame::CurrentHelpTopic() const
{
    return ActiveJournalWindow() ? QStringLiteral("journal-window") : QStringLiteral("main-window");
}

// Climbs from the widget through its parents and takes the first match, so a button's own command
// wins over the toolbar around it. A button without command data falls back to the toolbar's
// topic, and a null widget to the main window's.
QString CMainFrame::HelpTopicAt(QWidget* widget) const
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* button = qobject_cast<QToolButton*>(w)) {
            if (button->defaultAction() && button->defaultAction()->data().isValid())
                return HelpTopicFor(button->defaultAction()->data().toInt());
        }
        if (qobject_cast<QToolBar*>(w))
            return QStringLiteral("toolbars");
        if (qobject_cast<QStatusBar*>(w))
            return QStringLiteral("status-bar");
        if (qobject_cast<CChildFrame*>(w))
            return QStringLiteral("journal-window");
    }
    return QStringLiteral("main-window");
}

void CMainFrame::EnterContextHelpMode()
{
    // Override cursors stack, so a second entry would need a second restore; the filter restores
    // only once.
    if (m_contextHelp)
        return;
    m_contextHelp = true;
    QApplication::setOverrideCursor(Qt::WhatsThisCursor);
    qApp->installEventFilter(this);
}

void CMainFrame::RetileAfterResize()
{
    // Tiled windows follow the area while nobody has moved them: the window manager may size a maximized
    // window only after the journals were tiled.
    if (m_tiled.empty())
        return;
    size_t open = 0;
    for (CChildFrame* w : m_windows)
        open += w->isMinimized() ? 0 : 1;
    // Minimizing, restoring, opening or closing a window ends the following: with three windows
    // tiled and one now minimized, 2 differs from 3 and the tiling is forgotten.
    if (open != m_tiled.size()) {
        m_tiled.clear();
        return;
    }
    for (const auto& [window, geometry] : m_tiled) {
        if (!window || window->geometry() != geometry) {
            m_tiled.clear();
            return;
        }
    }
    Arrange(m_tiledHow);
}

// Watches the MDI viewport and the menus, and the whole application while context help is on.
// Returning true swallows the event; false lets the watched object have it.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (m_destroying)
        return false;
    if (watched == m_mdi->viewport() && event->type() == QEvent::Resize) {
        RetileAfterResize();
        return false;
    }
    if (m_contextHelp && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
        QString topic;
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            // The widget under the pointer is looked up because an open menu grabs the mouse and
            // can receive presses made elsewhere. If neither this nor the cast below gives a
            // widget, HelpTopicAt answers for the main window.
            QWidget* target = QApplication::widgetAt(me->globalPosition().toPoint());
            if (!target)
                target = qobject_cast<QWidget*>(watched);
            if (auto* menu = qobject_cast<QMenu*>(target)) {
                QAction* a = menu->actionAt(menu->mapFromGlobal(me->globalPosition().toPoint()));
                topic = a && a->data().isValid() ? HelpTopicFor(a->data().toInt()) : QStringLiteral("main-window");
            } else {
                topic = HelpTopicAt(target);
            }
        } else if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) {
            // Other keys pass through and the mode stays on. Escape ends it with an empty topic,
            // so no help is requested.
            return false;
        }
        // The mode ends before the signal goes out, so whatever opens for the help has the normal
        // cursor and its clicks are not caught here. The press itself is swallowed and does not
        // set off the command under it.
        m_contextHelp = false;
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (!topic.isEmpty())
            emit helpRequested(topic);
        return true;
    }
    // Escape that closes the last open menu gives the keyboard back to the entry: the menu bar would otherwise
    // keep it, and the next letters typed would open menus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        CurrentMenus().contains(qobject_cast<QMenu*>(watched))) {
        // Delayed so that the menu handles the Escape first. If a popup or a modal dialog is still
        // open after that, the focus is left alone.
        QTimer::singleShot(0, this, [this] {
            if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
                return;
            QWidget* entry = centralWidget();
            if (CChildFrame* active = ActiveJournalWindow(); active && active->Content() && active->Content()->Widget())
                entry = active->Content()->Widget();
            menuBar()->setActiveAction(nullptr);
            if (entry)
                entry->setFocus(Qt::PopupFocusReason);
        });
        return false;
    }
    // F1 inside an open menu asks for help on the highlighted command.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
        if (auto* menu = qobject_cast<QMenu*>(watched)) {
            QAction* a = menu->activeAction();
            // Worked out before the menus close, while the highlighted item is still known. The
            // loop then closes this menu and the menus it hangs from, stopping at the first parent
            // that is not a menu.
            const QString topic = a && a->data().isValid() ? HelpTopicFor(a->data().toInt()) : CurrentHelpTopic();
            for (QWidget* w = menu; qobject_cast<QMenu*>(w); w = w->parentWidget())
                w->close();
            emit helpRequested(topic);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Runs even when a journal then refuses to close and the frame stays open, so it must not
    // assume that the program is ending.
    if (m_beforeClose)
        m_beforeClose();
    if (!CloseAllJournalWindows()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        // One local file among the URLs is enough to accept the drag; DropUrls leaves the others
        // out.
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    if (DropUrls(event->mimeData()->urls()))
        event->acceptProposedAction();
}

bool CMainFrame::DropUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            paths << url.toLocalFile();
    // Without a local file nothing is emitted, and the false result leaves the drop unaccepted.
    if (paths.isEmpty())
        return false;
    emit filesDropped(paths);
    return true;
}
