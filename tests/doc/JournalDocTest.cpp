/*
 * Exercises journals from creation to deletion with real files in a temporary folder. The manager
 * creates and opens documents, while scripted prompts and dialogs supply the user's answers and
 * record what was shown. A document holds one day at a time: GoToDay saves a changed entry and
 * loads the target day, so the tests leave a day and come back to it to check what was stored.
 * Later parts convert journals of the old version, also after a stop halfway, damage files on
 * purpose, run the command-line program beside an open journal, and draw text on a dark palette.
 */
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "doc/JournalFont.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/MemoScramble.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "xbase/FaultInjection.h"

#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>

#include <gtest/gtest.h>

#include <deque>
#include <map>

namespace {

// Stands in for the name dialog and the information dialog. Answers are queued before the call
// that will ask for them, and what each dialog was given is kept for the checks.
class ScriptedDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString& caption, const JournalNameValues& initial,
                                                     CUserPrompts&) override
    {
        // The request is recorded before the answer is looked up, so a cancelled dialog is seen as
        // well.
        captions.push_back(caption);
        shown.push_back(initial);
        // With nothing queued the dialog counts as cancelled, so a test cancels by adding no
        // answer.
        if (answers.empty())
            return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
    void ShowJournalInfo(const JournalInfo& info) override { infos.push_back(info); }

    std::deque<std::optional<JournalNameValues>> answers;
    std::vector<QString> captions;
    std::vector<JournalNameValues> shown;
    std::vector<JournalInfo> infos;
};

// Bytes and modification times of every file in a folder but those that say who has the journal.
std::map<QString, std::pair<QByteArray, QDateTime>> Snapshot(const QString& folder)
{
    // Keyed by file name, so comparing two snapshots finds added, removed and changed files. The
    // modification time is kept beside the bytes because a file rewritten with the same content
    // would otherwise look untouched.
    std::map<QString, std::pair<QByteArray, QDateTime>> files;
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files)) {
        // The presence file says where the journal is open and goes at close; the lock file holds the writer's mark.
        if (!fi.fileName().contains(QLatin1String(".open-")) &&
            fi.suffix().compare(QLatin1String("LCK"), Qt::CaseInsensitive) != 0)
            files[fi.fileName()] = {testfiles::ReadAll(fi.filePath()), fi.lastModified()};
    }
    return files;
}

// Replaces the whole entry through a cursor, as an edit by the user would, so the document becomes
// modified and the change can be undone.
void SetText(CJournalDoc& doc, const QString& text)
{
    QTextCursor cursor(doc.Editor());
    cursor.select(QTextCursor::Document);
    if (text.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(text);
}

// Uses the same conversion as Stored, so the text in the editor and the text on disk can be
// compared directly.
QString Text(const CJournalDoc& doc)
{
    return EntryPlainText(*doc.Editor());
}

// Gives each test an empty folder and a manager wired to scripted prompts. Members are destroyed
// in reverse order: the manager goes before the prompts it was given, and the folder is removed
// last, after the documents have let go of their files.
class JournalDocTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A new journal made through the New command.
    CJournalDoc* NewJournal(const QString& fileName = QStringLiteral("diary.txt"), const QString& password = {})
    {
        // Creating a journal asks for a name with a password and for a filename, so both answers
        // must be in place before the call.
        dialogs.answers.push_back(JournalNameValues{QStringLiteral("Family Notes"), password});
        prompts.PlanFileName(Path(fileName));
        return manager.NewJournal(dialogs);
    }

    // Closes doc and opens the journal again.
    CJournalDoc* Reopen(CJournalDoc* doc)
    {
        // The path is copied first, because closing takes the document off the manager's list and
        // doc is not to be used after that. Returns what OpenJournal returns, null when the
        // journal does not open.
        const QString path = doc->PathName();
        doc->OnCloseDocument(prompts);
        return manager.OpenJournal(path);
    }

    // Stored plain text of a day, read straight from the table.
    std::optional<QString> Stored(const QString& key)
    {
        // Opens the table a second time, beside the document, which works because a document does
        // not keep it open between operations. The name is fixed, so this reads only journals made
        // as diary. A table that does not open, a failed read and a day without a record all give
        // nullopt, so a test that expects nullopt cannot tell them apart.
        auto table = EntriesTable::Open(Path(QStringLiteral("diary")), xbase::Access::ReadOnly);
        if (!table.ok())
            return std::nullopt;
        auto memo = (*table)->ReadEntry(key);
        if (!memo.ok() || !memo->has_value())
            return std::nullopt;
        QTextDocument text;
        (void)ReadRtf(text, **memo);
        return EntryPlainText(text);
    }

    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    ScriptedDocDialogs dialogs;
    CJournalDocManager manager{prompts};
};

// Two fixed days to move between: leaving one for the other forces a save, and coming back forces
// a load.
const JournalDate kMay3(1998, 5, 3);
const JournalDate kMay7(1998, 5, 7);

