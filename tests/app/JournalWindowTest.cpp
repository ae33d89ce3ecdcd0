// The program with its real journal windows: journals in a temporary folder, prompts and dialogs scripted.
#include "app/CChildFrame.h"
#include "app/CJournalApp.h"
#include "app/CJournalDocWindowFactory.h"
#include "app/CMainFrame.h"
#include "app/SessionEndSignals.h"
#include "base/CCaptionButton.h"
#include "base/CommandIds.h"
#include "dates/DateText.h"
#include "doc/CDocDialogs.h"
#include "editor/CJournalView.h"
#include "editor/TriStateAction.h"
#include "print/QtPrintDialogs.h"
#include "review/CJournalOverviewDlg.h"
#include "review/COnThisDayDlg.h"
#include "review/CYearView.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "spell/SpellChecker.h"
#include "spell/SpellDictionaries.h"
#include "store/EntriesTable.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "topics/CBookmarksDlg.h"
#include "topics/CMarkTopicsDlg.h"
#include "topics/CTopicListBox.h"
#include "topics/CTopicListDlg.h"
#include "transfer/BackupMenuActions.h"
#include "transfer/CExportDlg.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <csignal>

#include <deque>
#include <functional>

namespace {

// Answers the journal name dialog from a queue, so the New command runs without a person. Each
// call uses up one answer, in the order they were pushed.
class ScriptedDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        // An empty queue gives the same nullopt as a planned one, so a dialog no test planned for
        // is simply left unanswered. It also keeps front() from being called on an empty deque,
        // which is undefined.
        if (answers.empty())
            return std::nullopt;
        // Copied out before pop_front, which destroys the element.
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowJournalInfo(const JournalInfo&) override {}

    // NewJournal pushes one answer for each New command.
    std::deque<std::optional<JournalNameValues>> answers;
};

// The backup's dialog answering a normal backup, and counting its calls.
class ScriptedBackupChoice : public CBackupDialogs
{
public:
    std::optional<BackupChoice> ChooseBackup(const std::optional<BackupChoice>&) override
    {
        ++calls;
        return BackupChoice{};
    }
    int calls = 0;
};

// The fixture does not start the program by itself: a test calls Start when its files and settings
// are ready. A test may call Start again to play the next run, because the folder, the settings
// file and the scripted prompts outlive the app.
class JournalWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("run")));
        // Start passes this folder as the runtime folder. Its access is narrowed to the owner
        // here, whatever the umask of the test run is.
        QFile::setPermissions(dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Several tests close the last journal or the program's window and go on, so Qt must not
        // quit on that. The setting belongs to the whole process.
        QApplication::setQuitOnLastWindowClosed(false);
        // The temporary QSettings writes its value when it is destroyed at the end of this
        // statement, so the file is there before any Start.
        QSettings(SettingsPath(), QSettings::IniFormat).setValue(QStringLiteral("Startup/Maximized"), 0);
    }
    // The app holds on to the prompts and dialogs of the fixture, so it goes first, while they and
    // the folder still exist.
    void TearDown() override { app.reset(); }

    QString SettingsPath() const { return dir.filePath(QStringLiteral("Quillora.conf")); }
    QString Path(const QString& name) const { return dir.filePath(name); }

    // Builds the factory with the scripted dialogs, hands it to a new app and starts that on the
    // test's own settings file. The ASSERT returns only from this helper, not from the test that
    // called it.
    void Start()
    {
        // The previous run must be gone before the next one is made, as both use the same settings
        // file and runtime folder.
        app.reset();
        auto factory = std::make_unique<CJournalDocWindowFactory>(prompts, dialogs);
        factory->SetPrinting(&printDialogs, PrintTopics{}); // as the program has them
        factory->SetBackupDialogs(&backupDialogs);
        // The flag is read each time the function is called, not copied here.
        factory->SetSpellingAsYouType([this] { return spellingAsYouType; });
        app = std::make_unique<CJournalApp>(std::move(factory), prompts);
        StartOptions o;
        o.settingsPath = SettingsPath();
        o.runtimeDir = dir.filePath(QStringLiteral("run"));
        o.splash = false;
        ASSERT_EQ(app->Start(o), CJournalApp::StartResult::Running);
    }
    // Needs a successful Start before it; app is null until then.
    CMainFrame* Frame() const { return app->MainFrame(); }

    // The New command with the name, password and file name answered.
    CChildFrame* NewJournal(const QString& name, const QString& file, const QString& password = {})
    {
        // Both answers are queued before the command, because the dialog and the file prompt are
        // answered while TriggerCommand is still running.
        dialogs.answers.push_back(JournalNameValues{name, password});
        prompts.PlanFileName(Path(file));
        const std::size_t before = Frame()->JournalWindows().size();
        EXPECT_TRUE(Frame()->TriggerCommand(cmd::FileNew));
        // Unless exactly one window was added there is no new window to hand back, and back()
        // would give an older one or fail on an empty list. Callers check for nullptr.
        if (Frame()->JournalWindows().size() != before + 1)
            return nullptr;
        return Frame()->JournalWindows().back();
    }
    static CJournalView* View(CChildFrame* window) { return JournalViewOf(window->Content()); }

    // Plain text of a day straight from the table of the journal at base.
    static std::optional<QString> Stored(const QString& base, const JournalDate& day)
    {
        // Takes the path without an extension, such as "travel" for travel.qlb, and opens the
        // table read-only, so that looking at the result cannot change it.
        auto table = EntriesTable::Open(base, xbase::Access::ReadOnly);
        if (!table.ok())
            return std::nullopt;
        auto memo = (*table)->ReadEntry(FormatDateKey(day));
        // A day with no entry gives nullopt, as does a table or an entry that cannot be read. An
        // entry that is there gives its text, even when that text is empty.
        if (!memo.ok() || !memo->has_value())
            return std::nullopt;
        // The stored entry is RTF, so it goes through a document to become plain text that a test
        // can compare.
        QTextDocument text;
        (void)ReadRtf(text, **memo);
        return EntryPlainText(text);
    }

    // Members are destroyed in reverse order: the folder is declared first and so removed last,
    // after everything that may have files in it.
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // Built from prompts, which therefore has to be declared above it.
    QtPrintDialogs printDialogs{prompts, nullptr};
    ScriptedBackupChoice backupDialogs;
    bool spellingAsYouType = false;
    ScriptedDocDialogs dialogs;
    // Declared last so that it is destroyed before the dialogs and prompts it refers to, even if
    // TearDown did not run.
    std::unique_ptr<CJournalApp> app;
};

