/*
 * Runs a CJournalApp inside the test process and checks its main window, settings, journals,
 * dialogs and help. Startup values a test needs are written before Start, so that the app finds
 * them; then journals are opened or commands triggered as from the menu, and the outcome is read
 * from the frame, the settings, log and prompts. The journals come from a fake factory that notes
 * openings and closings in log, while prompts keeps the messages. A command that shows a modal
 * dialog returns only when the dialog ends, so the code that answers it is queued first. The last
 * test also starts the built program as a second process.
 */
#include "AppTestSupport.h"

#include "app/CChildFrame.h"
#include "app/CHelpWnd.h"
#include "app/CMainFrame.h"
#include "app/COptionsDlg.h"
#include "app/PrintSetup.h"
#include "support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPrintDialog>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

namespace {

class JournalAppTest : public AppFixture
{
protected:
    // Asks app anew at each call instead of keeping a pointer, so it stays right in a test that
    // resets app and starts another. It needs a started app.
    CMainFrame* Frame() { return app->MainFrame(); }
    QList<QRect> Geometries()
    {
        // The rectangles are copies in the order of JournalWindows(), so a list taken earlier can
        // be compared with a later one to see whether a window moved.
        QList<QRect> g;
        for (CChildFrame* w : Frame()->JournalWindows())
            g << w->geometry();
        return g;
    }
};

TEST_F(JournalAppTest, WithoutStartupValuesMaximizesReopensNothingAndTilesVertically)
{
    const QString a = MakeJournal(QStringLiteral("a"));
    const QString b = MakeJournal(QStringLiteral("b"));
    // No startup value has been written, so everything below checks the defaults.
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    EXPECT_TRUE(Frame()->isMaximized());
    EXPECT_TRUE(Frame()->JournalWindows().empty());

    ASSERT_TRUE(app->OpenJournal(a));
    WaitForArrangement();
    // Child windows are placed in the coordinates of the MDI viewport, so its rect is what a
    // single tiled window has to match. The same value serves for the second journal too.
    const QRect area = Frame()->MdiArea()->viewport()->rect();
    EXPECT_EQ(Frame()->JournalWindows().front()->geometry(), area);

    ASSERT_TRUE(app->OpenJournal(b));
    WaitForArrangement();
    const QList<QRect> g = Geometries();
    ASSERT_EQ(g.size(), 2);
    // Side by side: two columns of the full height.
    EXPECT_EQ(g[0].height(), area.height());
    EXPECT_EQ(g[1].height(), area.height());
    EXPECT_EQ(g[0].left(), area.left());
    // QRect::right() is left + width - 1, so windows that touch without overlap differ by one
    // here: a window 400 wide at 0 has right() 399, and its neighbour starts at 400.
    EXPECT_EQ(g[1].left(), g[0].right() + 1);
    EXPECT_EQ(g[1].right(), area.right());
}

TEST_F(JournalAppTest, MaximizedTwoDoesNotMaximize)
{
    Settings()->setValue(QStringLiteral("Startup/Maximized"), 2);
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    // The window must still be shown: 2 turns off only the maximizing.
    EXPECT_FALSE(Frame()->isMaximized());
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(JournalAppTest, TilesHorizontallyAndNoneLeavesWindowsAlone)
{
    Settings()->setValue(QStringLiteral("Startup/FileOpenTiling"), 1);
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("a"))));
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("b"))));
    WaitForArrangement();
    const QRect area = Frame()->MdiArea()->viewport()->rect();
    QList<QRect> g = Geometries();
    EXPECT_EQ(g[0].width(), area.width());
    // Rows this time: the second window starts on the line right below the first, again with the
    // one that bottom() needs.
    EXPECT_EQ(g[1].top(), g[0].bottom() + 1);

    // "None" in Options: the next journal leaves the others where they were.
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<COptionsDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // The button's id is the number that is stored, so clicking button 3 makes the preference
        // 3.
        dialog->TilingGroup()->button(3)->click();
        dialog->accept();
    });
    // The choice counts as soon as the dialog is accepted; no restart lies between this command
    // and the check of the preference.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Options));
    EXPECT_EQ(app->ArrangementPreference(), 3);
    // A place and size that no tiling would give, so any rearrangement shows as a difference from
    // g, which is read again after the move.
    Frame()->JournalWindows()[0]->setGeometry(5, 5, 300, 200);
    g = Geometries();
    // Created after the earlier arrangements, so it records only what opening the third journal
    // sets off.
    QSignalSpy arranged(Frame(), &CMainFrame::windowsArranged);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("c"))));
    // An arrangement can still be queued when OpenJournal returns. Pending events run here first,
    // otherwise a late one would go unnoticed by the check that follows.
    QCoreApplication::processEvents();
    EXPECT_TRUE(arranged.isEmpty());
    // Only the first two are compared, as the new window has no earlier rectangle in g.
    EXPECT_EQ(Geometries().mid(0, 2), g);
}