TEST_F(JournalDocTest, NewJournalFromAnyExtension)
{
    // The spy is connected before the journal is made, so the signal sent during creation is
    // counted.
    QSignalSpy recent(&manager, &CJournalDocManager::recentFileAdded);
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(dialogs.captions, std::vector<QString>{"Create a New Journal"});
    EXPECT_EQ(prompts.FileCaptions(), std::vector<QString>{"Enter filename for new journal"});
    // The extension typed by the user is dropped: diary.txt gives the base path diary, and the
    // four journal files are named from it.
    EXPECT_EQ(doc->Store().BasePath(), Path("diary"));
    for (const char* file : {"diary.QLB", "diary.DBF", "diary.CDX", "diary.FPT"})
        EXPECT_TRUE(QFile::exists(Path(file))) << file;
    EXPECT_FALSE(QFile::exists(Path("diary.txt")));
    ASSERT_FALSE(prompts.Progress().empty());
    EXPECT_EQ(prompts.Progress()[0]->caption, "Creating Journal...");
    EXPECT_TRUE(prompts.Progress()[0]->closed);

    EXPECT_TRUE(EntryIsEmpty(*doc->Editor()));
    // Preparing the empty entry for today must not count as an edit, or closing a fresh journal
    // would save something.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->CurrentDay(), JournalDate::Today());
    QString today;
    FormatDisplayDate(today, JournalDate::Today(), 0);
    EXPECT_EQ(doc->Title(), "Family Notes (" + today + ")");
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent[0][0].toString(), Path("diary.QLB"));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(JournalDocTest, NewJournalAsksAgainWhileTheNameIsTaken)
{
    ASSERT_NE(NewJournal(), nullptr);
    dialogs.answers.push_back(JournalNameValues{QStringLiteral("Second"), {}});
    // The extension does not matter for the clash either: diary.qlb and diary.doc both lead to
    // diary, which exists, so each brings the message and another question. The third name is
    // free.
    prompts.PlanFileName(Path("diary.qlb"));
    prompts.PlanFileName(Path("diary.doc"));
    prompts.PlanFileName(Path("other"));
    CJournalDoc* second = manager.NewJournal(dialogs);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(prompts.MessageTexts(), QStringList({"A journal with that filename already exists.",
                                                   "A journal with that filename already exists."}));
    EXPECT_EQ(second->Store().BasePath(), Path("other"));
    EXPECT_EQ(manager.Documents().size(), 2u);

    // Cancel in either dialog makes nothing.
    EXPECT_EQ(manager.NewJournal(dialogs), nullptr);
    dialogs.answers.push_back(JournalNameValues{QStringLiteral("Third"), {}});
    // The earlier call had no name queued. This one has a name but no planned filename, so the
    // other dialog ends it.
    EXPECT_EQ(manager.NewJournal(dialogs), nullptr);
    EXPECT_EQ(manager.Documents().size(), 2u);
}

TEST_F(JournalDocTest, ReopeningAsksForThePasswordAndOpensOnce)
{
    // Only one password is planned, for the first opening below. The later calls must therefore
    // find the open document without asking.
    CJournalDoc* doc = NewJournal(QStringLiteral("diary.txt"), QStringLiteral("Secret"));
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    EXPECT_TRUE(manager.Documents().empty());

    prompts.PlanPassword(QStringLiteral("Secret"));
    CJournalDoc* reopened = manager.OpenJournal(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(prompts.PasswordCaptions(), std::vector<QString>{"Enter password for diary.QLB"});

    // Any spelling of the same journal only activates the open one.
    QSignalSpy activate(&manager, &CJournalDocManager::activateRequested);
    // The path takes a detour through "." and has another extension, and the next one differs in
    // case. Both return the same document, and each asks for it to be activated.
    EXPECT_EQ(manager.OpenJournal(m_dir.path() + "/./diary.txt"), reopened);
    EXPECT_EQ(manager.OpenJournal(Path("diary.qlb")), reopened);
    EXPECT_EQ(activate.size(), 2);
    EXPECT_EQ(manager.Documents().size(), 1u);
    EXPECT_EQ(prompts.PasswordCaptions().size(), 1u);
}

TEST_F(JournalDocTest, OpeningAMissingJournal)
{
    EXPECT_EQ(manager.OpenJournal(Path("nothing.qlb")), nullptr);
    // The journal is named on a line of its own.
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"File not found\n" + Path("nothing.qlb")});
    EXPECT_TRUE(manager.Documents().empty());
}

TEST_F(JournalDocTest, ClosingUnchangedWritesNothingAndOpensNoTable)
{
    // Writes an entry, leaves the day so that it is stored, and returns, so that the document is
    // unmodified but has real content on disk.
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QStringLiteral("Dear diary"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_FALSE(doc->IsModified());

    const auto before = Snapshot(m_dir.path());
    {
        // While another handle holds the table, any open of it would fail: saving must not try.
        auto holder = EntriesTable::Open(Path("diary"), xbase::Access::ReadOnly);
        ASSERT_TRUE(holder.ok());
        // Succeeds although the table is held, because an unmodified entry needs no table at all.
        EXPECT_TRUE(doc->OnSaveDocument(prompts));
        // Without a wait the refused open fails at once. The setting is static and shared by all
        // tests, so the old value is kept and put back.
        const int wait = std::exchange(EntriesTable::lockWaitMilliseconds, 0);
        EXPECT_TRUE(doc->GoToDay(kMay7, prompts)); // the load cannot read, but the move is made
        EntriesTable::lockWaitMilliseconds = wait;
        EXPECT_FALSE(doc->EntryReadable());
    }
    // The holder is gone by now, so nothing but the document itself could change the files. The
    // snapshots compare times as well as bytes, which catches a rewrite of the same content.
    doc->OnCloseDocument(prompts);
    EXPECT_EQ(Snapshot(m_dir.path()), before);
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].endsWith(" cannot be read. It is shown read-only, so that nothing is saved "
                                                   "over it."));
}

TEST_F(JournalDocTest, ClosingChangedSavesWithoutAQuestion)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    SetText(*doc, QStringLiteral("Dear diary, today it rained."));
    // Drops the records left by creating the journal, so that the first progress entry below is
    // the one from saving.
    prompts.Clear();
    doc = Reopen(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(Text(*doc), "Dear diary, today it rained.");
    EXPECT_FALSE(doc->IsModified());
    ASSERT_FALSE(prompts.Progress().empty());
    EXPECT_EQ(prompts.Progress()[0]->caption, "Saving current entry...");
}