TEST_F(JournalWindowTest, NewShowsTodaysEmptyEntryUnderTheJournalsName)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    // The C locale keeps the day and month names English on any machine, in the form "Wednesday
    // March 4, 1998".
    const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dddd MMMM d, yyyy"));
    EXPECT_EQ(window->windowTitle(), "Travel Log (" + today + ")");
    // The file name was answered as travel.qlb, but the window and the recent list show it as
    // travel.QLB. Comparisons of paths in the other tests count on this spelling.
    EXPECT_EQ(window->HeaderPath(), Path("travel.QLB"));
    ASSERT_NE(View(window), nullptr);
    EXPECT_TRUE(View(window)->toPlainText().isEmpty());
    EXPECT_EQ(app->RecentFiles().Paths(), QStringList{Path("travel.QLB")});
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(JournalWindowTest, TypedTextIsSavedOnNextDayAndOnCloseWithoutAQuestion)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    // Taken before the move to the next day, since the text typed now belongs to this date.
    const JournalDate today = JournalDate::Today();
    QTest::keyClicks(View(window), QStringLiteral("Rain all day"));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::NextDay));
    EXPECT_EQ(Stored(Path("travel"), today), QStringLiteral("Rain all day"));
    // The same window and view now show the next day, which has no entry yet.
    EXPECT_TRUE(View(window)->toPlainText().isEmpty());

    QTest::keyClicks(View(window), QStringLiteral("Sun at last"));
    // From here on the test asks the frame and the table, not the window pointer, which may no
    // longer be valid after the close.
    window->close();
    EXPECT_TRUE(Frame()->JournalWindows().empty());
    // The second text was typed after NextDay, so it is stored under tomorrow's date, not today's.
    EXPECT_EQ(Stored(Path("travel"), today.AddDays(1)), QStringLiteral("Sun at last"));
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(JournalWindowTest, ASignalThatEndsTheSessionSavesEveryOpenEntryAndQuitsAskingNothing)
{
    for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signalNumber);
        Start();
        SessionEndSignals ending;
        ASSERT_TRUE(ending.IsWatching());
        // With the app as the context object, the connection ends when the app is destroyed, so
        // the lambda cannot reach an app that is gone.
        QObject::connect(&ending, &SessionEndSignals::received, app.get(), [this] { app->EndSession(); });
        // The number goes into the file names, so that each round makes journals of its own in the
        // shared folder: SIGTERM, which is 15, gives diary15a.qlb and diary15b.qlb.
        const QString name = QStringLiteral("diary%1").arg(signalNumber);
        CChildFrame* first = NewJournal(QStringLiteral("One"), name + QStringLiteral("a.qlb"));
        CChildFrame* second = NewJournal(QStringLiteral("Two"), name + QStringLiteral("b.qlb"));
        ASSERT_TRUE(first && second);
        QTest::keyClicks(View(first), QStringLiteral("typed in the first"));
        QTest::keyClicks(View(second), QStringLiteral("typed in the second"));
        CJournalDoc* doc = View(second)->Document();
        // Gives the second journal a results file on disk, to show that ending the session by a
        // signal still removes such files.
        ASSERT_TRUE(doc->ChooseResultTableName());
        const QString results = doc->ResultTableName();
        ASSERT_TRUE(testfiles::WriteAll(results, "results of a search"));

        // The signal is raised from inside the event loop, by a timer that fires once exec runs.
        // Raised before exec, it would come when there is no loop to quit.
        QTimer::singleShot(0, [signalNumber] { ::raise(signalNumber); });
        QTimer::singleShot(10000, [] { QCoreApplication::exit(1); }); // the watchdog of this test
        // 0 means that the session's end left the loop; the watchdog leaves it with 1, so a signal
        // without effect fails here instead of hanging.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        const JournalDate today = JournalDate::Today();
        EXPECT_EQ(Stored(Path(name + "a"), today), QStringLiteral("typed in the first"));
        EXPECT_EQ(Stored(Path(name + "b"), today), QStringLiteral("typed in the second"));
        // The results file is looked for only after the app and its documents are destroyed.
        app.reset();
        EXPECT_FALSE(QFile::exists(results));
        EXPECT_TRUE(prompts.Messages().empty()) << prompts.MessageTexts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(JournalWindowTest, ReopensWithThePasswordAndOnlyOnce)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Private"), QStringLiteral("private.qlb"), QStringLiteral("tulip"));
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(View(window), QStringLiteral("Kept to myself"));
    window->close();

    prompts.PlanPassword(QStringLiteral("tulip"));
    ASSERT_TRUE(app->OpenJournal(Path("private.qlb")));
    // The New command took its password through the name dialog, not through this prompt, so the
    // count starts at zero and the first opening makes it one.
    EXPECT_EQ(prompts.PasswordCaptions().size(), 1u);
    ASSERT_EQ(Frame()->JournalWindows().size(), 1u);
    EXPECT_EQ(View(Frame()->JournalWindows()[0])->toPlainText(), QStringLiteral("Kept to myself"));

    // Any spelling of the same journal activates its window; no second password is asked.
    ASSERT_TRUE(app->OpenJournal(Path("./private.QLB")));
    EXPECT_EQ(Frame()->JournalWindows().size(), 1u);
    EXPECT_EQ(prompts.PasswordCaptions().size(), 1u);
}