TEST_F(JournalAppTest, CascadedWindowsAreTwoThirdsOfTheAreaAndClosingOneArrangesTheRest)
{
    Settings()->setValue(QStringLiteral("Startup/FileOpenTiling"), 2); // cascade
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    for (const char* name : {"a", "b", "c"})
        ASSERT_TRUE(app->OpenJournal(MakeJournal(QString::fromLatin1(name))));
    WaitForArrangement();
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::WindowCascade));
    const QRect area = Frame()->MdiArea()->viewport()->rect();
    QList<QRect> g = Geometries();
    ASSERT_EQ(g.size(), 3);
    for (const QRect& r : g) {
        // Multiplying before dividing matters with whole numbers: a width of 800 gives 1600 / 3 =
        // 533, while 2 / 3 taken first would be 0.
        EXPECT_EQ(r.width(), area.width() * 2 / 3);
        EXPECT_EQ(r.height(), area.height() * 2 / 3);
    }
    EXPECT_EQ(g[0].topLeft(), area.topLeft());
    // Only the direction of the offset is checked, right and down, not the size of the step.
    EXPECT_GT(g[1].left(), g[0].left());
    EXPECT_GT(g[1].top(), g[0].top());

    // Tiled vertically: after one closes, the two left share the area.
    Settings()->setValue(QStringLiteral("Startup/FileOpenTiling"), 0);
    // The first app goes before the next one starts with the new value. The count of 2 further
    // down also relies on this start reopening none of a, b and c: three are opened and one is
    // closed.
    app.reset();
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    for (const char* name : {"d", "e", "f"})
        ASSERT_TRUE(app->OpenJournal(MakeJournal(QString::fromLatin1(name))));
    WaitForArrangement();
    ASSERT_TRUE(Frame()->JournalWindows().back()->close());
    WaitForArrangement();
    g = Geometries();
    ASSERT_EQ(g.size(), 2);
    // Shows that the remaining two were tiled again. With an area 900 wide, three columns take 300
    // each; had nothing moved after the close, the sum would be 600.
    EXPECT_EQ(g[0].width() + g[1].width(), area.width());
}

