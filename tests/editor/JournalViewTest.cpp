/*
 * Drives the journal view against a real journal on disk and checks the day shown, the text, the
 * fonts, the pictures and the messages that result. A typical test writes a few entries, moves to
 * a starting day, clears the recorded prompts, gives the view a command and then compares the
 * document's state with what was expected. Dialog answers are planned before the command, because
 * the command asks for them while it runs. The fixture takes the view down before the document;
 * the tests about outliving deliberately delete the document early and rely on the pointer to it
 * turning null.
 */
#include "ScriptedFontChooser.h"
#include "dates/CCalendarWnd.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "editor/CJournalView.h"
#include "editor/CalendarCommand.h"
#include "editor/EditorCommands.h"
#include "editor/EntryFonts.h"
#include "editor/EntryNavigation.h"
#include "editor/EntryPictureLoader.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/JournalHeader.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <tuple>

#include <gtest/gtest.h>

namespace {

using namespace cmd;

const JournalDate kMay1(1998, 5, 1);
const JournalDate kMay3(1998, 5, 3);
const JournalDate kMay5(1998, 5, 5);
const JournalDate kMay7(1998, 5, 7);
const JournalDate kMay9(1998, 5, 9);

// A real journal in a temporary folder with its view.
class JournalViewTest : public ::testing::Test
{
protected:
    // The order matters: the document needs the folder, and the view needs an open document. A
    // failed ASSERT here skips the test body, but TearDown still runs and copes with a null view
    // or document.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        doc = new CJournalDoc(prompts);
        ASSERT_TRUE(doc->OnNewDocument({m_dir.filePath("diary.qlb"), "Family Notes", QString()}, prompts));
        view = std::make_unique<CJournalView>(*doc, prompts);
        view->resize(500, 300);
        view->show();
        // Drops whatever was recorded while the journal was being created, so a test counts only
        // its own messages.
        prompts.Clear();
    }
    void TearDown() override
    {
        // The view refers to the document and so goes first. A test may have deleted the document
        // already; the QPointer is null then, and deleting null does nothing.
        view.reset();
        delete doc.data();
    }

    // Replaces the whole text through a cursor, as an edit of the document. The text stays unsaved
    // until the test saves it or moves to another day.
    void SetText(const QString& text)
    {
        QTextCursor cursor(doc->Editor());
        cursor.select(QTextCursor::Document);
        if (text.isEmpty())
            cursor.removeSelectedText();
        else
            cursor.insertText(text);
    }
    // Writes an entry through the editor, as the user would, and saves it.
    void WriteEntry(const JournalDate& day, const QString& text)
    {
        // The document is left on this day afterwards, so tests move to their starting day
        // themselves. A failed ASSERT ends only this helper, not the test that called it.
        ASSERT_TRUE(doc->GoToDay(day, prompts));
        SetText(text);
        // Saving an empty text takes the day's entry away, which later tests use to delete days.
        ASSERT_TRUE(doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr));
    }
    QString Shown() const { return EntryPlainText(*doc->Editor()); }

    // Declared first so that the folder is removed last, after the view and the prompts are gone.
    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    // A QPointer, because some tests delete the document themselves: it turns null at that moment,
    // which both TearDown and those tests rely on.
    QPointer<CJournalDoc> doc;
    std::unique_ptr<CJournalView> view;
};

// One navigation step: start on a day, give a command, then expect a day and at most one message.
// When the command finds nothing, the expected day equals the starting day.
struct NavigationCase
{
    JournalDate from;
    int command;
    JournalDate to;      // the day shown afterwards
    const char* message; // or nullptr
};