TEST_F(JournalWindowTest, LookingBackFromTheViewMenuAndOnThisDayAtStart)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Years"), QStringLiteral("years.qlb"));
    ASSERT_NE(window, nullptr);
    // Four years back is the same month and day, 29 February included.
    const JournalDate today = JournalDate::Today();
    // QDate::addYears falls back to 28 February where the year has no 29th. From 29 February 2024,
    // one year back would give 28 February 2023, while four give 29 February 2020.
    const JournalDate earlier = JournalDate::FromQDate(today.ToQDate().addYears(-4));
    QTest::keyClicks(View(window), QStringLiteral("Back then"));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::PreviousDay));
    // This text is not saved yet when the overview opens, which is the case the overview has to
    // count.
    QTest::keyClicks(View(window), QStringLiteral("Yesterday's words"));

    // The overview counts the entry in view; Enter on the year view opens the day.
    testgui::WhenModal<CJournalOverviewDlg>([](CJournalOverviewDlg& dialog) {
        // The view starts on yesterday, the day shown in the window, so one step down reaches
        // today.
        QTest::keyClick(dialog.YearView(), Qt::Key_Down);
        QTest::keyClick(dialog.YearView(), Qt::Key_Return);
    });
    // The dialog opens and closes inside this call, so the handler above has to be in place before
    // it.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::JournalOverview));
    EXPECT_EQ(View(window)->toPlainText(), QStringLiteral("Back then"));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());

    // An entry four years back, written while the journal is open (no table is open between commands).
    {
        // The block ends the table's life before the window is closed and works with the same
        // files.
        auto table = EntriesTable::Open(Path("years"));
        ASSERT_TRUE(table.ok());
        ASSERT_TRUE(
            (*table)->WriteEntry(FormatDateKey(earlier), QByteArray("{\\rtf1\\ansi Four years ago\\par}")).ok());
        // Closed explicitly so that a failure to finish writing is seen here, not as a missing row
        // in the dialog later.
        ASSERT_TRUE((*table)->Close().ok());
    }

    window->close();
    QSettings settings(SettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Review/OnThisDayAtStart"), 1);
    // Start reopens the journals listed under Startup, and only with one open is there a journal
    // whose past entries can be shown.
    settings.setValue(QStringLiteral("Startup/File1"), Path("years.QLB"));
    // The settings object lives on past the Start below, so its values are written out here and
    // not left to its destructor.
    settings.sync();
    int shown = 0;
    testgui::WhenModal<COnThisDayDlg>([&](COnThisDayDlg& dialog) {
        ++shown;
        // One row only: the entries of today and yesterday are in the journal too, but neither is
        // this day in an earlier year.
        ASSERT_EQ(dialog.List()->topLevelItemCount(), 1);
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(0), QString::number(earlier.Year()));
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), QStringLiteral("Four years ago"));
        // Return opens the day of the row, which the last check of this test sees as that day's
        // text in the view.
        QTest::keyClick(dialog.List(), Qt::Key_Return);
    });
    Start(); // the journal is opened again, on today
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(Frame()->JournalWindows().size(), 1u);
    EXPECT_EQ(View(Frame()->JournalWindows()[0])->toPlainText(), QStringLiteral("Four years ago"));
}