// A failed save has to block whatever would discard the text. Moving to another day, saving and
// closing are tried in turn while writes fail, and the entry must still be there when they work
// again.
TEST_F(JournalDocTest, AnEntryThatCannotBeSavedIsNeitherLeftNorLost)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    const JournalDate today = doc->CurrentDay();
    QString title;
    FormatDisplayDate(title, today, 0);
    SetText(*doc, QString(30000, QLatin1Char('w')));
    prompts.Clear();

    xbase::fault::FailWritesAfter(0); // a full disk
    // The move is refused before the day changes, so the editor goes on showing the entry that is
    // not yet stored.
    EXPECT_FALSE(doc->GoToDay(today + 1, prompts));
    EXPECT_EQ(doc->CurrentDay(), today);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    // In the program's own words, not the engine's.
    EXPECT_EQ(prompts.Messages()[0].text,
              "The entry for " + title + " could not be saved.\nThe disk is full. Make room on it, then try again.");
    EXPECT_FALSE(doc->OnSaveDocument(prompts));

    // Closing asks before it throws the entry away; No (the default) keeps the journal open with its text.
    prompts.Clear();
    // No answer is planned, so the question gets its default, No, and the close is called off.
    EXPECT_FALSE(doc->OnCloseDocument(prompts));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].text.endsWith("Close the journal anyway and lose the changes?"));
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    EXPECT_EQ(manager.Documents().size(), 1u);
    EXPECT_TRUE(doc->IsModified());

    xbase::fault::ClearWriteFailure(); // room again
    // Closing saves now that writes succeed, and opening again proves that the long text reached
    // the disk whole.
    doc = Reopen(doc);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(*doc), QString(30000, QLatin1Char('w')));
}

TEST_F(JournalDocTest, SaveShowsTheBytesWrittenInPieces)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    SetText(*doc, QString(20000, QLatin1Char('x')));
    // Measured before saving from the same content, so it can be compared with the total that the
    // progress display is given.
    const qint64 total = RtfWriter(*doc->Editor()).TotalSize();
    prompts.Clear();
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    ASSERT_EQ(prompts.Progress().size(), 1u);
    const auto& log = *prompts.Progress()[0];
    EXPECT_EQ(log.total, total);
    ASSERT_GE(log.positions.size(), 3u);
    EXPECT_EQ(log.positions.back(), total);
    // No step may exceed 4500 bytes. The text alone has 20000, so there must be at least five
    // steps, and the last must end exactly on the total.
    for (std::size_t i = 1; i < log.positions.size(); ++i)
        EXPECT_LE(log.positions[i] - log.positions[i - 1], 4500);
    EXPECT_TRUE(log.closed);
    EXPECT_FALSE(doc->IsModified());
}

// Follows one day through its life: stored, emptied, written again. Emptying marks the record as
// deleted without taking it out of the table, and new text gets a record of its own, so the count
// goes from 1 to 1 to 2 while one entry at most is visible.
TEST_F(JournalDocTest, EmptiedEntryLosesItsRecordAndNewTextAppends)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QStringLiteral("first"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(doc->CollectJournalInfo().entryCount, 1);

    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QString());
    // Saves on the spot, without leaving the day, to look at the modified flag straight after an
    // emptied entry was saved.
    ASSERT_TRUE(doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr));
    EXPECT_TRUE(doc->IsModified()) << "an emptied entry stays modified";
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(Stored("19980503"), std::nullopt);
    // Both days report no entry, so the deleted record is not mistaken for one.
    EXPECT_EQ(doc->DaysWithEntries({kMay3, kMay7}), (std::vector<bool>{false, false}));
    EXPECT_EQ(doc->CollectJournalInfo().entryCount, 1) << "the deleted record stays until packing";

    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_TRUE(EntryIsEmpty(*doc->Editor()));
    SetText(*doc, QStringLiteral("second"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(Stored("19980503"), "second");
    // One deleted record and one live one.
    EXPECT_EQ(doc->CollectJournalInfo().entryCount, 2);

    // The calendar's marks come through the same seeks.
    CJournalDoc::CalendarCells cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = JournalDate(1998, 4, 26) + static_cast<long long>(i);
    const CJournalDoc::CalendarCellMarks marks = doc->EntryMarksCallback()(cells);
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(marks[i], cells[i] == kMay3) << i;

    // Emptying a day that never had a record changes nothing.
    const auto before = Snapshot(m_dir.path());
    // The current day is 7 May, which has no record. Typing and removing a letter leaves it
    // modified but empty, and moving away must not add a record or touch a file.
    SetText(*doc, QStringLiteral("x"));
    SetText(*doc, QString());
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_EQ(Snapshot(m_dir.path()), before);
}

TEST_F(JournalDocTest, LargeEntryLoadsBackIdentical)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QTextCursor cursor(doc->Editor());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (int i = 0; i < 6000; ++i) {
        cursor.insertText(QStringLiteral("Line %1 of a long entry, with \u00e9 and \u65e5. ").arg(i),
                          i % 3 ? QTextCharFormat() : bold);
        if (i % 10 == 9)
            cursor.insertBlock();
    }
    const QByteArray rtf = WriteRtf(*doc->Editor());
    // Guards the test itself, so that the entry stays large if the wording or the writer changes.
    ASSERT_GT(rtf.size(), 300 * 1024);
    const QString text = Text(*doc);
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_EQ(Text(*doc), text);
    // Writing the loaded entry must give the same bytes as before. Equal text alone would not show
    // a lost format, and a difference would make entries drift with each load and save.
    EXPECT_EQ(WriteRtf(*doc->Editor()), rtf);
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(JournalDocTest, LoadingIsNoEdit)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QStringLiteral("kept"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_FALSE(doc->Editor()->isUndoAvailable());
    // If loading could be undone, this would empty the editor and the next move would save that
    // emptiness over the stored entry. Both the editor and the table are checked for it.
    doc->Editor()->undo();
    EXPECT_EQ(Text(*doc), "kept");
    EXPECT_FALSE(doc->IsModified());
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(Stored("19980503"), "kept");

    // A day without a record: empty, left aligned, in the journal font, unmodified.
    EXPECT_TRUE(EntryIsEmpty(*doc->Editor()));
    EXPECT_FALSE(doc->IsModified());
    const QTextBlock block = doc->Editor()->firstBlock();
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_EQ(block.textList(), nullptr);
    EXPECT_EQ(block.charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"});
    EXPECT_DOUBLE_EQ(block.charFormat().fontPointSize(), 10.0);
}

// The state restored is the last stored one. Before the first save that is the empty entry of a
// day without a record; after OnSaveDocument it is the saved text, so "draft" does not come back.
TEST_F(JournalDocTest, UndoAllChangesRestoresTheStoredEntry)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_FALSE(doc->CanUndoAllChanges());
    SetText(*doc, QStringLiteral("draft"));
    EXPECT_TRUE(doc->CanUndoAllChanges());
    doc->UndoAllChanges();
    EXPECT_TRUE(EntryIsEmpty(*doc->Editor()));
    EXPECT_FALSE(doc->IsModified());

    SetText(*doc, QStringLiteral("stored"));
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    SetText(*doc, QStringLiteral("changed"));
    doc->UndoAllChanges();
    EXPECT_EQ(Text(*doc), "stored");
    EXPECT_FALSE(doc->IsModified());
    // Once everything is undone the command is unavailable until the next edit.
    EXPECT_FALSE(doc->CanUndoAllChanges());
}

// A picture is a single placeholder character in the document, with no text of its own. A test for
// emptiness that looked at the text alone would drop the entry on leaving the day.
TEST_F(JournalDocTest, EntryHoldingOnlyAPictureIsKept)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The picture format refers to the image by name only, so the image must be registered under
    // that name first.
    doc->Editor()->addResource(QTextDocument::ImageResource, QUrl("pic"), image);
    QTextImageFormat picture;
    picture.setName("pic");
    QTextCursor(doc->Editor()).insertImage(picture);
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(doc->DaysWithEntries({kMay3}), std::vector<bool>{true});
}