TEST_F(JournalViewTest, EntryNavigationBetweenTwoEntries)
{
    WriteEntry(kMay3, "third");
    WriteEntry(kMay7, "seventh");
    // With entries on May 3 and May 7 only, the cases start between them, on them and outside
    // them. From May 5, NextEntry lands on May 7; from May 7 it has nowhere to go, so the day
    // stays and a message comes. The starting day need not have an entry.
    const NavigationCase cases[] = {
        {kMay5, NextEntry, kMay7, nullptr},
        {kMay5, PreviousEntry, kMay3, nullptr},
        {kMay7, NextEntry, kMay7, kNoMoreEntries},
        {kMay1, PreviousEntry, kMay1, kNoMoreEntries},
        {kMay1, NextEntry, kMay3, nullptr},
        {kMay9, PreviousEntry, kMay7, nullptr},
        {kMay3, PreviousEntry, kMay3, kNoMoreEntries},
        {kMay9, FirstEntry, kMay3, nullptr},
        {kMay1, LastEntry, kMay7, nullptr},
    };
    for (const NavigationCase& c : cases) {
        ASSERT_TRUE(doc->GoToDay(c.from, prompts));
        // Cleared after the move, so that the list compared below holds only what the command
        // itself said.
        prompts.Clear();
        view->ExecuteCommand(c.command);
        EXPECT_EQ(doc->CurrentDay(), c.to) << FormatDateKey(c.from).toStdString() << " " << c.command;
        EXPECT_EQ(prompts.MessageTexts(), c.message ? QStringList{c.message} : QStringList{});
        if (c.message) {
            EXPECT_EQ(prompts.Messages()[0].icon, CUserPrompts::Icon::Exclamation);
        }
        // The right date alone would not show that the entry's text was loaded with it.
        if (c.to == kMay7) {
            EXPECT_EQ(Shown(), "seventh");
        }
        // Each command has to close the entries table again, whether it found an entry or not.
        EXPECT_FALSE(doc->Store().IsEntriesTableOpen());
    }
}

TEST_F(JournalViewTest, EntryNavigationInAnEmptyJournal)
{
    // NextEntry is the odd one out: in an empty journal it says there are no more entries, while
    // the other three say there are none yet.
    const std::pair<int, const char*> cases[] = {{FirstEntry, kNoEntriesYet},
                                                 {LastEntry, kNoEntriesYet},
                                                 {NextEntry, kNoMoreEntries},
                                                 {PreviousEntry, kNoEntriesYet}};
    ASSERT_TRUE(doc->GoToDay(kMay5, prompts));
    for (const auto& [command, message] : cases) {
        prompts.Clear();
        // The commands stay enabled without entries; the user learns of it from the message.
        EXPECT_TRUE(view->IsCommandEnabled(command));
        view->ExecuteCommand(command);
        EXPECT_EQ(prompts.MessageTexts(), QStringList{message}) << command;
        EXPECT_EQ(doc->CurrentDay(), kMay5);
    }
}

// Entries that cannot be read (here: the table held by another handle) stop the move with a word, not silently.
TEST_F(JournalViewTest, EntryNavigationOverEntriesThatCannotBeReadSaysSo)
{
    WriteEntry(kMay3, "third");
    // The move is made before the second handle is opened, so that only the commands below meet
    // the held table.
    ASSERT_TRUE(doc->GoToDay(kMay5, prompts));
    auto holder = EntriesTable::Open(m_dir.filePath("diary"), xbase::Access::ReadOnly);
    ASSERT_TRUE(holder.ok());
    // With a wait of 0 the commands give up on the held table at once. The old value is kept
    // because the setting is static and outlives this test.
    const int wait = std::exchange(EntriesTable::lockWaitMilliseconds, 0);
    for (int command : {FirstEntry, LastEntry, NextEntry, PreviousEntry}) {
        prompts.Clear();
        view->ExecuteCommand(command);
        EXPECT_EQ(prompts.MessageTexts(),
                  QStringList{"The entries of this journal cannot be read, so the entry cannot be found."})
            << command;
        // A failed lookup must leave the day in view as it was.
        EXPECT_EQ(doc->CurrentDay(), kMay5);
    }
    // Put back for the tests that run later in the same process.
    EntriesTable::lockWaitMilliseconds = wait;
}

// A damaged journal opened without its repair takes no typing, from the first entry shown on.
TEST_F(JournalViewTest, ADamagedJournalNotRepairedIsShownReadOnly)
{
    // Two entries are needed, written in this order: the damage below copies from the first record
    // to the second.
    WriteEntry(kMay3, "third");
    WriteEntry(kMay5, "fifth");
    // Taken now, because the document that knows the path is deleted before the journal is opened
    // again.
    const QString header = doc->PathName();
    view.reset();
    ASSERT_TRUE(doc->OnCloseDocument(prompts));
    delete doc.data();
    // The second day's record points at the first day's memo.
    const QString dbf = m_dir.filePath("diary.DBF");
    QByteArray bytes = testfiles::ReadAll(dbf);
    // Copies the ten bytes at offset 106 over the ten at offset 125. The two places are 19 bytes
    // apart, the length of one record, so it is the same field in the next record. As many bytes
    // go in as come out, so the file keeps its length.
    bytes.replace(97 + 19 + 9, 10, bytes.mid(97 + 9, 10));
    ASSERT_TRUE(testfiles::WriteAll(dbf, bytes));

    prompts.Clear();
    // Planned before the opening, since the question about the repair is asked inside
    // OnOpenDocument.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    doc = new CJournalDoc(prompts);
    ASSERT_TRUE(doc->OnOpenDocument(header, prompts));
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(prompts.Messages()[0].text.endsWith("Repair it now?"));
    view = std::make_unique<CJournalView>(*doc, prompts);
    // Checked twice: on the view as it is built, and again after a move, because loading another
    // day must not make the text editable.
    EXPECT_TRUE(view->isReadOnly());
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_TRUE(view->isReadOnly());
}