TEST_F(JournalAppTest, ExitRecordsTheFirstNineBeforeAnyJournalCloses)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    QStringList paths;
    // Eleven journals, two more than the nine that are recorded, so the cut shows.
    for (int i = 1; i <= 11; ++i) {
        paths << MakeJournal(QStringLiteral("j%1").arg(i));
        ASSERT_TRUE(app->OpenJournal(paths.back()));
    }
    QStringList recordedAtFirstClose;
    // Reads the settings from inside a close, while the exit is still under way. Once a list has
    // been caught, later closes leave it alone.
    log->onClose = [&](const QString&) {
        if (recordedAtFirstClose.isEmpty())
            recordedAtFirstClose = ReadRecordedJournals(*Settings());
    };
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::AppExit));
    EXPECT_EQ(recordedAtFirstClose, paths.mid(0, 9));
    // Read again after the exit: closing the eleven journals must not have shortened or emptied
    // the recorded list.
    EXPECT_EQ(ReadRecordedJournals(*Settings()), paths.mid(0, 9));
    // All eleven close, in the order they were opened, including j10 and j11, which are not
    // recorded.
    EXPECT_EQ(log->closed, paths);
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(JournalAppTest, ReopensRecordedJournalsSkippingGapsAndFailures)
{
    const QString two = MakeJournal(QStringLiteral("two"));
    const QString four = MakeJournal(QStringLiteral("four"));
    {
        // Slot 1 is empty and passed over without a message, slot 3 names a missing file and
        // causes the one message expected below. Neither stops the slots after it, so two and four
        // open in slot order.
        auto s = Settings();
        s->setValue(QStringLiteral("Startup/File1"), QString());
        s->setValue(QStringLiteral("Startup/File2"), two);
        s->setValue(QStringLiteral("Startup/File3"), dir.filePath(QStringLiteral("gone.qlb")));
        s->setValue(QStringLiteral("Startup/File4"), four);
    }
    // The messages of the reopening can belong to the main window: it is announced before.
    QWidget* announced = nullptr;
    // Starts at -1 so that the 0 expected later proves the signal came; a count of 0 from the
    // outset would prove nothing.
    qsizetype openedBefore = -1;
    // The app is built by hand here because the connection to mainFrameCreated has to exist before
    // Start runs.
    app = std::make_unique<CJournalApp>(std::make_unique<FakeJournalFactory>(log, std::set<int>{}), prompts);
    QObject::connect(app.get(), &CJournalApp::mainFrameCreated, [&](QWidget* frame) {
        announced = frame;
        openedBefore = log->opened.size();
    });
    ASSERT_EQ(app->Start(Options()), CJournalApp::StartResult::Running);
    EXPECT_EQ(announced, Frame());
    EXPECT_EQ(openedBefore, 0);
    EXPECT_EQ(log->opened, (QStringList{two, four}));
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("File not found")});
    EXPECT_EQ(Frame()->JournalWindows().size(), 2u);
}

TEST_F(JournalAppTest, OpenLastJournalsZeroReopensNothing)
{
    Settings()->setValue(QStringLiteral("Startup/OpenLastJournals"), 0);
    // The recorded journal exists, so only the 0 above can be the reason that nothing opens.
    Settings()->setValue(QStringLiteral("Startup/File1"), MakeJournal(QStringLiteral("one")));
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    EXPECT_TRUE(log->opened.isEmpty());
}

TEST_F(JournalAppTest, CancelInOptionsWritesNothingOkWritesAll)
{
    Settings()->setValue(QStringLiteral("Startup/FileOpenTiling"), 7);
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    // sync() writes pending changes to the file, so the bytes read next are a true picture to
    // compare with after the cancel.
    Settings()->sync();
    const QByteArray before = testfiles::ReadAll(SettingsPath());
    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<COptionsDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // A stored value outside 0 to 3 selects no button.
        EXPECT_EQ(dialog->TilingGroup()->checkedId(), -1);
        EXPECT_TRUE(dialog->MaximizeBox()->isChecked());
        // Both boxes are changed before the dialog is rejected, so a write on cancel would alter
        // the file.
        dialog->MaximizeBox()->click();
        dialog->OpenLastBox()->click();
        dialog->reject();
    });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Options));
    EXPECT_EQ(testfiles::ReadAll(SettingsPath()), before);
    // The odd value survives a cancel as it is, although no button stood for it.
    EXPECT_EQ(app->ArrangementPreference(), 7);

    WhenModal([](QWidget* w) {
        auto* dialog = qobject_cast<COptionsDlg*>(w);
        ASSERT_NE(dialog, nullptr);
        // The dialog starts from the stored values again, so the box is checked and one click
        // turns it off. Had the cancelled click been kept, this one would turn it back on and the
        // 0 expected below would fail.
        dialog->MaximizeBox()->click();
        EXPECT_TRUE(dialog->SpellingBox()->isChecked()); // on by default
        dialog->SpellingBox()->click();
        dialog->accept();
    });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Options));
    const StartupSettings written = ReadStartupSettings(*Settings());
    EXPECT_EQ(Settings()->value(QStringLiteral("Spelling/CheckAsYouType")), QVariant(0));
    EXPECT_EQ(written.maximized, 0);
    EXPECT_EQ(written.openLastJournals, 1);
    // With no button checked the group's checkedId() is -1, and accepting stores that: the 7 from
    // the start of the test becomes -1 even though the tiling was not touched.
    EXPECT_EQ(written.fileOpenTiling, -1);
    EXPECT_EQ(app->ArrangementPreference(), -1);
}

