/*
 * Runs the thought dialog against a journal in a temporary directory and folders of theme tables.
 * A test hands the dialog a theme list, the store, the theme folder and a month and day, then
 * clicks its buttons or moves its theme list, and looks at the page shown, the clipboard or the
 * header file read back from disk. The journal has to exist first, because opening the dialog may
 * already write a theme into its header. The menu command is tested with a runner function in
 * place of the dialog.
 */
#include "ThemeFixtures.h"

#include "base/CCaptionButton.h"
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "thought/CThoughtDlg.h"
#include "thought/ThoughtOfTheDay.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The members depend on their order: m_store is built from m_prompts, and m_dir comes first so
// that the folder is removed only after the store is gone.
class ThoughtDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on the
        // folder and the journal being there.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_store.CreateJournal(JournalPath()));
    }
    QString JournalPath() const { return m_dir.filePath(QStringLiteral("Diary.QLB")); }
    // The theme kept in the header file itself.
    QString StoredTheme()
    {
        // A second store reads the file afresh, so a theme that was set only in the memory of
        // m_store does not show up here. The check is an EXPECT because an ASSERT cannot be used
        // in a function that returns a value.
        CJournalStore reread(m_prompts);
        reread.SetBasePath(JournalPath());
        EXPECT_EQ(reread.ReadHeader(), CJournalStore::HeaderStatus::Ok);
        return reread.Header().Theme();
    }
    QString Themes() const { return themefixtures::BuiltThemeFolder(); }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    CJournalStore m_store{m_prompts};
};

TEST_F(ThoughtDlgTest, OpensOnTheDayAndTheFirstThemeAndKeepsTheChoice)
{
    const QList<ThemeEntry> themes = FindThemes(Themes());
    ASSERT_EQ(themes.size(), 3);
    {
        // Page keys carry the year 2000, which is a leap year: month 2 and day 29 give 20000229, a
        // real day.
        CThoughtDlg dialog(themes, m_store, Themes(), 2, 29);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Thought of the Day for February 29"));
        EXPECT_EQ(dialog.ThemeList()->count(), 3);
        EXPECT_EQ(dialog.ThemeList()->currentText(), QStringLiteral("Reflections"));
        EXPECT_FALSE(dialog.TextArea()->toPlainText().trimmed().isEmpty());
        // The journal had no theme: the first one is written at opening.
        EXPECT_EQ(StoredTheme(), QStringLiteral("{j}refle.dbf"));

        const QString before = dialog.TextArea()->toPlainText();
        // The list is in name order: Reflections at 0, Seasons at 1, Writing prompts at 2.
        // Changing the index must write the header at once, while the dialog is still open, and
        // must leave the day alone.
        dialog.ThemeList()->setCurrentIndex(2);
        EXPECT_EQ(StoredTheme(), QStringLiteral("{j}promp.dbf"));
        EXPECT_NE(dialog.TextArea()->toPlainText(), before);
        EXPECT_EQ(dialog.Page().Key(), QStringLiteral("20000229"));
    }
    // The first dialog is already destroyed, so the choice can reach this one only through the
    // journal's header. Another day is used to show that the theme does not hang on the date.
    CThoughtDlg again(themes, m_store, Themes(), 7, 4);
    EXPECT_EQ(again.ThemeList()->currentText(), QStringLiteral("Writing prompts"));
}

TEST_F(ThoughtDlgTest, AnUnchangedThemeWritesNothing)
{
    ASSERT_TRUE(m_store.Header().SetTheme(QStringLiteral("{j}seasn.dbf")));
    // This write comes before the hook is set, so it is not counted below.
    ASSERT_TRUE(m_store.WriteHeader());
    int writes = 0;
    // The hook does the write itself and reports success only if a single call took all the bytes.
    // The header therefore still reaches the disk and can be read back at the end.
    m_store.SetHeaderWriteHookForTesting([&writes](int fd, const QByteArray& data) {
        ++writes;
        return ::write(fd, data.constData(), size_t(data.size())) == data.size();
    });
    CThoughtDlg dialog(FindThemes(Themes()), m_store, Themes(), 1, 1);
    EXPECT_EQ(dialog.ThemeList()->currentText(), QStringLiteral("Seasons"));
    // Opening on the theme already stored costs no write. Each change of index after that costs
    // exactly one: Reflections makes it 1, back to Seasons makes it 2.
    EXPECT_EQ(writes, 0);
    dialog.ThemeList()->setCurrentIndex(0);
    EXPECT_EQ(writes, 1);
    dialog.ThemeList()->setCurrentIndex(1);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(StoredTheme(), QStringLiteral("{j}seasn.dbf"));
}