TEST_F(JournalWindowTest, OnlyAJournalThatIsGoneLeavesTheRecentList)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Private"), QStringLiteral("private.qlb"), QStringLiteral("tulip"));
    ASSERT_NE(window, nullptr);
    window->close();
    const QStringList recent = app->RecentFiles().Paths();
    ASSERT_EQ(recent.size(), 1);
    // Three wrong passwords, then a cancelled prompt: the journal stays in the list.
    for (const char* typed : {"one", "two", "three"})
        prompts.PlanPassword(QString::fromLatin1(typed));
    // One command takes all three wrong passwords and then gives up without opening a window.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RecentFile1));
    EXPECT_TRUE(Frame()->JournalWindows().empty());
    prompts.PlanPassword(std::nullopt);
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RecentFile1));
    EXPECT_EQ(app->RecentFiles().Paths(), recent);
    // Three prompts from the first command and one from the cancelled second.
    EXPECT_EQ(prompts.PasswordCaptions().size(), 4u);
    // Gone from the disk, it leaves.
    ASSERT_TRUE(QFile::remove(recent[0]));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RecentFile1));
    EXPECT_TRUE(app->RecentFiles().Paths().isEmpty());
}

TEST_F(JournalWindowTest, MissingJournalOpensNoWindow)
{
    Start();
    EXPECT_FALSE(app->OpenJournal(Path("nowhere.qlb")));
    EXPECT_TRUE(Frame()->JournalWindows().empty());
    // The message repeats the path as it was given, with the small letters that a journal's own
    // window would not show.
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"File not found\n" + Path("nowhere.qlb")});
}

TEST_F(JournalWindowTest, BoldFromTheToolbarAndItsMixedState)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    CJournalView* view = View(window);
    QAction* bold = nullptr;
    // The toolbar's actions carry their command number as data; a separator has none and reads as
    // 0.
    for (QAction* a : Frame()->MainToolBar()->actions())
        if (a->data().toInt() == cmd::Bold)
            bold = a;
    ASSERT_NE(bold, nullptr);

    QTest::keyClicks(view, QStringLiteral("plain "));
    // Nothing is selected, so this changes only the format of what is typed next: "plain " stays
    // normal and "strong" becomes bold.
    bold->trigger();
    QTest::keyClicks(view, QStringLiteral("strong"));
    EXPECT_TRUE(view->textCursor().charFormat().fontWeight() >= QFont::Bold);
    EXPECT_EQ(ShownTriState(*bold), TriState::On);

    // The selection now covers six normal and six bold characters, which neither On nor Off
    // describes.
    view->selectAll();
    EXPECT_EQ(ShownTriState(*bold), TriState::Mixed);
    QTextCursor start(view->document());
    // A cursor reports the format of the character before it, so at position 1 it reads the normal
    // "p".
    start.movePosition(QTextCursor::NextCharacter);
    view->setTextCursor(start);
    EXPECT_EQ(ShownTriState(*bold), TriState::Off);
    // A QAction has only checked and unchecked, so this makes sure that the plain flag agrees with
    // the third state kept beside it.
    EXPECT_FALSE(bold->isChecked());
}

