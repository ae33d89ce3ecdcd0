/*
 * Checks the main window from outside: which menus it shows with and without a journal, what its
 * toolbars and status bar hold, and how a command travels from a menu item, button or key to its
 * handler. Most tests call Start() first, open a journal where one is needed, and then read the
 * result through Frame(). The command id stored in a QAction's data ties the parts together, since
 * menus, toolbars and shortcuts are matched by it. Handlers that ran are read back from the
 * fixture's log, messages from its prompts. The last test needs no window and examines the drawn
 * icons pixel by pixel.
 */
#include "AppTestSupport.h"

#include "app/CChildFrame.h"
#include "app/CLockKeyIndicators.h"
#include "app/CMainFrame.h"
#include "app/CommandIcons.h"
#include "app/CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// The strings keep their ampersands, so a moved mnemonic fails a test just as a changed word does.
// The pointers are not owned; the tables below fill them with string literals, which live as long
// as the program.
struct ExpectedMenu
{
    const char* title;
    std::vector<const char*> items; // "-" a separator, ">" a sub-menu follows by title, "RECENT" the recent files
};

// The items of a menu as texts (without the shortcut part), "-" for separators.
QStringList ItemTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* a : menu->actions()) {
        // Separators are taken before the visibility check, so a hidden one still gives "-", while
        // a hidden item gives nothing. The cut at the tab turns "Ne&xt day\tCtrl+Num +" into
        // "Ne&xt day".
        if (a->isSeparator())
            texts << QStringLiteral("-");
        else if (a->isVisible())
            texts << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
}

// Markers such as "RECENT" pass through unchanged, so a caller must put the real text in their
// place before comparing.
QStringList Expected(const ExpectedMenu& m)
{
    QStringList texts;
    for (const char* item : m.items)
        texts << QString::fromUtf8(item);
    return texts;
}

void CheckMenus(const QList<QMenu*>& menus, const std::vector<ExpectedMenu>& expected)
{
    // A wrong number of menus ends this helper before menus[i] could run past the list. It ends
    // only the helper: the calling test goes on with its next statement.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(menus[i]->title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(ItemTexts(menus[i]), Expected(expected[i]));
    }
}

// The title is compared with its ampersand, and only items that own a menu count. The result is
// null when none matches.
QMenu* Submenu(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

class MainFrameTest : public AppFixture
{
protected:
    // Asks app again on each call, so Start() must have run before a test uses it.
    CMainFrame* Frame() { return app->MainFrame(); }
    void OpenMenu(QMenu* menu)
    {
        // popup() emits aboutToShow and returns without waiting for a choice, unlike exec(), so
        // the menu can be hidden at once. What stays behind is whatever the opening changed in the
        // menus.
        menu->popup(QPoint(10, 10));
        menu->hide();
    }
};

TEST_F(MainFrameTest, MenuWithoutJournal)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_FALSE(Frame()->ShowsJournalMenu());
    CheckMenus(Frame()->CurrentMenus(), {{"&File",
                                          {"&New", "&Open...", "-", "P&rint Setup...", "-", "Restore bac&kup...", "-",
                                           "Recent File", "-", "E&xit"}},
                                         {"&View", {"&Toolbar", "&Status Bar"}},
                                         {"&Tools", {"&Options..."}},
                                         {"&Help", {"&Tip of the Day...", "&Help Topics", "-", "&About Quillora..."}}});
    // The menu initialisation leaves this View and Tools menu as they are.
    for (QMenu* m : Frame()->CurrentMenus())
        OpenMenu(m);
    // Positions follow the table above: 1 is View and 2 is Tools.
    EXPECT_EQ(ItemTexts(Frame()->CurrentMenus()[1]), (QStringList{"&Toolbar", "&Status Bar"}));
    EXPECT_EQ(ItemTexts(Frame()->CurrentMenus()[2]), QStringList{"&Options..."});
}