TEST_F(ThoughtDlgTest, AStoredNameInAnotherCaseFindsItsTheme)
{
    // The name is set in memory and not written, since the dialog looks at the store's own header.
    // Seasons is not the first theme, so falling back to the first one would fail the check.
    ASSERT_TRUE(m_store.Header().SetTheme(QStringLiteral("{J}SEASN.DBF")));
    CThoughtDlg dialog(FindThemes(Themes()), m_store, Themes(), 1, 1);
    EXPECT_EQ(dialog.ThemeList()->currentText(), QStringLiteral("Seasons"));
}

TEST_F(ThoughtDlgTest, BackAheadInfoAndReturn)
{
    CThoughtDlg dialog(FindThemes(Themes()), m_store, Themes(), 3, 1);
    // Qt reports the children of a window that is not shown as invisible, so the visibility checks
    // below need the dialog on screen.
    dialog.show();
    // The day before March 1 is February 29, key 20000229, and one step ahead leads back to
    // 20000301.
    dialog.BackButton()->click();
    EXPECT_EQ(dialog.Page().Key(), QStringLiteral("20000229"));
    dialog.AheadButton()->click();
    EXPECT_EQ(dialog.Page().Key(), QStringLiteral("20000301"));

    dialog.InfoButton()->click();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Theme Information"));
    EXPECT_TRUE(dialog.TextArea()->toPlainText().contains(QLatin1String("Reflections")));
    EXPECT_FALSE(dialog.InfoButton()->isEnabled());
    // The condition is false only when a button is both hidden and disabled; one of the two is not
    // enough.
    for (CCaptionButton* b : {dialog.BackButton(), dialog.AheadButton(), dialog.PasteButton(), dialog.CloseButton()})
        EXPECT_FALSE(b->isVisible() || b->isEnabled());
    EXPECT_TRUE(dialog.ReturnButton()->isVisible() && dialog.ReturnButton()->isEnabled());
    // Another theme while the information shows: that theme's information.
    dialog.ThemeList()->setCurrentIndex(1);
    EXPECT_TRUE(dialog.TextArea()->toPlainText().contains(QLatin1String("Seasons")));

    // The day is kept while the information shows, so Return leads back to March 1 although the
    // theme was changed in between.
    dialog.ReturnButton()->click();
    EXPECT_EQ(dialog.Page().Key(), QStringLiteral("20000301"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Thought of the Day for March 1"));
    EXPECT_FALSE(dialog.ReturnButton()->isVisible());
    for (CCaptionButton* b : {dialog.BackButton(), dialog.AheadButton(), dialog.PasteButton(), dialog.CloseButton()})
        EXPECT_TRUE(b->isVisible() && b->isEnabled());
}

TEST_F(ThoughtDlgTest, PasteCopiesTheSelectionOrTheWholeThought)
{
    const QList<ThemeEntry> themes = FindThemes(Themes());
    {
        // This dialog has no selection, so the whole thought is pasted. It lives in a block of its
        // own because Paste closes it, and the selection case needs a new one.
        CThoughtDlg dialog(themes, m_store, Themes(), 6, 21);
        const QString whole = dialog.TextArea()->toPlainText();
        dialog.PasteButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(mime);
        EXPECT_EQ(mime->text(), whole);
        // The clipboard holds the thought twice, as plain text and as RTF, and both must come down
        // to the same text.
        EXPECT_EQ(RtfToPlainText(mime->data(QStringLiteral("text/rtf"))), whole);
    }
    CThoughtDlg dialog(themes, m_store, Themes(), 6, 21);
    QTextCursor cursor = dialog.TextArea()->textCursor();
    // The first call puts both anchor and position at 0; the second moves only the position, so
    // characters 0 to 3 are selected.
    cursor.setPosition(0);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    const QString part = cursor.selectedText();
    // textCursor() returns a copy, so the selection takes effect only once the cursor is set back.
    dialog.TextArea()->setTextCursor(cursor);
    dialog.PasteButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), part);
}