TEST_F(JournalWindowTest, DeleteJournalClosesItsWindowWithoutSaving)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Scrap"), QStringLiteral("scrap.qlb"));
    ASSERT_NE(window, nullptr);
    QTest::keyClicks(View(window), QStringLiteral("gone soon"));
    // The command asks one question before it deletes; the typed text gets no question of its own.
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::DeleteJournal));
    EXPECT_TRUE(Frame()->JournalWindows().empty());
    EXPECT_TRUE(app->RecentFiles().Paths().isEmpty());
    // A journal is several files with one base name, and all of them have to go, including what
    // closing the window might have written again.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("scrap.*")}, QDir::Files).isEmpty());
    // Deletions put off with deleteLater wait for an event loop, which this test does not run.
    // Sending them now runs those destructors inside the test that caused them.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(JournalWindowTest, OpenJournalsAreRecordedAtExitAndReopenedAtTheNextStart)
{
    Start();
    ASSERT_NE(NewJournal(QStringLiteral("One"), QStringLiteral("one.qlb")), nullptr);
    ASSERT_NE(NewJournal(QStringLiteral("Two"), QStringLiteral("two.qlb")), nullptr);
    // The windows are listed in the order they were opened, so index 1 is "Two". The text is left
    // unsaved for the exit to store.
    QTest::keyClicks(View(Frame()->JournalWindows()[1]), QStringLiteral("second"));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::AppExit));
    {
        // A new QSettings in a block of its own, so it is gone before the next Start.
        QSettings s(SettingsPath(), QSettings::IniFormat);
        EXPECT_EQ(s.value("Startup/File1").toString(), Path("one.QLB"));
        EXPECT_EQ(s.value("Startup/File2").toString(), Path("two.QLB"));
        EXPECT_FALSE(s.contains("Startup/File3"));
    }

    Start();
    ASSERT_EQ(Frame()->JournalWindows().size(), 2u);
    EXPECT_EQ(Frame()->JournalWindows()[0]->HeaderPath(), Path("one.QLB"));
    EXPECT_EQ(View(Frame()->JournalWindows()[1])->toPlainText(), QStringLiteral("second"));
    // The prompts belong to the fixture and have recorded both runs, so this covers the exit as
    // well as the restart.
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

} // namespace

namespace {

TEST_F(JournalWindowTest, ContextMenuAndTipsFollowTheCommandsThisBuildHas)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    // Brings the enabled states up to date first, as the menu is compared with them action by
    // action.
    Frame()->UpdateCommandStates();
    // The menu is made without a parent, so the test owns it and has to delete it.
    std::unique_ptr<QMenu> menu(View(window)->CreateContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            EXPECT_EQ(action->isEnabled(), Frame()->IsCommandEnabled(action->data().toInt()))
                << action->text().toStdString();
        }
    }
    // A tip that names a command tells of one the user can use.
    const struct
    {
        const char* words;
        int id;
    } named[] = {{"Ctrl+L", cmd::Locate},
                 {"Ctrl+R", cmd::RepeatLocate},
                 {"Ctrl+T", cmd::TopicList},
                 {"Ctrl+M", cmd::Bookmarks},
                 {"Thought of the Day", cmd::ThoughtOfTheDay},
                 {"Back up", cmd::BackUpJournal},
                 {"Restore backup", cmd::RestoreBackup},
                 {"Import a batch", cmd::ImportBatch},
                 {"Export multiple", cmd::ExportMultiple},
                 {"print", cmd::FilePrint},
                 {"spell", cmd::SpellCheck}};
    const QString tips = QString::fromUtf8(testfiles::ReadAll(app->TipsFilePath()));
    // With an empty file no words would be found, and the loop below would pass without checking
    // anything.
    ASSERT_FALSE(tips.isEmpty());
    for (const auto& n : named) {
        // Words that no tip mentions ask nothing of their command. The case is ignored, so "print"
        // also finds "Print".
        if (tips.contains(QLatin1String(n.words), Qt::CaseInsensitive)) {
            EXPECT_TRUE(Frame()->IsCommandEnabled(n.id)) << n.words;
        }
    }
}