TEST_F(MainFrameTest, MenuOfAJournalWindow)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("diary"))));
    ASSERT_TRUE(Frame()->ShowsJournalMenu());
    // The list holds pointers, so texts read from it after a later OpenMenu() show what that
    // opening changed.
    const QList<QMenu*> menus = Frame()->CurrentMenus();
    const std::vector<ExpectedMenu> expected = {
        {"&File",
         {"&New journal",
          "&Open journal...",
          "&Close current journal",
          "&Save current entry",
          "&Delete journal...",
          "-",
          "Page set&up...",
          "&Print...",
          "Print Pre&view",
          "P&rint Setup...",
          "-",
          "&Back up journal...",
          "Restore bac&kup...",
          "-",
          "Rebui&ld index...",
          "&Information...",
          "-",
          "RECENT",
          "-",
          "E&xit"}},
        {"&Edit",
         {"&Undo", "U&ndo all changes to this entry", "-", "Cu&t", "&Copy", "&Paste", "Paste &Special...",
          "Select A&ll", "-", "&Find text in current entry...", "F&ind Next", "R&eplace text in current entry...", "-",
          "Lin&ks...", "Object P&roperties", "&Object"}},
        {"&View",
         {"T&oolbar", "&Status Bar", "-", "&Calendar...", "&Topic list...", "&Bookmarks...", "-", "&Journal overview",
          "O&n this day", "-", "Thought of the &Day..."}},
        {"&Go",
         {"Locate &entries in journal...", "&Repeat last locate...", "-", "&Previous entry", "&Next entry",
          "&First entry", "&Last entry", "-", "Ne&xt day", "Pre&vious day", "-", "&Jump to a date..."}},
        {"&Insert", {"&Time", "&Object...", "T&able..."}},
        {"F&ormat",
         {"&Font...", "&Characters", "&Paragraph", "-", "&Default journal font...", "Default &topic font..."}},
        {"&Tools",
         {"&Spell check...", "-", "&Import a file into the current entry...", "&Export the current entry to a file...",
          "-", "Import a &batch of files...", "E&xport multiple entries to files...", "Import from another &program...",
          "Export as &Markdown or HTML...", "-", "Mer&ge another journal...", "-", "&Name and password...",
          "&Options..."}},
        {"&Window",
         {"&Cascade", "Tile &vertically", "&Tile horizontally", "&Arrange Icons", "-", "Cl&ose", "Close A&ll"}},
        {"&Help", {"&Tip of the Day...", "&Help Topics", "-", "&About Quillora..."}},
    };
    // The loop indexes menus by the nine entries of the table, so a different count has to stop
    // the test here.
    ASSERT_EQ(menus.size(), 9);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        QStringList want = Expected(expected[i]);
        // Only File holds the marker, at index 17; for the other menus indexOf() gives -1 and both
        // replacements are skipped. The marker becomes "&1 " and the path of the first journal in
        // the log.
        const qsizetype recent = want.indexOf(QStringLiteral("RECENT"));
        if (recent >= 0)
            want[recent] = QStringLiteral("&1 ") + QDir::toNativeSeparators(log->opened.first());
        // Not const, because the recent file may be shown with "~" for the home folder. It is
        // written out below so that both sides hold the full path.
        QStringList got = ItemTexts(menus[i]);
        if (recent >= 0)
            got[recent].replace(QLatin1Char('~'), QDir::homePath());
        EXPECT_EQ(menus[i]->title(), QString::fromUtf8(expected[i].title));
        EXPECT_EQ(got, want);
    }
    // In the Format menu's own list a sub-menu appears only by its title, so the contents of these
    // two are compared separately.
    EXPECT_EQ(ItemTexts(Submenu(menus[5], QStringLiteral("&Characters"))),
              (QStringList{"&Bold", "&Italics", "&Underline"}));
    EXPECT_EQ(ItemTexts(Submenu(menus[5], QStringLiteral("&Paragraph"))),
              (QStringList{"&Left justify text", "&Right justify text", "&Center text", "&Bullet list"}));

    // Opening any menu strips Thought of the Day and its separator from View, once: the items before them stay
    // however often a menu opens.
    OpenMenu(menus[0]);
    // The eleven items of the table without the last two. It was the File menu that was opened, so
    // the removal does not wait for View itself to open.
    const QStringList view = {"T&oolbar",       "&Status Bar",   "-", "&Calendar...",
                              "&Topic list...", "&Bookmarks...", "-", "&Journal overview",
                              "O&n this day"};
    EXPECT_EQ(ItemTexts(menus[2]), view);
    // Two more openings catch a removal that goes by position and would take the next items from
    // the end each time.
    OpenMenu(menus[2]);
    OpenMenu(menus[2]);
    EXPECT_EQ(ItemTexts(menus[2]), view);

    // The Window menu lists the open journal windows after a separator.
    OpenMenu(menus[7]);
    // The fixed part of the menu has seven entries, indexes 0 to 6, so mid(7) is what opening the
    // menu added.
    const QStringList window = ItemTexts(menus[7]);
    EXPECT_EQ(window.mid(7), (QStringList{"-", "&1 diary (Monday June 3, 2024)"}));
}