// A damaged journal whose repair was declined: its header is not written for a theme, and a read-only entry is
// offered no Paste.
TEST_F(ThoughtDlgTest, AJournalWhoseWritesAreRefusedKeepsItsHeaderAndTakesNoPaste)
{
    ASSERT_TRUE(m_store.OpenEntriesTable());
    ASSERT_TRUE(m_store.Entries()->WriteEntry(QStringLiteral("20240103"), "{\\rtf1 third\\par}").ok());
    ASSERT_TRUE(m_store.Entries()->WriteEntry(QStringLiteral("20240105"), "{\\rtf1 fifth\\par}").ok());
    // The table is closed before its file is changed by hand, so that no open table works on the
    // same bytes.
    ASSERT_TRUE(m_store.CloseEntriesTable());
    // The second record points at the first record's memo.
    const QString dbf = m_dir.filePath(QStringLiteral("Diary.DBF"));
    QByteArray bytes = testfiles::ReadAll(dbf);
    // The first record's pointer takes ten bytes from 97 + 9 = 106, and the second's lies 19 bytes
    // further on at 125. Bytes 106 to 115 are copied over 125 to 134, and the file keeps its
    // length.
    bytes.replace(97 + 19 + 9, 10, bytes.mid(97 + 9, 10));
    ASSERT_TRUE(testfiles::WriteAll(dbf, bytes));
    const QByteArray header = testfiles::ReadAll(JournalPath());

    ScriptedPrompts prompts;
    // The answer must be planned before the journal is opened, as the repair is offered during
    // opening. Even with No the journal opens, but it refuses writes.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    CJournalStore damaged(prompts);
    ASSERT_EQ(damaged.OpenJournal(JournalPath()), CJournalStore::OpenResult::Opened);
    ASSERT_TRUE(damaged.TakeJournal());
    ASSERT_TRUE(damaged.WritesRefused());
    // A known text on the clipboard makes a paste that should not happen visible.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    CThoughtDlg dialog(FindThemes(Themes()), damaged, Themes(), 6, 21);
    dialog.SetPasteAllowed(false);
    // With an ordinary journal both the opening without a stored theme and this change would write
    // the header. The byte comparison at the end covers both.
    dialog.ThemeList()->setCurrentIndex(2);
    EXPECT_FALSE(dialog.PasteButton()->isEnabled());
    // Qt ignores click() on a disabled button, so the dialog stays open and the clipboard is
    // untouched.
    dialog.PasteButton()->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    EXPECT_EQ(testfiles::ReadAll(JournalPath()), header);
}