TEST_F(JournalDocTest, DaysOutsideTheJournalRangeAreNeverCurrent)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    // The last valid day is accepted and gets unsaved text, so that each refused move below has
    // something it could have saved.
    ASSERT_TRUE(doc->GoToDay(JournalDate(9999, 12, 31), prompts));
    SetText(*doc, QStringLiteral("last day"));
    // In turn: one day past the end, one day before the first valid day, 30 February, and the
    // empty date.
    const JournalDate invalid[] = {JournalDate(9999, 12, 31) + 1, JournalDate(99, 12, 31), JournalDate(1998, 2, 30),
                                   JournalDate()};
    for (const JournalDate& day : invalid) {
        EXPECT_FALSE(doc->GoToDay(day, prompts));
        EXPECT_EQ(doc->CurrentDay(), JournalDate(9999, 12, 31));
        EXPECT_TRUE(doc->IsModified()) << "nothing was saved";
    }
    // The first valid day is reached, and this move, unlike the refused ones, saves the entry that
    // was left.
    ASSERT_TRUE(doc->GoToDay(JournalDate(100, 1, 1), prompts));
    EXPECT_EQ(Stored("99991231"), "last day");
}

// Goes through four uses of the dialog: a new name with the password cleared, an empty name, the
// first name again, and a cancel.
TEST_F(JournalDocTest, RenameRetitlesAtOnce)
{
    CJournalDoc* doc = NewJournal(QStringLiteral("diary.txt"), QStringLiteral("pw"));
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 3, 4), prompts));
    EXPECT_EQ(doc->Title(), "Family Notes (Wednesday March 4, 1998)");
    QSignalSpy titles(doc, &CJournalDoc::titleChanged);
    dialogs.answers.push_back(JournalNameValues{QStringLiteral("Travel Log"), QString()});
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_EQ(dialogs.captions.back(), QString()) << "the dialog keeps its own caption";
    // The dialog opens with the present name and password, so that leaving a field alone keeps its
    // value.
    EXPECT_EQ(dialogs.shown.back().name, "Family Notes");
    EXPECT_EQ(dialogs.shown.back().password, "pw");
    EXPECT_EQ(doc->Title(), "Travel Log (Wednesday March 4, 1998)");
    // One rename sends one signal.
    ASSERT_EQ(titles.size(), 1);
    // Without a name the title has the file's; the header keeps the empty name.
    dialogs.answers.push_back(JournalNameValues{QString(), QStringLiteral("pw")});
    doc->OnNameAndPassword(prompts, dialogs);
    // The file's base name takes the place of the empty name in the title, without being written
    // to the header.
    EXPECT_EQ(doc->Title(), "diary (Wednesday March 4, 1998)");
    EXPECT_EQ(doc->Store().Header().Name(), QString());
    dialogs.answers.push_back(JournalNameValues{QStringLiteral("Travel Log"), QString()});
    doc->OnNameAndPassword(prompts, dialogs);

    // The cleared password no longer protects the journal.
    doc = Reopen(doc);
    ASSERT_NE(doc, nullptr);
    // No password was planned either, so the journal opened because none was asked for.
    EXPECT_TRUE(prompts.PasswordCaptions().empty());
    EXPECT_EQ(doc->Store().Header().Name(), "Travel Log");

    // Cancel changes nothing.
    doc->OnNameAndPassword(prompts, dialogs);
    EXPECT_EQ(doc->Store().Header().Name(), "Travel Log");
}