TEST_F(JournalViewTest, UnsavedTextAndEmptiedDaysDoNotCount)
{
    // Text typed on the day in view is no entry yet: the message comes and the text stays, unsaved.
    ASSERT_TRUE(doc->GoToDay(kMay5, prompts));
    // A move would save this text, so the text still being modified afterwards shows that
    // FirstEntry neither moved nor saved.
    SetText("not saved");
    view->ExecuteCommand(FirstEntry);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{kNoEntriesYet});
    EXPECT_EQ(Shown(), "not saved");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->CurrentDay(), kMay5);

    // Leaving a day saves its text, so the typed words are emptied before WriteEntry moves off May
    // 5.
    SetText("");
    WriteEntry(kMay3, "third");
    WriteEntry(kMay5, "fifth");
    WriteEntry(kMay7, "seventh");
    WriteEntry(kMay5, "");
    WriteEntry(kMay3, "");
    // May 3 and May 5 were written and then emptied, so May 7 is the only entry left. From May 1,
    // NextEntry must pass over both emptied days, and from May 7 there is nothing earlier.
    const NavigationCase cases[] = {
        {kMay1, NextEntry, kMay7, nullptr},
        {kMay9, PreviousEntry, kMay7, nullptr},
        {kMay7, PreviousEntry, kMay7, kNoMoreEntries},
        {kMay9, FirstEntry, kMay7, nullptr},
    };
    for (const NavigationCase& c : cases) {
        ASSERT_TRUE(doc->GoToDay(c.from, prompts));
        prompts.Clear();
        view->ExecuteCommand(c.command);
        EXPECT_EQ(doc->CurrentDay(), c.to) << FormatDateKey(c.from).toStdString() << " " << c.command;
        EXPECT_EQ(prompts.MessageTexts(), c.message ? QStringList{c.message} : QStringList{});
    }
}