// Every item shows its command's prompt in the status bar and its keys after a tab.
TEST_F(MainFrameTest, ItemsCarryPromptsAndShortcutTexts)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("diary"))));
    // A std::function and not auto, because the lambda calls itself by name for sub-menus. A
    // failed ASSERT inside it leaves only the current call.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                walk(a->menu());
                continue;
            }
            // Without valid data an action carries no command id, and toInt() would turn that into
            // 0.
            if (a->isSeparator() || !a->data().isValid())
                continue;
            const int id = a->data().toInt();
            // Ids from here up belong to the list of journal windows. They are left out before
            // FindCommand(), where a null result counts as a failure.
            if (id >= cmd::FirstJournalWindow)
                continue;
            SCOPED_TRACE(a->text().toStdString());
            const CommandInfo* info = FindCommand(id);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(a->statusTip(), info->prompt);
            // With no tab in the text section() gives an empty string, so an item without keys
            // passes only if ShortcutText() is empty too.
            EXPECT_EQ(a->text().section(QLatin1Char('\t'), 1), ShortcutText(id));
        }
    };
    for (QMenu* m : Frame()->CurrentMenus())
        walk(m);
    // Menu 3 is Go. The loop above compares the item with ShortcutText(); here the full text is
    // spelled out, so a change in that function shows as well. If the command is not found, the
    // empty string fails the comparison.
    const QString next = [&] {
        for (QAction* a : Frame()->CurrentMenus()[3]->actions())
            if (a->data().toInt() == cmd::NextDay)
                return a->text();
        return QString();
    }();
    EXPECT_EQ(next, QStringLiteral("Ne&xt day\tCtrl+Num +"));
}

TEST_F(MainFrameTest, ToolbarFollowsTheScreenWidth)
{
    // The frame is built directly with a given width, so no Start() is needed. 800 is the edge and
    // already gets the large icons; 640 gets 16 by 15.
    for (int width : {640, 800, 1280}) {
        SCOPED_TRACE(width);
        CMainFrame frame(width);
        const QSize expected = width >= 800 ? QSize(24, 24) : QSize(16, 15);
        EXPECT_EQ(frame.MainToolBar()->iconSize(), expected);
        std::vector<int> ids;
        for (QAction* a : frame.MainToolBar()->actions())
            ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
        // The same list is expected at all three widths: only the icon size follows the screen,
        // not the choice of buttons. Separators are written as 0 to match the list.
        EXPECT_EQ(ids, ToolbarButtons(ToolbarKind::MainLarge));
        for (QAction* a : frame.MainToolBar()->actions()) {
            if (!a->isSeparator()) {
                EXPECT_EQ(a->toolTip(), FindCommand(a->data().toInt())->tooltip);
            }
        }
    }
}

TEST_F(MainFrameTest, NavigationToolbarDocksOnlyAtTheTopOfItsWindow)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("diary"))));
    CChildFrame* child = Frame()->ActiveJournalWindow();
    ASSERT_NE(child, nullptr);
    QToolBar* nav = child->NavigationToolBar();
    EXPECT_EQ(nav->allowedAreas(), Qt::TopToolBarArea);
    EXPECT_TRUE(nav->isFloatable());
    // The toolbar sits in the window inside the child frame, so that inner window is the one to
    // ask for its area.
    EXPECT_EQ(child->Inner()->toolBarArea(nav), Qt::TopToolBarArea);
    EXPECT_EQ(nav->iconSize(), QSize(24, 20));
    std::vector<int> ids;
    for (QAction* a : nav->actions())
        ids.push_back(a->isSeparator() ? 0 : a->data().toInt());
    EXPECT_EQ(ids, ToolbarButtons(ToolbarKind::Navigation));
}

TEST_F(MainFrameTest, StatusBarPanes)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    EXPECT_EQ(Frame()->MessagePane()->text(), QStringLiteral("For Help, press F1"));
    // Offscreen the platform tells nothing about the lock keys: the panes stay blank.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Frame()->Indicators()->Pane(i)->text().isEmpty());
    // The states are handed in directly, so the result does not depend on the keyboard. The unlit
    // middle pane must stay blank and keep its place between the two lit ones.
    Frame()->Indicators()->Show(LockKeyStates{true, false, true});
    EXPECT_EQ(Frame()->Indicators()->Pane(0)->text(), QStringLiteral("CAP"));
    EXPECT_TRUE(Frame()->Indicators()->Pane(1)->text().isEmpty());
    EXPECT_EQ(Frame()->Indicators()->Pane(2)->text(), QStringLiteral("SCRL"));
}