// Tries the command with both answers. No leaves the journal open and its files in place; Yes
// removes the files, and the unsaved text must not be written back on the way out.
TEST_F(JournalDocTest, DeleteRemovesTheFilesWithoutSaving)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    SetText(*doc, QStringLiteral("unsaved"));
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    doc->OnDeleteJournal(prompts);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_EQ(prompts.Messages()[0].text,
              "Delete the current journal from the disk?\nFamily Notes (" + doc->Store().HeaderFilePath() + ")");
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    EXPECT_EQ(manager.Documents().size(), 1u);

    // Connected after the refusal, so the one signal counted belongs to the real deletion.
    QSignalSpy closing(&manager, &CJournalDocManager::documentClosing);
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    doc->OnDeleteJournal(prompts);
    EXPECT_EQ(closing.size(), 1);
    EXPECT_TRUE(manager.Documents().empty());
    // An empty folder also shows that closing the document did not create any file again.
    EXPECT_TRUE(QDir(m_dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(JournalDocTest, InformationCountsRecordsAndShowsFirstAndLast)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    // An empty table gives a count of 0 and empty strings for the first and last day, not invented
    // dates.
    doc->ShowJournalInformation(dialogs);
    ASSERT_EQ(dialogs.infos.size(), 1u);
    EXPECT_EQ(dialogs.infos[0].fileName, Path("diary"));
    EXPECT_EQ(dialogs.infos[0].name, "Family Notes");
    EXPECT_EQ(dialogs.infos[0].entryCount, 0);
    EXPECT_EQ(dialogs.infos[0].earliest, "");
    EXPECT_EQ(dialogs.infos[0].latest, "");

    // The days are written latest first. The earliest and latest must come from the dates and not
    // from the order of the records, in which 7 May stands first.
    for (const JournalDate& day : {kMay7, kMay3, JournalDate(1998, 3, 4)}) {
        ASSERT_TRUE(doc->GoToDay(day, prompts));
        SetText(*doc, QStringLiteral("text"));
    }
    // The last day of the loop has not been left, so it still needs a save before it can be
    // counted.
    ASSERT_TRUE(doc->OnSaveDocument(prompts));
    const JournalInfo info = doc->CollectJournalInfo();
    EXPECT_EQ(info.entryCount, 3);
    EXPECT_EQ(info.earliest, "Wednesday March 4, 1998");
    EXPECT_EQ(info.latest, "Thursday May 7, 1998");
}

// Entries that cannot be read give no figures that look like the journal's: the user is told instead.
TEST_F(JournalDocTest, InformationOnEntriesThatCannotBeReadIsAMessage)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    // The second handle keeps the document from opening the table, which stands in for entries
    // that cannot be read.
    auto holder = EntriesTable::Open(Path("diary"), xbase::Access::ReadOnly);
    ASSERT_TRUE(holder.ok());
    const int wait = std::exchange(EntriesTable::lockWaitMilliseconds, 0);
    prompts.Clear();
    doc->ShowJournalInformation(dialogs);
    EntriesTable::lockWaitMilliseconds = wait;
    // The information dialog must not appear at all; the message takes its place.
    EXPECT_TRUE(dialogs.infos.empty());
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{QStringLiteral("The entries of the journal %1 cannot be read, so its information cannot be "
                                         "shown.")
                              .arg(Path("diary"))});
}

TEST_F(JournalDocTest, JournalFontBecomesTheStartingFormat)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    // A reference into the open journal's header, so changes made through it take effect at the
    // next ApplyJournalFont.
    EntryFontSpec& font = doc->Store().Header().journalFont;
    ASSERT_TRUE(font.SetFace(QStringLiteral("Arial")));
    // Heights are in twentieths of a point: 240 / 20 is the 12 points expected below.
    font.height = 240;
    font.colour = 0x00112233; // 0x00BBGGRR
    font.bold = 1;
    font.italic = 2; // only 1 counts
    font.underline = 1;
    font.strikeOut = 0;
    doc->ApplyJournalFont();
    // Applying the font to an empty entry is neither an edit nor an undo step, so that looking at
    // a day does not lead to a save.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->Editor()->isUndoAvailable());
    const QTextCharFormat f = QTextCursor(doc->Editor()).charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_DOUBLE_EQ(f.fontPointSize(), 12.0);
    // The lowest byte is red: 0x33 from 0x00112233, then 0x22 for green and 0x11 for blue.
    EXPECT_EQ(f.foreground().color(), QColor(0x33, 0x22, 0x11));
    EXPECT_EQ(f.fontWeight(), QFont::Bold);
    EXPECT_FALSE(f.fontItalic());
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_FALSE(f.fontStrikeOut());

    // Typed text takes it, and it survives saving.
    QTextCursor cursor(doc->Editor());
    cursor.insertText(QStringLiteral("typed"));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    ASSERT_TRUE(doc->GoToDay(JournalDate::Today(), prompts));
    QTextCursor at(doc->Editor());
    // charFormat() describes the character before the cursor, so position 2 reads the second
    // letter of the typed word after it was stored and loaded.
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);

    // A stored height of 0 sets no size, so the document's default holds (the command line follows the same rule).
    font.height = 0;
    EXPECT_FALSE(JournalFontFormat(font).hasProperty(QTextFormat::FontPointSize));
}

