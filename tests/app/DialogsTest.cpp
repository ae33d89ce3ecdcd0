/*
 * Runs the program's start-up with its splash screen and tip of the day, and checks the About,
 * Options and status windows. A start-up test first arms WhenModal with what to do to the modal
 * dialog, because Start() does not return until that dialog is closed; afterwards it judges the
 * values copied out and the saved settings. The fixture points QUILLORA_DATA_DIR at a temporary
 * folder that holds the tips and the splash picture. Settings outlive the app object, so a second
 * start in the same test goes on from the first.
 */
#include "AppTestSupport.h"

#include "app/CAboutBoxDlg.h"
#include "app/CMainFrame.h"
#include "app/COptionsDlg.h"
#include "app/CSplashScreenWnd.h"
#include "app/CStartupTipDlg.h"
#include "app/QtUserPrompts.h"
#include "base/ProgramDirectory.h"
#include "status/CPleaseWaitDlg.h"
#include "status/StatusWindows.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

class DialogsTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(dataDir.isValid());
        // Tests below rely on these exact bytes: the ';' line is passed over as no tip, and with
        // \r\n counted the lines take 21, 11 and 12 bytes, 44 in all.
        ASSERT_TRUE(testfiles::WriteAll(dataDir.filePath(QStringLiteral("tips.txt")),
                                        "; tips for the test\r\nFirst tip\r\nSecond tip\r\n"));
        oldDataDir = qgetenv("QUILLORA_DATA_DIR");
        // The picture is looked up while the variable still has its old value; a lookup that
        // follows the variable would otherwise end in the test's own folder, which has no picture
        // yet.
        QFile picture(ProgramDirectory() + QStringLiteral("splash.png"));
        ASSERT_TRUE(picture.copy(dataDir.filePath(QStringLiteral("splash.png"))))
            << picture.errorString().toStdString();
        qputenv("QUILLORA_DATA_DIR", QFile::encodeName(dataDir.path()));
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        qputenv("QUILLORA_DATA_DIR", oldDataDir);
    }
    // The tip dialog depends on the splash option too: WithoutSplashScreenNoTipIsShown starts with
    // plain Options() and expects no tip.
    StartOptions WithSplash()
    {
        StartOptions o = Options();
        o.splash = true;
        return o;
    }

    QTemporaryDir dataDir;
    QByteArray oldDataDir;
};

TEST_F(DialogsTest, UncheckedBoxAndCloseStopsTheTipAtTheNextStart)
{
    QString shown;
    bool checked = false;
    WhenModal([&](QWidget* w) {
        auto* tip = qobject_cast<CStartupTipDlg*>(w);
        ASSERT_NE(tip, nullptr);
        shown = tip->ShownTip();
        checked = tip->ShowTipsBox()->isChecked();
        tip->ShowTipsBox()->click();
        tip->CloseButton()->click();
    });
    ASSERT_EQ(Start(WithSplash()), CJournalApp::StartResult::Running);
    EXPECT_EQ(shown, QStringLiteral("First tip"));
    EXPECT_TRUE(checked);
    // The saved value runs opposite to the box: unchecked is stored as 1.
    EXPECT_EQ(Settings()->value(QStringLiteral("Tip/StartUp")).toInt(), 1);
    app.reset();

    // No dialog this time, yet the start still moves on by one tip.
    bool dialogShown = false;
    QTimer* waiting = WhenModal([&](QWidget* w) {
        dialogShown = true;
        w->close();
    });
    ASSERT_EQ(Start(WithSplash()), CJournalApp::StartResult::Running);
    EXPECT_FALSE(dialogShown);
    // No dialog came, so the timer is still waiting. Left alive, it could act on a later dialog
    // through references to this test's locals.
    delete waiting;
    app.reset();
    // The first start uses up 32 bytes (21 + 11); the second passes "Second tip" without showing
    // it and leaves the position at 44, the file's size.
    EXPECT_EQ(Settings()->value(QStringLiteral("Tip/FilePos")).toLongLong(),
              QByteArray("; tips for the test\r\nFirst tip\r\nSecond tip\r\n").size());
}