TEST_F(JournalWindowTest, TopicListPutsTheHeadingAboveTheCaretsParagraph)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    // Each command has to be enabled in the frame and also be on the window's own toolbar, enabled
    // there too.
    for (int id : {cmd::TopicList, cmd::Bookmarks}) {
        EXPECT_TRUE(Frame()->IsCommandEnabled(id));
        bool onToolbar = false;
        for (QAction* a : window->NavigationToolBar()->actions())
            onToolbar = onToolbar || (a->data().toInt() == id && a->isEnabled());
        EXPECT_TRUE(onToolbar) << id;
    }
    QFile topics(Path("travel.TPC"));
    ASSERT_TRUE(topics.open(QIODevice::WriteOnly));
    // One topic to a line, with a form feed between a topic and its subtopic. The file is written
    // while the journal is open, and the dialog opened later still shows it.
    topics.write("Sights\r\nSights\fMuseums\r\n");
    topics.close();

    CJournalView* view = View(window);
    QTest::keyClicks(view, QStringLiteral("Saw the old town"));
    testgui::WhenModal<CTopicListDlg>([](CTopicListDlg& dialog) {
        // Rows count from 0, so this is the second line of the file, shown in the entry as
        // [Sights:Museums].
        dialog.List()->setCurrentRow(1);
        dialog.SelectButton()->click();
    });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::TopicList));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("[Sights:Museums]\nSaw the old town"));
    // The heading has 16 characters and a paragraph end, so the caret stands at 17, the start of
    // the typed paragraph, although typing had left it at the end.
    EXPECT_EQ(view->textCursor().position(), view->document()->findBlockByNumber(1).position());

    // Go To in the Bookmarks takes the journal to the bookmarked day.
    QFile marks(Path("travel.BMK"));
    ASSERT_TRUE(marks.open(QIODevice::WriteOnly));
    // A bookmark is its name, a form feed and the day as year, month and day: 19980304 is March 4,
    // 1998.
    marks.write("Old town\f19980304\r\n");
    marks.close();
    testgui::WhenModal<CBookmarksDlg>([](CBookmarksDlg& dialog) { dialog.GoToButton()->click(); });
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::Bookmarks));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Travel Log (Wednesday March 4, 1998)"));

    // The entry's context menu opens the same dialog; Close changes nothing.
    bool shown = false;
    testgui::WhenModal<CTopicListDlg>([&shown](CTopicListDlg& dialog) {
        shown = true;
        dialog.CloseButton()->click();
    });
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
    for (QAction* a : menu->actions())
        if (a->data().toInt() == cmd::TopicList && a->isEnabled())
            a->trigger();
    EXPECT_TRUE(shown);
    // The view is on the bookmarked day of 1998, which has no entry, so any heading put in by the
    // dialog would show here.
    EXPECT_TRUE(view->toPlainText().isEmpty());
}

} // namespace

namespace {

// An entry shown read-only (it could not be read, or the journal's repair was declined) takes no text from any
// command, as it takes none from typing.
TEST_F(JournalWindowTest, EditingCommandsChangeNothingOnAReadOnlyEntry)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    QFile topics(Path("travel.TPC"));
    ASSERT_TRUE(topics.open(QIODevice::WriteOnly));
    topics.write("Sights\r\n");
    topics.close();
    CJournalView* view = View(window);
    QTest::keyClicks(view, QStringLiteral("Old town"));
    // With everything selected, cut, bold and centring have something to change, so a command that
    // is let through does not go unnoticed.
    view->selectAll();
    view->setReadOnly(true);
    // Paste needs text to insert, or it would change nothing even when allowed.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    bool asked = false;
    testgui::WhenModal<CTopicListDlg>([&asked](CTopicListDlg& dialog) {
        asked = true;
        dialog.SelectButton()->click();
    });
    for (const int id : {cmd::TopicList, cmd::EditPaste, cmd::EditCut, cmd::Bold, cmd::AlignCenter, cmd::InsertTime,
                         cmd::Bullets, cmd::ImportEntry, cmd::EditUndo, cmd::SpellCheck, cmd::EditReplace}) {
        // Each command is first reported as disabled and then triggered all the same, so the test
        // does not depend on a menu being greyed out.
        EXPECT_FALSE(Frame()->IsCommandEnabled(id)) << id;
        (void)Frame()->TriggerCommand(id);
    }
    // The keys reach the view directly, a different way in than TriggerCommand.
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(asked);
    EXPECT_EQ(view->toPlainText(), QStringLiteral("Old town"));
    EXPECT_FALSE(view->textCursor().charFormat().fontWeight() > QFont::Normal);
    EXPECT_TRUE(Frame()->IsCommandEnabled(cmd::EditCopy)) << "reading is not editing";
}