// A version-2 journal made the way the earlier program stored it: memos under the old addend.
class OldJournalTest : public JournalDocTest
{
protected:
    // Builds the old journal from a new one: the files are created the normal way, the memos are
    // then stored in the old form, and the header is set back to version 2. A failed assertion
    // here stops the test before its body runs.
    void SetUp() override
    {
        CJournalDoc* doc = NewJournal();
        ASSERT_NE(doc, nullptr);
        m_header = doc->PathName();
        doc->OnCloseDocument(prompts);
        {
            auto table = EntriesTable::Open(Path("diary"));
            ASSERT_TRUE(table.ok());
            for (const auto& [key, text] : kEntries) {
                QTextDocument entry;
                QTextCursor(&entry).insertText(text);
                ASSERT_TRUE((*table)->BeginEntry(key).ok());
                // Assigns the memo directly on the table, so that the old scrambling is stored
                // exactly as made here.
                ASSERT_TRUE((*table)
                                ->Table()
                                .MemoAssign((*table)->EntryField(), ScrambleOldMemo(WriteRtf(entry)).toStdString())
                                .ok());
                ASSERT_TRUE((*table)->FinishEntry().ok());
            }
            // An entry that reads as empty text is dropped by the conversion.
            QTextDocument empty;
            ASSERT_TRUE((*table)->BeginEntry("19980601").ok());
            ASSERT_TRUE((*table)
                            ->Table()
                            .MemoAssign((*table)->EntryField(), ScrambleOldMemo(WriteRtf(empty)).toStdString())
                            .ok());
            ASSERT_TRUE((*table)->FinishEntry().ok());
            ASSERT_TRUE((*table)->Close().ok());
        }
        QByteArray header = testfiles::ReadAll(m_header);
        // The version is at byte 923: 2 marks the old format, and a converted journal has 3 there.
        // The next byte is set to 0.
        header[923] = 2;
        header[924] = 0;
        ASSERT_TRUE(testfiles::WriteAll(m_header, header));
        // Taken last, when the old journal is complete, because the tests compare with it and
        // rebuild the files from it.
        m_before = Snapshot(m_dir.path());
        // Creating the journal left its own records, which would upset the counts of messages and
        // progress displays.
        prompts.Clear();
    }

    // Checks the finished conversion on disk: texts unchanged, the empty entry gone, the header at
    // the new version, and exactly these five files, so no working file or marker may be left.
    void ExpectConverted()
    {
        for (const auto& [key, text] : kEntries)
            EXPECT_EQ(Stored(key), text) << key.toStdString();
        EXPECT_EQ(Stored("19980601"), std::nullopt);
        const QByteArray header = testfiles::ReadAll(m_header);
        EXPECT_EQ(header[923], 3);
        EXPECT_EQ(header[925], 50);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
                  QStringList({"diary.CDX", "diary.DBF", "diary.FPT", "diary.LCK", "diary.QLB"}));
    }

    // The third text has an accented letter and two Japanese characters, to show that the
    // conversion does not depend on one code page.
    const std::vector<std::pair<QString, QString>> kEntries = {
        {"19980304", "Wednesday's entry"}, {"19980503", "Dear diary"}, {"19980507", "Caf\u00e9 \u65e5\u8a18"}};
    QString m_header;
    std::map<QString, std::pair<QByteArray, QDateTime>> m_before;
};

TEST_F(OldJournalTest, ConvertsAfterYesAndOpensNextTimeWithoutAQuestion)
{
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    CJournalDoc* doc = manager.OpenJournal(m_header);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].text.startsWith("Convert this journal to the new format?"));
    ASSERT_FALSE(prompts.Progress().empty());
    EXPECT_EQ(prompts.Progress()[0]->caption, "Converting journal...");
    EXPECT_EQ(prompts.Progress()[0]->total, 100);
    // The progress must reach its end exactly and then be closed.
    EXPECT_EQ(prompts.Progress()[0]->positions.back(), 100);
    EXPECT_TRUE(prompts.Progress()[0]->closed);
    ExpectConverted();

    doc = Reopen(doc);
    ASSERT_NE(doc, nullptr);
    // The messages were not cleared, so a second question about converting would raise this count
    // to 2.
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_EQ(Text(*doc), "Dear diary");
}

TEST_F(OldJournalTest, NoLeavesNoDocumentAndNoChangedFile)
{
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    EXPECT_EQ(manager.OpenJournal(m_header), nullptr);
    EXPECT_TRUE(manager.Documents().empty());
    // Compares modification times as well, so even rewriting a file with the same bytes would
    // count as a change.
    EXPECT_EQ(Snapshot(m_dir.path()), m_before);
}

// An old entry that is no RTF is kept as its text, in either encoding; a leftover marker that does not describe
// the files there does not stand in for the conversion.
TEST_F(OldJournalTest, EntriesThatAreNoRtfAreKeptAndALeftoverMarkerIsNoConversion)
{
    {
        auto table = EntriesTable::Open(Path("diary"));
        ASSERT_TRUE(table.ok());
        for (const auto& [key, bytes] : {std::pair<QString, QByteArray>{"19980701", "caf\xc3\xa9 in UTF-8"},
                                         std::pair<QString, QByteArray>{"19980702", "caf\xe9 in Windows-1252"}}) {
            ASSERT_TRUE((*table)->BeginEntry(key).ok());
            ASSERT_TRUE(
                (*table)->Table().MemoAssign((*table)->EntryField(), ScrambleOldMemo(bytes).toStdString()).ok());
            ASSERT_TRUE((*table)->FinishEntry().ok());
        }
        ASSERT_TRUE((*table)->Close().ok());
    }
    // If this file were taken for the sign of a finished conversion, the old memos would be read
    // as new ones. The real conversion has to run and remove it.
    ASSERT_TRUE(testfiles::WriteAll(Path("diary.CNV"), "converted\n"));
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    CJournalDoc* doc = manager.OpenJournal(m_header);
    ASSERT_NE(doc, nullptr);
    for (const auto& [key, text] : kEntries)
        EXPECT_EQ(Stored(key), text) << key.toStdString();
    EXPECT_EQ(Stored("19980701"), QStringLiteral("caf\u00e9 in UTF-8"));
    EXPECT_EQ(Stored("19980702"), QStringLiteral("caf\u00e9 in Windows-1252"));
    EXPECT_FALSE(QFile::exists(Path("diary.CNV")));
}