TEST_F(DialogsTest, TheFirstDialogTakesTheSplashScreensPlaceCentredOverTheWindow)
{
    // Starts as true so that the test fails if no dialog appears and the callback does not run.
    bool splashUp = true;
    QPoint dialogCentre;
    WhenModal([&](QWidget* w) {
        splashUp = CSplashScreenWnd::Current() && CSplashScreenWnd::Current()->isVisible();
        dialogCentre = w->frameGeometry().center();
        w->close();
    });
    ASSERT_EQ(Start(WithSplash()), CJournalApp::StartResult::Running);
    EXPECT_FALSE(splashUp);
    // manhattanLength() is |dx| + |dy|: 25 across and 15 down gives 40 and passes, 30 and 15 does
    // not.
    EXPECT_LE((dialogCentre - app->MainFrame()->frameGeometry().center()).manhattanLength(), 40);
}

TEST_F(DialogsTest, EscapeLeavesStartUpAlone)
{
    WhenModal([](QWidget* w) {
        auto* tip = qobject_cast<CStartupTipDlg*>(w);
        ASSERT_NE(tip, nullptr);
        // The first key would only hide the splash screen.
        if (CSplashScreenWnd* splash = CSplashScreenWnd::Current())
            splash->HideSplashScreen();
        // Gives Escape a change to discard; without this click a missing Tip/StartUp would prove
        // nothing.
        tip->ShowTipsBox()->click();
        QTest::keyClick(tip, Qt::Key_Escape);
    });
    ASSERT_EQ(Start(WithSplash()), CJournalApp::StartResult::Running);
    EXPECT_FALSE(Settings()->contains(QStringLiteral("Tip/StartUp")));
    EXPECT_TRUE(Settings()->contains(QStringLiteral("Tip/FilePos")));
}

TEST_F(DialogsTest, NextTipWrapsAndMissingFileDisablesIt)
{
    auto s = Settings();
    {
        CStartupTipDlg tip(*s, dataDir.filePath(QStringLiteral("tips.txt")), prompts);
        EXPECT_EQ(tip.ShownTip(), QStringLiteral("First tip"));
        tip.NextTipButton()->click();
        EXPECT_EQ(tip.ShownTip(), QStringLiteral("Second tip"));
        // The file ends after the second tip, so reading goes back to the start and passes over
        // the ';' line again.
        tip.NextTipButton()->click();
        EXPECT_EQ(tip.ShownTip(), QStringLiteral("First tip"));
    }
    CStartupTipDlg missing(*s, dataDir.filePath(QStringLiteral("nothing.txt")), prompts);
    EXPECT_FALSE(missing.NextTipButton()->isEnabled());
    EXPECT_EQ(missing.ShownTip(), QStringLiteral("Tips file does not exist in the prescribed directory"));
    EXPECT_EQ(missing.windowTitle(), QStringLiteral("Tip of the Day"));
}

TEST_F(DialogsTest, SplashScreenDestroyedWhileUpStopsTakingEvents)
{
    // Quitting while the splash screen is still up destroys it at teardown, not through its timer.
    QPushButton button(QStringLiteral("under"));
    button.show();
    CSplashScreenWnd::EnableSplashScreen(true);
    CSplashScreenWnd::ShowSplashScreen(&button);
    ASSERT_NE(CSplashScreenWnd::Current(), nullptr);
    // Deleting it directly must clear Current() and also end its hold on events; otherwise the
    // click below would not reach the button, just as the first click in the next test does not.
    delete CSplashScreenWnd::Current();
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(DialogsTest, ClickDuringTheSplashScreenHidesItAndIsUsedUp)
{
    QPushButton button(QStringLiteral("under"));
    button.show();
    CSplashScreenWnd::EnableSplashScreen(true);
    CSplashScreenWnd::ShowSplashScreen(&button);
    ASSERT_NE(CSplashScreenWnd::Current(), nullptr);
    EXPECT_TRUE(CSplashScreenWnd::Current()->isVisible());
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
    EXPECT_TRUE(clicked.isEmpty());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);

    // A key goes the same way; the timer ends one nobody touches.
    CSplashScreenWnd::ShowSplashScreen(&button);
    QTest::keyClick(&button, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
    CSplashScreenWnd::ShowSplashScreen(&button);
    QPointer<CSplashScreenWnd> splash = CSplashScreenWnd::Current();
    ASSERT_TRUE(splash);
    QSignalSpy gone(splash.data(), &QObject::destroyed);
    // wait() returns true as soon as the signal comes and false after 5000 ms, so the splash
    // screen's own timer has to end sooner than that.
    EXPECT_TRUE(gone.wait(5000));
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);

    CSplashScreenWnd::EnableSplashScreen(false);
    CSplashScreenWnd::ShowSplashScreen(&button);
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
    // Without its picture there is no splash screen either.
    CSplashScreenWnd::EnableSplashScreen(true);
    // Showing has just been enabled again, so the missing picture is the one reason left for no
    // splash screen.
    ASSERT_TRUE(QFile::remove(dataDir.filePath(QStringLiteral("splash.png"))));
    CSplashScreenWnd::ShowSplashScreen(&button);
    EXPECT_EQ(CSplashScreenWnd::Current(), nullptr);
}