TEST_F(JournalWindowTest, ImportAndExportFromTheToolsMenu)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    for (int id : {cmd::ImportEntry, cmd::ExportEntry, cmd::ImportBatch, cmd::ExportMultiple, cmd::ImportForeign,
                   cmd::ExportBook})
        EXPECT_TRUE(Frame()->IsCommandEnabled(id)) << id;
    QFile topics(Path("travel.TPC"));
    ASSERT_TRUE(topics.open(QIODevice::WriteOnly));
    topics.write("Sights\r\nFood\r\n");
    topics.close();

    // Import into the entry at the caret, which ends after what came in.
    CJournalView* view = View(window);
    QTextCursor caret = view->textCursor();
    caret.insertText(QStringLiteral("[Sights]\nold town\n[Food]\nsoup"));
    // Paragraph 1 is "old town", so three characters in is just after "old".
    caret.setPosition(view->document()->findBlockByNumber(1).position() + 3);
    view->setTextCursor(caret);
    QFile piece(Path("piece.txt"));
    ASSERT_TRUE(piece.open(QIODevice::WriteOnly));
    piece.write(" and its walls");
    piece.close();
    prompts.PlanFileName(Path("piece.txt"));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::ImportEntry));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("[Sights]\nold and its walls town\n[Food]\nsoup"));
    // 3 characters before the caret and 14 from the file put it at 17, just before " town".
    EXPECT_EQ(view->textCursor().position(), view->document()->findBlockByNumber(1).position() + 17);

    // Export of the entire journal as text with only the topic marked in Mark Topics.
    testgui::WhenModal<CExportDlg>([](CExportDlg& dialog) {
        dialog.RangeButton(ExportOptions::Range::EntireJournal)->click();
        dialog.TopicsButton(ExportOptions::Topics::Only)->click();
        dialog.FormatButton(ExportOptions::Format::Text)->click();
        // Mark Topics opens from within the export dialog, so its handler is set inside the outer
        // one, just before the button is clicked.
        testgui::WhenModal<CMarkTopicsDlg>([](CMarkTopicsDlg& marks) {
            for (QListWidgetItem* item : marks.List()->findItems(QStringLiteral("Food"), Qt::MatchExactly))
                item->setSelected(true);
            marks.OkButton()->click();
        });
        dialog.TopicListButton()->click();
        dialog.accept();
    });
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    // This command asks for a folder to write into, so the planned name is the folder made above
    // and not a file.
    prompts.PlanFileName(Path("out"));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::ExportMultiple));
    const QString key = FormatDateKey(JournalDate::Today());
    QFile exported(Path("out/" + key + ".txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // Only the Food part is left, its lines joined by CR LF with none after the last.
    EXPECT_EQ(exported.readAll(), "[Food]\r\nsoup");
    EXPECT_EQ(view->toPlainText(), QStringLiteral("[Sights]\nold and its walls town\n[Food]\nsoup"));
    EXPECT_FALSE(window->Content()->IsCommandEnabled(cmd::UndoAllChanges)); // saved, shown as stored
    EXPECT_TRUE(prompts.MessageTexts().isEmpty()) << prompts.MessageTexts().join('|').toStdString();
}

TEST_F(JournalWindowTest, BackupRestoreAndRebuildRunFromTheFileMenu)
{
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Travel Log"), QStringLiteral("travel.qlb"));
    ASSERT_NE(window, nullptr);
    for (int id : {cmd::BackUpJournal, cmd::RestoreBackup, cmd::RebuildIndex})
        EXPECT_TRUE(Frame()->IsCommandEnabled(id)) << id;

    prompts.Clear();
    prompts.PlanFileName(Path(QStringLiteral("travel.zip")));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::BackUpJournal));
    EXPECT_EQ(backupDialogs.calls, 1);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Backup completed")});
    ASSERT_TRUE(QFile::exists(Path(QStringLiteral("travel.zip"))));

    // Restoring over the journal that is open is refused.
    prompts.Clear();
    // Restore asks twice: first for the backup file, then for the folder to restore into. The
    // folder answered is the one that holds the open journal, which makes the two collide.
    prompts.PlanFileName(Path(QStringLiteral("travel.zip")));
    prompts.PlanFileName(dir.path());
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RestoreBackup));
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts().front().endsWith(QStringLiteral("is open; close it before restoring over it.")));

    prompts.Clear();
    // No does not call the command off: one progress window still appears, with the caption
    // checked below.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::RebuildIndex));
    ASSERT_EQ(prompts.Progress().size(), 1u);
    EXPECT_EQ(prompts.Progress()[0]->caption, QStringLiteral("Packing Journal Files..."));
}