TEST_F(JournalViewTest, NextAndPreviousDayFromTheKeypad)
{
    // One day after December 31, 1998 crosses month and year at once; the title then has to show
    // the new date with its weekday.
    ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 12, 31), prompts));
    view->setFocus();
    QTest::keyClick(view.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(doc->CurrentDay(), JournalDate(1999, 1, 1));
    EXPECT_EQ(doc->Title(), "Family Notes (Friday January 1, 1999)");

    // 2000 is divisible by 400 and so a leap year: the day before March 1 is February 29.
    ASSERT_TRUE(doc->GoToDay(JournalDate(2000, 3, 1), prompts));
    SetText("leap");
    QTest::keyClick(view.get(), Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(doc->CurrentDay(), JournalDate(2000, 2, 29));
    // The day left behind was saved on the way.
    view->ExecuteCommand(NextEntry);
    // From February 29, NextEntry can find March 1 only if the key press saved the text typed
    // there.
    EXPECT_EQ(doc->CurrentDay(), JournalDate(2000, 3, 1));
    EXPECT_EQ(Shown(), "leap");
}

TEST_F(JournalViewTest, JumpToADate)
{
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    SetText("typed");
    // Three answers that name no date: none at all, words that are not a date, and an empty text.
    // Each must leave the day and its unsaved text alone, without a message.
    for (const std::optional<QString>& answer :
         {std::optional<QString>(), std::optional<QString>("no date"), std::optional<QString>("")}) {
        prompts.PlanText(answer);
        view->ExecuteCommand(JumpToDate);
        EXPECT_EQ(doc->CurrentDay(), kMay3);
        EXPECT_TRUE(prompts.MessageTexts().isEmpty());
        // Still modified means that the day was neither saved nor read again.
        EXPECT_TRUE(doc->IsModified());
    }
    EXPECT_EQ(prompts.TextCaptions().back(), "Enter date to jump to");
    // The dialog shows the forms it reads, since it says nothing of what it cannot.
    EXPECT_EQ(prompts.TextHints().back(), UserDateFormsHint(QDate::currentDate(), QLocale()));

    prompts.PlanText(QString("1998-05-07"));
    view->ExecuteCommand(JumpToDate);
    EXPECT_EQ(doc->CurrentDay(), kMay7);
    EXPECT_EQ(doc->Title(), "Family Notes (Thursday May 7, 1998)");
    // The jump left May 3 with unsaved text. That PreviousEntry finds it shows that the jump saved
    // it first.
    view->ExecuteCommand(PreviousEntry);
    EXPECT_EQ(doc->CurrentDay(), kMay3);
    EXPECT_EQ(Shown(), "typed");
}

// Only a weight of exactly 700 is stored as bold: 600 and 400 give 0, but so does 900.
TEST_F(JournalViewTest, DefaultJournalFontIsBoldOnlyAtWeight700)
{
    auto chooser = std::make_shared<ScriptedFontChooser>();
    view->SetFontChooser(chooser);
    const EntryFontSpec before = doc->Store().Header().journalFont;
    // The chooser has no answer yet, which counts as Cancel. The header must keep its font, though
    // the chooser was opened with that font as its starting value.
    view->ExecuteCommand(DefaultJournalFont);
    EXPECT_EQ(doc->Store().Header().journalFont, before);
    ASSERT_EQ(chooser->shown.size(), 1u);
    EXPECT_EQ(chooser->shown[0].face, before.Face());
    EXPECT_EQ(chooser->captions[0], "Default journal font");

    for (const auto& [weight, bold] : {std::pair{600, 0}, std::pair{900, 0}, std::pair{700, 1}, std::pair{400, 0}}) {
        // The size is stored in twentieths of a point, so 13.5 becomes 270. The colour is stored
        // with red in the lowest byte: red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E,
        // together 0x1E140A.
        chooser->answer = FontChoice{"Liberation Mono", 13.5, QColor(10, 20, 30), weight, false, true, false};
        view->ExecuteCommand(DefaultJournalFont);
        const EntryFontSpec& font = doc->Store().Header().journalFont;
        EXPECT_EQ(font.bold, bold) << weight;
        EXPECT_EQ(font.height, 270);
        EXPECT_EQ(font.Face(), "Liberation Mono");
        EXPECT_EQ(font.colour, 0x1E140Au);
        EXPECT_EQ(font.underline, 1);
    }
    // The header on disk has it, and an empty entry starts typing in it.
    CJournalStore reread(prompts);
    // A second store reads the header from the file, so the comparison does not merely see the
    // first store's memory.
    reread.SetBasePath(m_dir.filePath("diary.qlb"));
    ASSERT_EQ(reread.ReadHeader(), CJournalStore::HeaderStatus::Ok);
    EXPECT_EQ(reread.Header().journalFont, doc->Store().Header().journalFont);
    // May 9 has no entry, so the typed letter cannot take its font from existing text.
    ASSERT_TRUE(doc->GoToDay(kMay9, prompts));
    view->setFocus();
    QTest::keyClicks(view.get(), "x");
    QTextCursor at(doc->Editor());
    // A cursor reports the format of the character before it, so position 1 gives that of the
    // typed letter.
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().fontFamilies().toStringList().value(0), "Liberation Mono");
}

TEST_F(JournalViewTest, DefaultTopicFontLeavesTheTextAlone)
{
    auto chooser = std::make_shared<ScriptedFontChooser>();
    view->SetFontChooser(chooser);
    SetText("some text");
    // The whole RTF is compared, so a change of formatting would show as well as a change of
    // words.
    const QByteArray before = WriteRtf(*doc->Editor());
    const EntryFontSpec journalFont = doc->Store().Header().journalFont;
    chooser->answer = FontChoice{"Liberation Serif", 20, QColor(200, 0, 0), 700, true, false, false};
    view->ExecuteCommand(DefaultTopicFont);
    EXPECT_EQ(doc->Store().Header().topicFont.Face(), "Liberation Serif");
    EXPECT_EQ(chooser->captions.back(), "Default topic font");
    EXPECT_EQ(doc->Store().Header().topicFont.bold, 1);
    EXPECT_EQ(doc->Store().Header().journalFont, journalFont);
    EXPECT_EQ(WriteRtf(*doc->Editor()), before);
}