TEST_F(JournalAppTest, OpeningAnOpenJournalActivatesItsWindow)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    const QString a = MakeJournal(QStringLiteral("a"));
    ASSERT_TRUE(app->OpenJournal(a));
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("b"))));
    // Another spelling of the same file: no extension, a detour through the folder.
    ASSERT_TRUE(app->OpenJournal(dir.filePath(QStringLiteral("run/../a"))));
    EXPECT_EQ(Frame()->JournalWindows().size(), 2u);
    // b was opened last and was on top, so a being active shows that the call switched windows
    // instead of doing nothing.
    EXPECT_EQ(Frame()->ActiveJournalWindow()->HeaderPath(), a);
    EXPECT_EQ(log->opened.size(), 2);
    // A header whose extension has another letter case is found under any of them, and opened once.
    ASSERT_TRUE(QFile::rename(MakeJournal(QStringLiteral("c")), dir.filePath(QStringLiteral("c.Qlb"))));
    // Four spellings of one file on disk. Together they add one window and one opening to those of
    // a and b, hence the 3 in both checks.
    for (const char* name : {"c.Qlb", "c.qlb", "c.QLB", "c"})
        ASSERT_TRUE(app->OpenJournal(dir.filePath(QString::fromLatin1(name)))) << name;
    EXPECT_EQ(Frame()->JournalWindows().size(), 3u);
    EXPECT_EQ(log->opened.size(), 3);
}

TEST_F(JournalAppTest, DroppedFilesOpenAndRecentFilesReopen)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    const QString a = MakeJournal(QStringLiteral("a"));
    // A web address is refused even though its name ends in .qlb. The list of openings checked
    // below holds only the local file.
    EXPECT_FALSE(Frame()->DropUrls({QUrl(QStringLiteral("https://example.org/a.qlb"))}));
    EXPECT_TRUE(Frame()->DropUrls({QUrl::fromLocalFile(a)}));
    ASSERT_EQ(log->opened, QStringList{a});
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{a});

    ASSERT_TRUE(Frame()->TriggerCommand(cmd::CloseAll));
    EXPECT_TRUE(Frame()->JournalWindows().empty());
    EXPECT_FALSE(Frame()->ShowsJournalMenu());
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RecentFile1));
    EXPECT_EQ(log->opened, (QStringList{a, a}));
    // The ids of the recent files follow one another, so + 1 is the second entry. It stays
    // disabled because a, opened twice, takes one place in the list.
    EXPECT_FALSE(Frame()->IsCommandEnabled(cmd::RecentFile1 + 1));

    // A recent journal that is gone reports it and leaves the list.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::CloseAll));
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RecentFile1));
    EXPECT_TRUE(app->RecentFiles().Paths().isEmpty());
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("File not found")});
}

TEST_F(JournalAppTest, CommandLineOpensOnlyWhatOpenNames)
{
    const StartOptions o = CJournalApp::ParseCommandLine(
        {"quillora", "bare.qlb", "--open", "one.qlb", "two.qlb", "--quit-after-start", "three.qlb"});
    // --open takes the names up to the next option. bare.qlb stands before it and three.qlb after
    // --quit-after-start, so both are ignored.
    EXPECT_EQ(o.openFiles, (QStringList{"one.qlb", "two.qlb"}));
    EXPECT_TRUE(o.quitAfterStart);
    EXPECT_TRUE(o.splash);
    EXPECT_TRUE(CJournalApp::ParseCommandLine({"quillora", "bare.qlb"}).openFiles.isEmpty());
    EXPECT_FALSE(CJournalApp::ParseCommandLine({"quillora", "--no-splash"}).splash);
}