// Spelling with a small dictionary of our own standing in for the system's.
class SpellingWindowTest : public JournalWindowTest
{
protected:
    // Runs after the base SetUp, whose temporary folder takes the dictionary. The two files are
    // copied under a language name so that they are found as the en_US dictionary.
    void SetUp() override
    {
        JournalWindowTest::SetUp();
        const QString data = QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell/test");
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dict")));
        ASSERT_TRUE(QFile::copy(data + ".aff", Path("dict/en_US.aff")));
        ASSERT_TRUE(QFile::copy(data + ".dic", Path("dict/en_US.dic")));
        SetDictionarySearchPathForTesting({Path("dict")});
        // The checker is shared by the whole process, so one loaded by an earlier test would
        // otherwise stay in use despite the new search path.
        SpellChecker::ResetSharedForTesting();
    }
    void TearDown() override
    {
        // The app goes first, so that no window is left using the shared checker when it is reset.
        JournalWindowTest::TearDown();
        // The path points into this test's folder, which is deleted with the fixture, so it is not
        // left for later tests.
        SetDictionarySearchPathForTesting({});
        SpellChecker::ResetSharedForTesting();
    }
};

TEST_F(SpellingWindowTest, F7ChecksTheEntryAndTheContextMenuCorrectsAMarkedWord)
{
    spellingAsYouType = true;
    Start();
    CChildFrame* window = NewJournal(QStringLiteral("Notes"), QStringLiteral("notes.qlb"));
    ASSERT_NE(window, nullptr);
    CJournalView* view = View(window);
    // A new day's empty entry, shown, has no word to mark: the dictionary waits for the first one typed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    // The entry is really painted and the waiting events are run, so the check below shows that an
    // empty entry does not load the dictionary, not merely that nothing has been drawn yet.
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_FALSE(SpellChecker::IsSharedLoaded());
    QTest::keyClicks(view, QStringLiteral("the catt sat"));
    // The dictionary comes once the entry has been shown; then the word is marked.
    QTRY_VERIFY(!view->document()->firstBlock().layout()->formats().isEmpty());

    // The context menu over the marked word offers the dictionary's word first.
    const QRect word = view->cursorRect([&] {
        QTextCursor c(view->document());
        // In "the catt sat" the marked word takes up positions 4 to 8, so 5 lies inside it, after
        // the "c".
        c.setPosition(5);
        return c;
    }());
    QContextMenuEvent event(QContextMenuEvent::Mouse, word.center(), view->viewport()->mapToGlobal(word.center()));
    QApplication::sendEvent(view->viewport(), &event);
    // sendEvent has already returned, so the menu is found as the open popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    // Checked before first() is used below, which needs a list that is not empty.
    ASSERT_GE(texts.size(), 3);
    EXPECT_EQ(texts.first(), QStringLiteral("cat"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Add to dictionary")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ignore")));
    menu->actions().first()->trigger();
    menu->close();
    EXPECT_EQ(view->toPlainText(), QStringLiteral("the cat sat"));

    // A day with misspelled words loads as it was stored: unmodified, nothing to undo.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::FileSave));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::NextDay));
    QTest::keyClicks(view, QStringLiteral("teh catt"));
    // Going away and back makes the view load the entry from the table. Marks made on loading must
    // not count as edits, or the day would look changed without a key pressed.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::PreviousDay));
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::NextDay));
    EXPECT_EQ(view->toPlainText(), QStringLiteral("teh catt"));
    EXPECT_FALSE(view->document()->isModified());
    EXPECT_FALSE(view->document()->isUndoAvailable());
    // Back to "the cat sat", the entry whose three words the check counts below.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::PreviousDay));

    // F7: nothing left to ask, only the message.
    EXPECT_TRUE(Frame()->IsCommandEnabled(cmd::SpellCheck));
    // "catt" was already corrected from the context menu, so the check finds nothing to ask and
    // counts no changed words.
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::SpellCheck));
    EXPECT_EQ(prompts.Messages().back().text,
              QStringLiteral("Spell Check Complete\n\nWords in entry: 3\nWords changed: 0"));
}

TEST_F(SpellingWindowTest, WithoutADictionaryTheCommandSaysSo)
{
    // Replaces the path set in SetUp before the program starts. The run folder exists but holds no
    // dictionary files.
    SetDictionarySearchPathForTesting({Path("run")});
    Start();
    ASSERT_NE(NewJournal(QStringLiteral("Notes"), QStringLiteral("notes.qlb")), nullptr);
    ASSERT_TRUE(Frame()->TriggerCommand(cmd::SpellCheck));
    EXPECT_EQ(prompts.Messages().back().text, QStringLiteral("No spelling dictionary is installed."));
}

} // namespace