TEST_F(DialogsTest, WithoutSplashScreenNoTipIsShown)
{
    bool dialogShown = false;
    // Fires in the first event loop to turn: a dialog's own loop inside Start(), or else
    // processEvents() below, which also makes it fire while dialogShown still exists.
    QTimer::singleShot(0, [&] { dialogShown = QApplication::activeModalWidget() != nullptr; });
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    QApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_FALSE(Settings()->contains(QStringLiteral("Tip/FilePos")));
}

TEST_F(DialogsTest, AboutBoxAndOptionsTexts)
{
    CAboutBoxDlg about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Quillora"));
    auto* name = about.findChild<QLabel*>(QStringLiteral("NameAndVersion"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().contains(QStringLiteral("Quillora")));
    EXPECT_TRUE(name->text().contains(QStringLiteral("3.01")));

    COptionsDlg options;
    const struct
    {
        const char* id;
        const char* text;
    } controls[] = {{"1018", "Start up with &last journal(s) used"},
                    {"1007", "&Maximize Quillora on program start"},
                    {"1021", "Tile (&vertically) all open journal windows"},
                    {"1006", "Tile (&horizontally) all open journal windows"},
                    {"1023", "&Cascade all open journal windows"},
                    {"1039", "&None"}};
    for (const auto& c : controls) {
        auto* b = options.findChild<QAbstractButton*>(QString::fromLatin1(c.id));
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
    }
    // 0 to 3 come back unchanged, 4 and -1 both as -1. One dialog serves all the passes, so 4
    // coming after 3 also shows that an earlier choice is cleared.
    for (int tiling : {0, 1, 2, 3, 4, -1}) {
        options.SetValues(StartupSettings{2, tiling, 5});
        const StartupSettings v = options.Values();
        EXPECT_EQ(v.fileOpenTiling, tiling >= 0 && tiling <= 3 ? tiling : -1);
        EXPECT_EQ(v.maximized, 0);
        EXPECT_EQ(v.openLastJournals, 1);
    }
}

// The program's prompts open the status windows, and a Please Wait cancel is their own message.
TEST(QtUserPromptsTest, OpenTheStatusWindowsAndReportTheCancel)
{
    QWidget main;
    main.show();
    QtUserPrompts prompts(&main);
    // This window and the next are temporaries, destroyed at the end of their statements, so
    // neither is still open when the wait window comes.
    EXPECT_NE(dynamic_cast<QtPrintingWindow*>(prompts.OpenPrinting().get()), nullptr);
    EXPECT_NE(dynamic_cast<QtProgressWindow*>(prompts.OpenProgress(QStringLiteral("Saving...")).get()), nullptr);
    auto wait = prompts.OpenWait(QStringLiteral("Importing..."));
    // The cast to a reference throws on a wrong type, which gtest reports as a failure, so no null
    // check is needed for it.
    auto* dlg = dynamic_cast<QtWaitWindow&>(*wait).Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    testgui::ExpectEscapeCancelsInItsOwnBox(dlg, [&](const QString& text) { return wait->UpdateWaitText(text); });
}

} // namespace