TEST_F(JournalAppTest, HelpOpensTheTopicOfTheActiveWindow)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    QList<QUrl> opened;
    // Collects the URLs instead of showing them, so the topic can be read from the fragment.
    app->SetHelpOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ASSERT_TRUE(QFileInfo::exists(app->HelpFilePath())) << app->HelpFilePath().toStdString();
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Help));
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("a"))));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Help));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::HelpTopics));
    ASSERT_EQ(opened.size(), 3);
    // The three commands in order: Help with no journal open, Help with a journal window active,
    // and Help Topics, which names no topic even though that journal is still active.
    EXPECT_EQ(opened[0].fragment(), QStringLiteral("main-window"));
    EXPECT_EQ(opened[1].fragment(), QStringLiteral("journal-window"));
    EXPECT_TRUE(opened[2].fragment().isEmpty());
    EXPECT_EQ(opened[2].toLocalFile(), app->HelpFilePath());
    // Every topic the program asks for is an anchor of the help file.
    const QByteArray page = testfiles::ReadAll(app->HelpFilePath());
    for (const char* topic : {"main-window", "journal-window", "toolbars", "status-bar", "options", "tips", "keys",
                              "file", "edit", "view", "go", "insert", "format", "tools", "window", "help"})
        EXPECT_TRUE(page.contains(QByteArray("id=\"") + topic + "\"")) << topic;
}

TEST_F(JournalAppTest, PrintSetupChoosesAPrinterOrSaysThereIsNone)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    // The list of printers is supplied by the test, so the result does not depend on the machine
    // it runs on.
    app->SetPrinterNames([] { return QStringList(); });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::FilePrintSetup));
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QString::fromLatin1(kNeedPrinter)});
    EXPECT_FALSE(QApplication::activeModalWidget());

    // With a printer: the print dialog, with nothing of a single print job.
    app->SetPrinterNames([] { return QStringList{QStringLiteral("Office")}; });
    QPrintDialog* shown = nullptr;
    QAbstractPrintDialog::PrintDialogOptions options;
    bool copiesShown = false;
    // Queued before the command, this fires in the event loop of the dialog itself. It has to
    // reject the dialog, or the command would not return.
    QTimer::singleShot(0, [&] {
        shown = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (shown) {
            // The options are copied while the dialog is open; after the command only the
            // pointer's value is compared, never what it points to.
            options = shown->options();
            // The spin box is looked up by its object name inside Qt's dialog. Without one,
            // copiesShown stays false, which counts as not shown.
            if (auto* copies = shown->findChild<QSpinBox*>(QStringLiteral("copies"))) {
                copiesShown = !copies->parentWidget()->isHidden() && copies->isEnabled();
            }
            shown->reject();
        }
    });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::FilePrintSetup));
    ASSERT_NE(shown, nullptr);
    for (auto o :
         {QAbstractPrintDialog::PrintToFile, QAbstractPrintDialog::PrintSelection, QAbstractPrintDialog::PrintPageRange,
          QAbstractPrintDialog::PrintCurrentPage, QAbstractPrintDialog::PrintCollateCopies})
        EXPECT_FALSE(options.testFlag(o)) << o;
    EXPECT_FALSE(copiesShown);
    // Still the one message from the run without printers; the second command added none.
    EXPECT_EQ(prompts.MessageTexts().size(), 1);
    // The printer is the one every print uses, kept between commands.
    EXPECT_EQ(app->Printer(), app->Printer());
}

TEST_F(JournalAppTest, HelpOpensInAWindowOfItsOwnAtTheTopic)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    ASSERT_TRUE(app->OpenJournal(MakeJournal(QStringLiteral("a"))));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Help));
    auto* help = Frame()->findChild<CHelpWnd*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    // toLocalFile() leaves out the fragment, so this checks the file and not the topic.
    EXPECT_EQ(help->Browser()->source().toLocalFile(), app->HelpFilePath());
    EXPECT_FALSE(help->Browser()->document()->isEmpty());
    // The same window goes to the next topic.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::HelpTopics));
    // findChildren would list a second help window here if the command had made one instead of
    // using the first.
    EXPECT_EQ(Frame()->findChildren<CHelpWnd*>().size(), 1);
}