// Paste is the default button; the pasted thought takes the journal's face and size in a paragraph of its own.
TEST_F(ThoughtDlgTest, APastedThoughtIsAParagraphInTheJournalFont)
{
    CThoughtDlg dialog(FindThemes(Themes()), m_store, Themes(), 6, 21);
    EXPECT_TRUE(dialog.PasteButton()->isDefault());
    dialog.PasteButton()->click();
    const QString thought = dialog.Pasted().toPlainText();
    ASSERT_FALSE(thought.isEmpty());

    QTextDocument entry;
    entry.setPlainText(QStringLiteral("Before after"));
    QTextCursor caret(&entry);
    // Position 7 lies just after "Before ", so the split leaves that space at the end of the first
    // paragraph.
    caret.setPosition(7);
    QTextCharFormat journal;
    journal.setFontFamilies({QStringLiteral("Georgia")});
    journal.setFontPointSize(15);
    InsertThought(caret, dialog.Pasted(), journal);
    EXPECT_EQ(entry.toPlainText(), QStringLiteral("Before \n") + thought + QStringLiteral("\nafter"));
    // The first and last blocks are the entry's own text and are skipped. A thought of one
    // paragraph gives three blocks, and only block 1 is checked; a longer one has all its
    // paragraphs checked.
    for (QTextBlock block = entry.findBlockByNumber(1); block.isValid() && block.blockNumber() < entry.blockCount() - 1;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            EXPECT_EQ(it.fragment().charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Georgia"));
            EXPECT_DOUBLE_EQ(it.fragment().charFormat().fontPointSize(), 15);
        }
    // setPlainText() clears the undo history, so the only thing left to undo is the insertion. A
    // single undo must take back the text and both paragraph breaks.
    entry.undo();
    EXPECT_EQ(entry.toPlainText(), QStringLiteral("Before after")) << "one undo step";
}

TEST_F(ThoughtDlgTest, ThemesSortByNameAndANameThatDoesNotFitIsNotStored)
{
    QTemporaryDir programDir;
    // File order and name order disagree on purpose: {j}aaa.dbf is called zebra and {j}zzz.dbf is
    // called Apple, so sorting by file name would fail.
    ASSERT_TRUE(themefixtures::MakeTheme(programDir.path(), QStringLiteral("{j}aaa.dbf"), QStringLiteral("zebra"),
                                         QStringLiteral("Z ")));
    ASSERT_TRUE(themefixtures::MakeTheme(programDir.path(), QStringLiteral("{j}zzz.dbf"), QStringLiteral("Apple"),
                                         QStringLiteral("A ")));
    // A file of a name too long for the header, and one that is no table.
    for (const char* ext : {".dbf", ".FPT", ".CDX"})
        ASSERT_TRUE(QFile::copy(programDir.filePath(QStringLiteral("{j}aaa") + QLatin1String(ext)),
                                programDir.filePath(QStringLiteral("{j}longername") + QLatin1String(ext))));
    ASSERT_TRUE(testfiles::WriteAll(programDir.filePath(QStringLiteral("{j}junk.DBF")), "not a table"));

    const QList<ThemeEntry> themes = FindThemes(programDir.path());
    // Four tables lie in the folder, and the one that cannot be read as a table is left out
    // without spoiling the others.
    ASSERT_EQ(themes.size(), 3);
    EXPECT_EQ(themes[0].name, QStringLiteral("Apple"));
    // The copy is called zebra as well, so these two tie on the name and are expected in the order
    // of their file names.
    EXPECT_EQ(themes[1].fileName, QStringLiteral("{j}aaa.dbf"));
    EXPECT_EQ(themes[2].fileName, QStringLiteral("{j}longername.dbf"));

    CThoughtDlg dialog(themes, m_store, programDir.path(), 4, 1);
    EXPECT_EQ(StoredTheme(), QStringLiteral("{j}zzz.dbf"));
    EXPECT_EQ(dialog.TextArea()->toPlainText(), QStringLiteral("A April 1"));
    dialog.ThemeList()->setCurrentIndex(2);
    EXPECT_EQ(dialog.TextArea()->toPlainText(), QStringLiteral("Z April 1")); // shown ...
    EXPECT_EQ(StoredTheme(), QStringLiteral("{j}zzz.dbf"));                   // ... but not kept
}

TEST_F(ThoughtDlgTest, WorksFromAReadOnlyProgramDirectory)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(themefixtures::CopyBuiltThemes(programDir.path()));
    for (const QString& f : QDir(programDir.path()).entryList(QDir::Files))
        QFile::setPermissions(programDir.filePath(f), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Without write permission on the folder, an ordinary user can create no file beside the
    // tables, so reading themes must not depend on that.
    QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::ExeOwner);
    const QList<ThemeEntry> themes = FindThemes(programDir.path());
    EXPECT_EQ(themes.size(), 3);
    CThoughtDlg dialog(themes, m_store, programDir.path(), 12, 31);
    EXPECT_FALSE(dialog.TextArea()->toPlainText().isEmpty());
    // Write permission must come back before programDir is destroyed, because files can be removed
    // only from a folder that may be written.
    QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ThoughtDlgTest, TheCommandOpensOnTheJournalsDayOrSaysThereAreNoThemes)
{
    CJournalDocManager manager(m_prompts);
    CJournalDoc* doc = manager.OpenJournal(JournalPath());
    ASSERT_TRUE(doc);
    // 1996 is a leap year, so this day exists. The command passes on only month and day, and the
    // year is dropped.
    ASSERT_TRUE(doc->GoToDay(JournalDate(1996, 2, 29), m_prompts));
    int month = 0, day = 0;
    // The runner takes the dialog's place: it notes what it was given and returns true, which the
    // command passes on as its own result.
    auto runner = [&](const QList<ThemeEntry>& themes, CJournalStore&, int m, int d) {
        EXPECT_EQ(themes.size(), 3);
        month = m;
        day = d;
        return true;
    };
    EXPECT_TRUE(ShowThoughtOfTheDay(*doc, m_prompts, Themes(), runner));
    EXPECT_EQ(month, 2);
    EXPECT_EQ(day, 29);

    QTemporaryDir empty;
    // The month is set back to 0 so that a second call of the runner would show. With no themes
    // the command gives a message and returns false without calling it.
    month = 0;
    EXPECT_FALSE(ShowThoughtOfTheDay(*doc, m_prompts, empty.path(), runner));
    EXPECT_EQ(month, 0);
    EXPECT_EQ(m_prompts.MessageTexts(), QStringList{QStringLiteral("You do not have any themes installed.")});
}

} // namespace