// A stop at any point of the conversion, as a crash would leave it, and the next opening.
TEST_F(OldJournalTest, StoppedConversionCompletesOnTheNextOpening)
{
    struct StopCase
    {
        const char* label;
        int step; // record ordinal, or the negative steps of putting the files in place
        bool asksAgain;
    };
    // Step 2 stops while records are still being copied. The negative steps come after that: the
    // marker first, then the files going into place one by one. In these cases the next opening
    // asks again before it completes the work.
    const StopCase cases[] = {
        {"after the second record", 2, true},
        {"after the marker", -1, true},
        {"after the first file is in place", -2, true},
        {"after all files are in place", -4, true},
    };
    const QByteArray header = testfiles::ReadAll(m_header);
    // Holds the bytes without the times, as only the content can be put back. The snapshot leaves
    // the lock file out, so each case starts without one, and opening the journal makes it again
    // for the file list in ExpectConverted.
    std::map<QString, QByteArray> original;
    for (const auto& [name, file] : m_before)
        original[name] = file.first;

    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the untouched old journal.
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(Path(name));
        for (const auto& [name, bytes] : original)
            ASSERT_TRUE(testfiles::WriteAll(Path(name), bytes));

        // Made directly and not through the manager, because the checkpoint has to be set before
        // the document opens. The test therefore owns it and deletes it.
        auto* doc = new CJournalDoc(prompts);
        // Returning false stops the conversion at that step; other steps go on.
        doc->conversionCheckpoint = [&](int step) { return step != c.step; };
        prompts.PlanAnswer(CUserPrompts::Answer::Yes);
        EXPECT_FALSE(doc->OnOpenDocument(m_header, prompts));
        delete doc;
        // Until the marker is written the old files must be untouched, byte for byte. From the
        // marker on they may already be partly replaced, so they are not compared.
        if (c.step > 0) {
            for (const auto& [name, bytes] : original)
                EXPECT_EQ(testfiles::ReadAll(Path(name)), bytes) << name.toStdString();
        }

        prompts.Clear();
        prompts.PlanAnswer(CUserPrompts::Answer::Yes);
        CJournalDoc* again = manager.OpenJournal(m_header);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(prompts.Messages().size(), c.asksAgain ? 1u : 0u);
        ExpectConverted();
        // Closes the journal before the next case deletes and rewrites its files.
        again->OnCloseDocument(prompts);
    }
    (void)header;
}

} // namespace

// An entry that cannot be read is told, shown read-only and never saved over; the next move to it reads it again.
TEST_F(JournalDocTest, AnEntryThatCannotBeReadIsNeverSavedOver)
{
    // Stores an entry, damages the pointer to it and tries to lose it by editing and leaving the
    // day. The table must keep its damaged bytes, and once the file is repaired the text must be
    // back.
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QStringLiteral("precious entry"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    const QString dbf = Path(QStringLiteral("diary.DBF"));
    const QByteArray intact = testfiles::ReadAll(dbf);
    // The table has a 97-byte header, one 19-byte record and a closing byte. The record is a
    // deletion flag of 1, the day's key of 8 and a memo pointer of 10, so the pointer starts at 97
    // + 9.
    ASSERT_EQ(intact.size(), 97 + 19 + 1);
    // The day's memo pointer now leads past the end of the memo file.
    QByteArray damaged = intact;
    // Ten bytes replace ten, so the file keeps its size and only the pointer is wrong.
    damaged.replace(97 + 9, 10, " 99999999 ");
    ASSERT_TRUE(testfiles::WriteAll(dbf, damaged));

    prompts.Clear();
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_FALSE(doc->EntryReadable());
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].endsWith(" cannot be read. It is shown read-only, so that nothing is saved "
                                                   "over it."));
    SetText(*doc, QStringLiteral("x"));
    // The edit above went around the read-only display, so this move tests that the save itself
    // holds back from an unreadable entry.
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(testfiles::ReadAll(dbf), damaged);

    ASSERT_TRUE(testfiles::WriteAll(dbf, intact));
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    // Moving to the day reads it afresh, so the earlier failure does not stick to it.
    EXPECT_TRUE(doc->EntryReadable());
    EXPECT_EQ(Text(*doc), QStringLiteral("precious entry"));
}

// A memo that is not RTF shows as its text: UTF-8 when it is valid UTF-8, Windows-1252 otherwise.
TEST_F(JournalDocTest, AMemoThatIsNotRtfShowsAsPlainText)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    {
        // The memos go in through the journal's own table, without an RTF wrapper. It is closed
        // again before the document loads the days.
        ASSERT_TRUE(doc->Store().OpenEntriesTable());
        EntriesTable& table = *doc->Store().Entries();
        ASSERT_TRUE(table.WriteEntry(FormatDateKey(kMay3), "caf\xc3\xa9 in UTF-8").ok());
        ASSERT_TRUE(table.WriteEntry(FormatDateKey(kMay7), "caf\xe9 in Windows-1252").ok());
        ASSERT_TRUE(doc->Store().CloseEntriesTable());
    }
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_TRUE(doc->EntryReadable());
    EXPECT_EQ(Text(*doc), QStringLiteral("caf\u00e9 in UTF-8"));
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    EXPECT_EQ(Text(*doc), QStringLiteral("caf\u00e9 in Windows-1252"));
    // Plain text is a readable entry, so the user is not warned about it.
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