TEST_F(JournalViewTest, CalendarMarksEntriesAndGoesToThePickedDay)
{
    WriteEntry(kMay3, "third");
    WriteEntry(kMay5, "fifth");
    WriteEntry(kMay7, "seventh");
    WriteEntry(kMay5, ""); // deleted: no mark
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));

    CalendarMarks marks{};
    JournalDate first;
    QPoint at;
    // The calendar runs its own event loop inside this call. The timer set here fires once that
    // loop is running, and its lambda then plays the user. What is checked later is copied out,
    // since the calendar is not at hand after the call.
    const bool moved = RunCalendarCommand(doc, view->viewport(), prompts, [&](CCalendarWnd& calendar) {
        QTimer::singleShot(0, &calendar, [&] {
            marks = calendar.Marks();
            first = calendar.FirstCell();
            at = calendar.pos();
            EXPECT_FALSE(doc->Store().IsEntriesTableOpen());
            testgui::SaveScreenshot(calendar.grab().toImage(), QStringLiteral("calendar-journal.png"));
            // Four steps right from May 3 reach May 7, and Return picks it.
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(&calendar, Qt::Key_Right);
            QTest::keyClick(&calendar, Qt::Key_Return);
        });
    });
    EXPECT_TRUE(moved);
    EXPECT_EQ(at, view->viewport()->mapToGlobal(QPoint(0, 0)));
    // Goes through every cell, so a wrong mark on a day of a neighbouring month would be noticed
    // too. May 5 must be unmarked, as its entry was emptied.
    for (int cell = 0; cell < kCalendarCells; ++cell) {
        const JournalDate day = first.AddDays(cell);
        EXPECT_EQ(marks[size_t(cell)], day == kMay3 || day == kMay7) << FormatDateKey(day).toStdString();
    }
    EXPECT_EQ(doc->CurrentDay(), kMay7);
    EXPECT_EQ(Shown(), "seventh");
}

TEST_F(JournalViewTest, CalendarOutlivesItsDocument)
{
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    // A plain pointer, as the call takes the document and the lambda deletes it; the fixture's own
    // pointer turns null on the way.
    CJournalDoc* gone = doc;
    // The view goes first, since the document is about to be deleted while the calendar is open.
    view.reset();
    const bool moved = RunCalendarCommand(gone, nullptr, prompts, [&](CCalendarWnd& calendar) {
        QTimer::singleShot(0, &calendar, [&] {
            delete gone;
            QTest::keyClick(&calendar, Qt::Key_PageDown); // the marks' callback meets no document
            QTest::keyClick(&calendar, Qt::Key_Return);
        });
    });
    // Return still picks a day, but with the document gone there is nothing to move, and the
    // command reports that.
    EXPECT_FALSE(moved);
    EXPECT_TRUE(doc.isNull());
}

} // namespace

namespace {

TEST_F(JournalViewTest, ViewOutlivesItsDocument)
{
    // The view is left alive without its document. Typing, a day move and the calendar command
    // must all pass without effect, and TearDown then deletes a null pointer.
    delete doc.data();
    view->setFocus();
    QTest::keyClicks(view.get(), "x");
    view->ExecuteCommand(NextDay);
    view->ExecuteCommand(Calendar);
    EXPECT_EQ(view->Document(), nullptr);
}

} // namespace

namespace {

// Builds an entry with one line of text and a JPEG of a single colour, written as hex. The picture
// has 800 by 400 pixels, but its goal size is 3000 by 1500 twips; at 1440 twips and 96 pixels to
// the inch that is 200 by 100.
QByteArray PhotoRtf(const QString& text, QRgb color)
{
    QImage photo(800, 400, QImage::Format_RGB32);
    photo.fill(color);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG");
    return "{\\rtf1\\ansi " + text.toLatin1() + "\\par{\\pict\\jpegblip\\picwgoal3000\\pichgoal1500\r\n" +
           jpeg.toHex() + "}\\par}";
}

TEST_F(JournalViewTest, APhotoDayShowsItsTextAtOnceAndItsPictureWhenDecoded)
{
    // Different colours, so that a picture landing on the wrong day can be told apart.
    for (const auto& [day, text, color] :
         {std::tuple{kMay3, "third", qRgb(200, 0, 0)}, std::tuple{kMay7, "seventh", qRgb(0, 0, 200)}}) {
        ASSERT_TRUE(doc->GoToDay(day, prompts));
        QTextCursor cursor(doc->Editor());
        ASSERT_TRUE(InsertRtf(cursor, PhotoRtf(QString::fromLatin1(text), color)));
        ASSERT_TRUE(doc->SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr));
    }
    ASSERT_TRUE(doc->GoToDay(kMay5, prompts));
    // Lets the decoding started by writing the two days finish, so that it cannot mix with what
    // follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Pictures()->Idle(); }));