// Help asked from a modal dialog (Page Setup's Help button) opens above that dialog, where it takes the keyboard:
// Ctrl+F finds text, Escape closes the find line and then the window.
TEST_F(JournalAppTest, HelpFromAModalDialogOpensAboveItAndEscapeClosesIt)
{
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    QDialog asking(Frame());
    // A QPointer turns null when its object is deleted, so the check after the last Escape holds
    // whether closing hides the window or destroys it.
    QPointer<CHelpWnd> help;
    bool ownedByTheDialog = false;
    QTimer::singleShot(0, &asking, [&] {
        app->ShowHelp(QStringLiteral("page-setup"));
        help = asking.findChild<CHelpWnd*>();
        ASSERT_NE(help, nullptr);
        // isWindow() matters beside the parent: the help must be a window of its own that belongs
        // to the dialog, not a widget inside it.
        ownedByTheDialog = help->parentWidget() == &asking && help->isVisible() && help->isWindow();
        EXPECT_TRUE(help->BackButton() && help->ForwardButton() && help->ContentsButton());
        QTest::keyClick(help->Browser(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(help->FindLine()->isVisible());
        // The first Escape goes to the find line and must close only that; the next, sent to the
        // browser, closes the window.
        QTest::keyClick(help->FindLine(), Qt::Key_Escape);
        EXPECT_FALSE(help->FindLine()->isVisible());
        EXPECT_TRUE(help->isVisible());
        QTest::keyClick(help->Browser(), Qt::Key_Escape);
        EXPECT_TRUE(!help || !help->isVisible());
        // Ends the exec() below, which would otherwise keep running.
        asking.reject();
    });
    asking.exec();
    // False until the queued code has run, so this also fails if that code never got to the check.
    EXPECT_TRUE(ownedByTheDialog);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(JournalAppTest, SecondStartRaisesTheFirstCopyAndOpensItsFiles)
{
    const QString program = QStringLiteral(QUILLORA_BINARY_DIR "/src/app/quillora");
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "quillora is not built";
    ASSERT_EQ(Start(Options()), CJournalApp::StartResult::Running);
    const QString a = MakeJournal(QStringLiteral("handed"));
    // Minimized on purpose, so that being raised by the second start is visible in the check
    // further down.
    Frame()->showMinimized();
    QSignalSpy activated(app.get(), &CJournalApp::activated);

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The second process has to look in the same runtime directory as this copy to find it, and so
    // does not meet a copy the user has running.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(env);
    // The relative name handed.qlb has a meaning only in this folder. The running copy must end up
    // with the full path in a, so the name is resolved against the folder of the second process.
    second.setWorkingDirectory(dir.path());
    second.start(program, {QStringLiteral("--open"), QStringLiteral("handed.qlb")});
    // Waits with the event loop running, which this copy needs in order to take the request and
    // answer the second process.
    ASSERT_TRUE(activated.wait(10000));
    QSignalSpy finished(&second, &QProcess::finished);
    // The process may have ended during the wait above, before the spy existed, and then finished
    // would not come again. The state is therefore checked first.
    ASSERT_TRUE(second.state() == QProcess::NotRunning || finished.wait(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());

    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_EQ(log->opened, QStringList{a});

    // --help and --version answer on their own while this copy runs.
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
        QProcess ask;
        ask.setProcessEnvironment(env);
        ask.start(program, {option});
        // waitForFinished() blocks without running this copy's event loop, so the program can get
        // no answer from here and has to reply by itself.
        ASSERT_TRUE(ask.waitForFinished(10000));
        EXPECT_EQ(ask.exitCode(), 0);
        EXPECT_TRUE(ask.readAllStandardOutput().startsWith(option == QLatin1String("--help") ? "Usage: quillora"
                                                                                             : "Quillora "));
    }
    // Unchanged: the two extra starts handed nothing over.
    EXPECT_EQ(log->opened, QStringList{a});
}

} // namespace