// A journal whose table cannot be read is reported when it opens, and is not opened as an empty one.
TEST_F(JournalDocTest, AJournalWhoseTableCannotBeReadDoesNotOpen)
{
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    const QString path = doc->PathName();
    doc->OnCloseDocument(prompts);
    // An empty file has no table header, which is damage and must not be taken for a table without
    // entries.
    ASSERT_TRUE(testfiles::TruncateTo(Path(QStringLiteral("diary.DBF")), 0));
    prompts.Clear();
    EXPECT_EQ(manager.OpenJournal(path), nullptr);
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{QStringLiteral("The journal file %1 is incomplete or damaged and cannot be opened.")
                              .arg(Path(QStringLiteral("diary.DBF")))});
}

// While the program holds a journal, quillora-cli may read it but not write it; the program's save of the day is
// then still the only change.
TEST_F(JournalDocTest, QuilloraCliReadsButDoesNotWriteAJournalOpenHere)
{
    const QString cli = QStringLiteral(QUILLORA_BINARY_DIR "/src/cli/quillora-cli");
    CJournalDoc* doc = NewJournal();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText(*doc, QStringLiteral("precious entry"));
    // Saved without leaving the day, so the document is open on 3 May while the other program
    // tries to write that same day.
    ASSERT_TRUE(doc->OnSaveDocument(prompts));

    QByteArray out, err;
    EXPECT_EQ(testfiles::Run(cli, {"write", doc->PathName(), "19980503"}, &out, "x", &err), 1);
    EXPECT_EQ(err, "quillora-cli: The journal is open in Quillora; close it there first.\n");
    EXPECT_EQ(testfiles::Run(cli, {"read", doc->PathName(), "19980503"}, &out), 0);
    EXPECT_EQ(out, "precious entry\n");
    // The refused write left the stored entry as it was.
    EXPECT_EQ(Stored("19980503"), QStringLiteral("precious entry"));

    doc->OnCloseDocument(prompts);
    // The same command succeeds after the close, so the refusal came from the open journal and not
    // from the arguments.
    EXPECT_EQ(testfiles::Run(cli, {"write", Path("diary.QLB"), "19980503"}, &out, "x", &err), 0) << err.constData();
}

// Text without a colour of its own (RTF \cf0, an automatic colour, the journal font's black) is drawn in the
// palette's text colour, so that a dark desktop shows it, and is written back still without one; a colour of its
// own is kept.
TEST(EntryColours, UncolouredTextFollowsThePaletteAndIsWrittenBackUncoloured)
{
    // Black as the journal font's colour sets no foreground at all, while red sets one. The lowest
    // byte is red, so 0xFF there gives 255, 0, 0.
    EntryFontSpec font;
    ASSERT_TRUE(font.SetFace(QStringLiteral("DejaVu Sans")));
    font.height = 240;
    font.colour = 0;
    EXPECT_FALSE(JournalFontFormat(font).hasProperty(QTextFormat::ForegroundBrush));
    font.colour = 0x000000FF; // red, as 0x00BBGGRR
    EXPECT_EQ(JournalFontFormat(font).foreground().color(), QColor(255, 0, 0));

    // Index 0 and an automatic entry of the table (no components) are no colour; entry 2 is red.
    const QByteArray rtf = R"({\rtf1\ansi{\fonttbl{\f0 DejaVu Sans;}}{\colortbl;;\red255\green0\blue0;})"
                           R"(\f0\fs48\cf0 plain \cf1 auto \cf2 red\par})";
    QTextDocument entry;
    ASSERT_TRUE(ReadRtf(entry, rtf));
    QTextCursor typed(&entry);
    typed.movePosition(QTextCursor::End);
    // Text typed with the default font format joins the three words, to show that it stays without
    // a colour too.
    typed.insertText(QStringLiteral(" typed"), JournalFontFormat(EntryFontSpec{}));
    const QByteArray written = WriteRtf(entry);
    // Read back from the written form, so the checks cover the reader and the writer together.
    QTextDocument again;
    ASSERT_TRUE(ReadRtf(again, written));
    struct Case
    {
        const char* word;
        bool coloured;
    } cases[] = {{"plain", false}, {"auto", false}, {"red", true}, {"typed", false}};
    for (const Case& c : cases) {
        // find() selects the word and leaves the cursor at its end, so charFormat() describes the
        // word's last letter.
        const QTextCursor at = again.find(QString::fromLatin1(c.word));
        ASSERT_FALSE(at.isNull()) << c.word;
        EXPECT_EQ(at.charFormat().hasProperty(QTextFormat::ForegroundBrush), c.coloured) << c.word << written.data();
    }

    // Drawn on a dark palette: the uncoloured words come out light, the red one red, and nothing black.
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout takes the colour of text without a foreground from this palette.
    context.palette = dark;
    QImage image(600, 80, QImage::Format_RGB32);
    image.fill(dark.color(QPalette::Base));
    {
        // The painter has its own block so that it has finished with the image before the pixels
        // are read.
        QPainter painter(&image);
        again.documentLayout()->draw(&painter, context);
    }
    int light = 0, red = 0, black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // The limits keep the groups apart: the background is 30 in each component and so not
            // black, the text colour is 235 and counts as light, and pure red has no green.
            // Blended pixels between background and text do not fall below 20 in all three, so a
            // black pixel could come only from text drawn in black.
            light += p.red() > 200 && p.green() > 200;
            red += p.red() > 200 && p.green() < 60;
            black += p.red() < 20 && p.green() < 20 && p.blue() < 20;
        }
    EXPECT_GT(light, 50);
    EXPECT_GT(red, 20);
    EXPECT_EQ(black, 0);
}