// Commands of parts not built yet are shown disabled and do nothing, without any message.
TEST_F(MainFrameTest, CommandsWithoutHandlerAreDisabledUntilOneIsAttached)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("diary"))));
    for (int id : {cmd::FileNew, cmd::Locate, cmd::SpellCheck, cmd::Bold, cmd::FileSave}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(Frame()->IsCommandEnabled(id));
        EXPECT_FALSE(Frame()->TriggerCommand(id));
    }
    // The five refused triggers above must not have put up a message.
    EXPECT_TRUE(prompts.Messages().empty());
    for (QAction* a : Frame()->MainToolBar()->actions()) {
        if (a->data().toInt() == cmd::Locate) {
            EXPECT_FALSE(a->isEnabled());
        }
    }

    int runs = 0;
    bool allowed = true;
    // The second function decides whether the command is enabled. It is asked again at each
    // trigger: once allowed turns false the same handler is refused, and runs stays at 1.
    Frame()->SetCommandHandler(
        cmd::Locate, [&] { ++runs; }, [&] { return allowed; });
    EXPECT_TRUE(Frame()->TriggerCommand(cmd::Locate));
    allowed = false;
    EXPECT_FALSE(Frame()->TriggerCommand(cmd::Locate));
    EXPECT_EQ(runs, 1);
    // The test attached no handler for these, so they have to work from the start. A journal
    // window is open at this point.
    for (int id : {cmd::Options, cmd::AppAbout, cmd::TipOfTheDay, cmd::CloseAll, cmd::FileOpen, cmd::WindowCascade,
                   cmd::ViewToolbar})
        EXPECT_TRUE(Frame()->IsCommandEnabled(id)) << id;
}

TEST_F(MainFrameTest, JournalCommandsGoToTheJournalOfTheirWindow)
{
    ASSERT_EQ(Start(Options(), {cmd::FileSave, cmd::NextDay, cmd::Calendar}), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("one"))));
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("two"))));
    EXPECT_TRUE(Frame()->TriggerCommand(cmd::FileSave));
    // The navigation toolbar of the first window acts on that window even while the second is active.
    CChildFrame* first = Frame()->JournalWindows().front();
    // Opening "two" made it the active window. Without this check the click below could go to the
    // active window and prove nothing about the inactive one.
    ASSERT_NE(Frame()->ActiveJournalWindow(), first);
    for (QAction* a : first->NavigationToolBar()->actions())
        if (a->data().toInt() == cmd::Calendar)
            a->trigger();
    EXPECT_EQ(log->executed, (std::vector<int>{cmd::FileSave, cmd::Calendar}));
    // The keypad plus with Ctrl is next day; the plain plus is not.
    QAction* nextDay = nullptr;
    for (QAction* a : Frame()->actions())
        if (a->data().toInt() == cmd::NextDay)
            nextDay = a;
    ASSERT_NE(nextDay, nullptr);
    // The sequence must match with both modifiers. KeypadModifier is what tells the keypad plus
    // from the one on the main keys.
    EXPECT_TRUE(nextDay->shortcuts().contains(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus)));
    EXPECT_TRUE(nextDay->isEnabled());
}

TEST_F(MainFrameTest, AltWithEitherEnterKeyIsObjectProperties)
{
    ASSERT_EQ(Start(Options(), {cmd::ObjectProperties}), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("one"))));
    Frame()->activateWindow();
    // Shortcuts are matched against the active window, so the keys may be sent only once the frame
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : Frame();
    QTest::keyClick(target, Qt::Key_Return, Qt::AltModifier);
    // Qt has two codes here: Key_Return for the main keyboard and Key_Enter for the keypad. Each
    // needs its own binding, hence two entries in the log.
    QTest::keyClick(target, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(log->executed, (std::vector<int>{cmd::ObjectProperties, cmd::ObjectProperties}));
}