    // The text is there as the day is; the picture is a box of its size until the worker has decoded it.
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    EXPECT_TRUE(Shown().startsWith("third"));
    // No events have run since the move, so the picture is still waiting to be decoded.
    ASSERT_EQ(EntryPicturesToDecode(*doc->Editor()).size(), 1);
    const QString name = EntryPicturesToDecode(*doc->Editor())[0].name;
    // Moving on before that drops the work: only the day in view gets its picture.
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Pictures()->Idle(); }));
    EXPECT_TRUE(EntryPicturesToDecode(*doc->Editor()).isEmpty());
    QImage shown;
    // Finds the picture the way the layout does: an image is a fragment whose format names a
    // resource of the document.
    for (QTextBlock block = doc->Editor()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                shown = doc->Editor()
                            ->resource(QTextDocument::ImageResource,
                                       QUrl(it.fragment().charFormat().toImageFormat().name()))
                            .value<QImage>();
    // 200 by 100, scaled by the screen's pixel ratio, and not the 800 by 400 of the file.
    EXPECT_EQ(shown.size(), QSize(200, 100) * view->devicePixelRatioF()) << "decoded at the size it is shown";
    // JPEG loses a little colour, hence the tolerance of 8 around the blue of May 7.
    EXPECT_NEAR(qBlue(shown.pixel(100, 50)), 200, 8);
    // The name is that of the May 3 picture; its image must not turn up in the document now
    // showing May 7.
    EXPECT_FALSE(doc->Editor()->resource(QTextDocument::ImageResource, QUrl(name)).isValid());

    // The same day read again (after a save, a search) shows its picture as soon as the event loop is back, with
    // nothing to decode.
    ASSERT_TRUE(doc->LoadEntry(CJournalDoc::TableUse::OpenHere));
    EXPECT_FALSE(EntryPicturesToDecode(*doc->Editor()).isEmpty()) << "the text comes first";
    // One pass of the event loop has to be enough, without a wait for the worker.
    QCoreApplication::processEvents();
    EXPECT_TRUE(EntryPicturesToDecode(*doc->Editor()).isEmpty());
    EXPECT_TRUE(view->Pictures()->Idle());
}

} // namespace

// An unbroken word wider than the window is never broken: not even by the layout made as the view takes the
// entry (a layout that may break anywhere costs time in the square of the word's length).
TEST_F(JournalViewTest, AWordWiderThanTheWindowIsNeverBrokenFromTheFirstLayoutOn)
{
    QTextCursor(doc->Editor()).insertText(QString(4000, QLatin1Char('w')));
    // The view from SetUp has already laid the text out. It goes, so that the new view's very
    // first layout can be watched.
    view.reset();
    // Every size of every layout the text gets, the view's own from the start.
    std::vector<QSizeF> sizes;
    const auto watch = [&] {
        QObject::connect(doc->Editor()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
                         [&](const QSizeF& size) { sizes.push_back(size); });
    };
    watch();
    // A view may give the document another layout object, and a connection to the old one would
    // hear nothing from it. Each change therefore connects the new layout as well.
    QObject::connect(doc->Editor(), &QTextDocument::documentLayoutChanged, watch);
    view = std::make_unique<CJournalView>(*doc, prompts);
    view->resize(400, 300);
    view->show();
    QCoreApplication::processEvents();
    // Adds the final size by hand, so the list has an entry even if no size change was signalled.
    sizes.push_back(doc->Editor()->documentLayout()->documentSize());
    EXPECT_GT(sizes.back().width(), view->viewport()->width()); // it runs past the window's edge
    // The limit is two line spacings and the margins: one line stays under it, while 4000 letters
    // broken at a width of 400 would need many lines and go far beyond it.
    const double oneLine = QFontMetricsF(doc->Editor()->defaultFont()).lineSpacing() * 2;
    for (const QSizeF& size : sizes)
        EXPECT_LT(size.height(), oneLine + 2 * doc->Editor()->documentMargin()) << "the word was broken";
    EXPECT_EQ(doc->Editor()->firstBlock().layout()->lineCount(), 1);
    EXPECT_EQ(doc->Editor()->toPlainText().size(), 4000); // nothing was added to break it
}