// A menu opened with the mouse and closed with Escape gives the keyboard back to the entry: the letters typed next
// go into the text, not to the menu bar. The menu bar's keyboard state comes from a window system, so under the
// offscreen platform the test runs itself again on an X server of its own.
TEST_F(MainFrameTest, EscapeFromAMouseOpenedMenuReturnsTypingToTheEntry)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        QProcess server;
        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output once it is ready. The first output is therefore both the start signal
        // and the number.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        if (!server.waitForReadyRead(20000)) {
            server.kill();
            server.waitForFinished();
            GTEST_SKIP() << "Xvfb could not start";
        }
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A line "99" with its newline becomes ":99".
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed()));
        // In the second run the platform is xcb, so the test skips this branch and does not start
        // itself yet again.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        self.setProcessEnvironment(env);
        self.setProcessChannelMode(QProcess::MergedChannels);
        // The filter must repeat the suite and test name exactly; after a renaming on one side
        // only, the second run would find no test to run.
        self.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=MainFrameTest.EscapeFromAMouseOpenedMenuReturnsTypingToTheEntry")});
        const bool finished = self.waitForFinished(60000);
        const QByteArray output = self.readAll();
        // The server is stopped before the assertion, which may leave the function. The output was
        // read earlier so that a failure can show it.
        server.kill();
        server.waitForFinished();
        ASSERT_TRUE(finished);
        EXPECT_EQ(self.exitCode(), 0) << output.constData();
        return;
    }
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("one"))));
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QWidget* entry = Frame()->JournalWindows().front()->Content()->Widget();
    QMenuBar* bar = Frame()->menuBar();
    // Index 1 is Edit. value() gives null when the bar has fewer entries, which the next line
    // catches.
    QAction* edit = bar->actions().value(1);
    ASSERT_NE(edit, nullptr);
    // A real click at the centre of the title, not OpenMenu(), because the way the menu was opened
    // is what matters here.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    // Focus may come back only after further events, so they are processed for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([entry] { return QApplication::focusWidget() == entry; }, 2000));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // A title still active in the menu bar would mean that the bar kept the keyboard.
    EXPECT_EQ(bar->activeAction(), nullptr);
}

TEST_F(MainFrameTest, ToolbarAndStatusBarToggles)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    // Compared with a filled optional, so a command that reports no check state at all fails as
    // well.
    EXPECT_EQ(Frame()->IsCommandChecked(cmd::ViewToolbar), std::optional<bool>(true));
    EXPECT_TRUE(Frame()->TriggerCommand(cmd::ViewToolbar));
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false if only
    // the window around it were not shown.
    EXPECT_TRUE(Frame()->MainToolBar()->isHidden());
    EXPECT_EQ(Frame()->IsCommandChecked(cmd::ViewToolbar), std::optional<bool>(false));
    EXPECT_TRUE(Frame()->TriggerCommand(cmd::ViewStatusBar));
    EXPECT_TRUE(Frame()->statusBar()->isHidden());
    EXPECT_EQ(Frame()->IsCommandChecked(cmd::ViewStatusBar), std::optional<bool>(false));
}

} // namespace

// A disabled button's picture is grey all over, also where the picture has colours of its own.
TEST(CommandIconsTest, DrawnPicturesTurnGreyWhenDisabled)
{
    for (ToolbarKind kind : {ToolbarKind::MainLarge, ToolbarKind::Navigation}) {
        for (int id : ToolbarButtons(kind)) {
            if (id == 0)
                continue;
            const QIcon icon = DrawnCommandIcon(id);
            const QImage normal = icon.pixmap(24, 24, QIcon::Normal).toImage();
            const QImage disabled = icon.pixmap(24, 24, QIcon::Disabled).toImage();
            // pixel() must stay inside the image, and the loops below run to 24 both ways.
            ASSERT_EQ(disabled.size(), QSize(24, 24));
            bool drawn = false;
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const QRgb p = disabled.pixel(x, y);
                    // Taken from the normal picture: an empty icon would pass the grey check at
                    // each pixel, so at least one must have some opacity.
                    drawn = drawn || qAlpha(normal.pixel(x, y)) > 0;
                    // Grey means equal red, green and blue: 120, 120, 120 passes and 120, 121, 120
                    // does not. The colour of a fully transparent pixel cannot be seen and does
                    // not count.
                    EXPECT_TRUE((qRed(p) == qGreen(p) && qGreen(p) == qBlue(p)) || qAlpha(p) == 0)
                        << "command " << id << " at " << x << "," << y;
                }
            EXPECT_TRUE(drawn) << "command " << id;
        }
    }
}
