/*
 * Imports files into a scratch journal and checks the stored entries, the list of files left out
 * and the messages. A test writes its files with File(), and Import() queues the overwrite answer
 * and the file names before running ImportBatch(), which takes the day from each file name. The
 * last test uses ImportIntoEntry() instead, which puts one file at the cursor. Files usually share
 * one folder, where IMPORT.LST also appears, so a second import in a test replaces the list of the
 * first.
 */
#include "TransferFixture.h"

#include "store/MemoCipher.h"
#include "support/SealedJournals.h"
#include "transfer/ImportFiles.h"
#include "xbase/FaultInjection.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Holds the journal that receives the entries and the folder that the files come from.
class ImportTest : public TransferTest
{
protected:
    void SetUp() override
    {
        doc = NewJournal(QStringLiteral("diary"));
        ASSERT_NE(doc, nullptr);
        in = Folder(QStringLiteral("in"));
    }
    // Returns the full path, the form in which the prompts hand over chosen files and in which the
    // list names them.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = in + QLatin1Char('/') + name;
        EXPECT_TRUE(testfiles::WriteAll(path, bytes));
        return path;
    }
    // With overwrite false, a day that has an entry keeps it and its file goes into the list.
    void Import(const QStringList& files, bool overwrite)
    {
        dialogs.imports.push_back(overwrite);
        prompts.PlanFileNames(files);
        ImportBatch(*doc, prompts, dialogs);
    }
    QByteArray List() const { return testfiles::ReadAll(in + QStringLiteral("/IMPORT.LST")); }

    CJournalDoc* doc = nullptr;
    QString in;
};

// The list begins with these lines even when no file was left out, so a list equal to this text
// means none was.
const QByteArray kListHead = "Files not imported because entries already existed.\r\n\r\n";

// Mixes a free day, a taken day, an impossible date and a name without a date, with unsaved text
// in view.
TEST_F(ImportTest, DateNamedFilesBecomeEntriesAndTheListNamesThoseLeftOut)
{
    PutEntry(*doc, kMay7, "kept entry", prompts);
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QTextCursor(doc->Editor()).insertText(QStringLiteral("typed, not yet saved"));

    const QString may13 = File("19980513.RTF", "{\\rtf1\\ansi {\\b May} thirteenth\\par}");
    const QString may7 = File("19980507.txt", "replacement");
    const QStringList files{may7, File("19980231.txt", "no such day"), File("notes.txt", "no date"), may13};
    Import(files, false);

    EXPECT_EQ(Stored(*doc, "19980513"), "May thirteenth");
    EXPECT_EQ(Stored(*doc, "19980507"), "kept entry");
    EXPECT_EQ(Stored(*doc, "19980503"), "typed, not yet saved"); // the day in view was saved first
    EXPECT_FALSE(Memo(*doc, "19980231").has_value());
    // Only the file whose day was taken is listed. The names that give no valid day are passed
    // over without an entry, a list line or a message.
    EXPECT_EQ(List(), kListHead + may7.toUtf8() + "\r\n");
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(in + "/IMPORT.LST").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(prompts.Waits().size(), 1u);
    EXPECT_EQ(prompts.Waits()[0]->line1, "Importing...");
    // The progress texts show the two files with valid days and not the other two.
    EXPECT_EQ(prompts.Waits()[0]->texts, (QStringList{"19980507.txt", "19980513.RTF"}));
    EXPECT_TRUE(prompts.Waits()[0]->closed);
    // The import must return to the day in view, with its text intact and nothing left to save.
    EXPECT_EQ(doc->CurrentDay(), kMay3);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "typed, not yet saved");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(prompts.FileCaptions().back(), "Select all files to import");

    Import(files, true);
    EXPECT_EQ(Stored(*doc, "19980507"), "replacement");
    // With overwriting on, the list is written anew and the earlier line is gone.
    EXPECT_EQ(List(), kListHead);
}

// Imports into an encrypted journal, then tries to overwrite an entry that can no longer be read.
TEST_F(ImportTest, IntoAnEncryptedJournalEveryMemoIsSealedAndADamagedDayIsKept)
{
    const sealed::CheapKeys cheap;
    PutEntry(*doc, kMay3, "old words of the third", prompts);
    CJournalStore& store = doc->Store();
    ASSERT_TRUE(store.SetPassword(QStringLiteral("secret")) && store.WriteHeader());
    ASSERT_TRUE(store.SwitchEncryption(true, QStringLiteral("secret")));
    prompts.Clear();
    Import({File("19980507.txt", "Walked to the harbour."), File("19980513.rtf", FormattedRtf("harbour lights"))},
           false);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    // Reads the memos as they lie in the file, without decryption: the old entry and the two
    // imported ones. Stored() would show the plain text either way.
    const auto raw = sealed::RawMemos(store.BasePath());
    ASSERT_EQ(raw.size(), 3u);
    for (const auto& [key, memo] : raw) {
        EXPECT_TRUE(IsEncryptedMemo(memo)) << key.toStdString();
        EXPECT_FALSE(memo.contains("harbour")) << key.toStdString();
    }
    EXPECT_EQ(Stored(*doc, "19980507"), "Walked to the harbour.");
    EXPECT_TRUE(Stored(*doc, "19980513")->contains("harbour lights"));

    // Overwriting a damaged day: that file fails and the memo stays as it was; the others are imported. (The day
    // in view is another.)
    ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 6, 1), prompts));
    ASSERT_TRUE(sealed::AlterMemo(store.BasePath(), "19980503"));
    // Taken after the damage, so the comparison below shows that the import did not touch even the
    // damaged bytes.
    const QByteArray damaged = sealed::RawMemos(store.BasePath())["19980503"];
    Import({File("19980503.txt", "new words"), File("19980507.txt", "Sailed instead.")}, true);
    EXPECT_EQ(sealed::RawMemos(store.BasePath())["19980503"], damaged);
    EXPECT_EQ(Stored(*doc, "19980507"), "Sailed instead.");
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{in + "/19980503.txt could not be imported (the entry of that day is damaged and is kept as "
                               "it is)."});
}

// The files are passed with the text file first, but .rtf sorts before .txt. Without overwriting,
// the RTF takes the day and the text file is listed; with overwriting, the text file comes second
// and wins.
TEST_F(ImportTest, TwoFilesForOneDayGoInNameOrder)
{
    const QStringList files{File("19980513.txt", "from text"), File("19980513.rtf", "{\\rtf1 from rtf\\par}")};
    Import(files, false);
    EXPECT_EQ(Stored(*doc, "19980513"), "from rtf");
    EXPECT_EQ(List(), kListHead + files[0].toUtf8() + "\r\n");

    Import(files, true);
    EXPECT_EQ(Stored(*doc, "19980513"), "from text");
}

// The list goes beside the chosen file, not into the fixture's usual folder.
TEST_F(ImportTest, OneFileWritesTheListInItsFolder)
{
    const QString other = Folder("other");
    const QString path = other + "/19980503.txt";
    // The single byte E9 is é in Windows-1252 and is not valid UTF-8 here, so the import has to
    // fall back to that code page.
    ASSERT_TRUE(testfiles::WriteAll(path, "caf\xe9 in Windows-1252\r\nsecond line"));
    Import({path}, false);
    EXPECT_EQ(Stored(*doc, "19980503"), QString::fromUtf8("café in Windows-1252\r\nsecond line"));
    EXPECT_EQ(testfiles::ReadAll(other + "/IMPORT.LST"), kListHead);
    EXPECT_FALSE(QFile::exists(in + "/IMPORT.LST"));
}

TEST_F(ImportTest, Utf16TextIsRead)
{
    // FF FE is the byte order mark of little-endian UTF-16.
    QByteArray bytes("\xff\xfe", 2);
    // The low byte goes first: € is U+20AC and becomes AC 20.
    for (const QChar c : QStringLiteral("\u00e9t\u00e9 \u20ac"))
        bytes.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    Import({File("19980503.txt", bytes)}, false);
    EXPECT_EQ(Stored(*doc, "19980503"), QStringLiteral("\u00e9t\u00e9 \u20ac"));
}

// Gives each day an entry, then imports a file for it that cannot be used. Overwriting is on, so
// only the failure protects the old text.
TEST_F(ImportTest, UnreadableFilesLeaveTheirDaysAsTheyWere)
{
    const QByteArray before = "the entry before";
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // In order: RTF that breaks off, an empty file, white space alone, RTF without text, and an
    // .rtf file that holds no RTF.
    const Case cases[] = {
        {"19980501.rtf", "{\\rtf1\\ansi {\\b trunc"},
        {"19980502.txt", ""},
        {"19980503.txt", "  \r\n\t \r\n"},
        {"19980504.rtf", "{\\rtf1}"},
        {"19980505.rtf", "plain words, no RTF"},
    };
    QStringList files;
    for (const Case& c : cases) {
        // The first eight characters of the name are the day, as in 19980501.
        PutEntry(*doc, DateFromKey(QString::fromLatin1(c.name).left(8)), before, prompts);
        files << File(QString::fromLatin1(c.name), c.bytes);
    }
    // Files that cannot be read: a folder of that name, a pipe, and one larger than the limit.
    PutEntry(*doc, JournalDate(1998, 5, 6), before, prompts);
    QDir(in).mkdir("19980506.txt");
    files << in + "/19980506.txt";
    PutEntry(*doc, JournalDate(1998, 5, 9), before, prompts);
    // Opening a pipe that has no writer normally blocks, so an import that did not check the file
    // type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(in + "/19980509.txt").constData(), 0600), 0);
    files << in + "/19980509.txt";
    PutEntry(*doc, JournalDate(1998, 5, 8), before, prompts);
    const QString huge = File("19980508.txt", "x");
    // Growing the file gives it one byte more than 64 MiB without having to write that much data.
    ASSERT_TRUE(QFile::resize(huge, 64ll * 1024 * 1024 + 1));
    files << huge;

    Import(files, true);
    for (const QString key :
         {"19980501", "19980502", "19980503", "19980504", "19980505", "19980506", "19980508", "19980509"})
        EXPECT_EQ(Stored(*doc, key), QString::fromUtf8(before)) << key.toStdString();
    // Five cases and three special files make the eight, reported in one message.
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith("8 files could not be imported; the first: " + files[0] + " ("))
        << prompts.MessageTexts()[0].toStdString();
}

// A folder in the place of IMPORT.LST makes the list impossible to write, and the valid file must
// then not be imported either.
TEST_F(ImportTest, ListThatCannotBeWrittenStopsBeforeAnything)
{
    QDir(in).mkdir("IMPORT.LST");
    Import({File("19980503.txt", "text")}, false);
    EXPECT_FALSE(Stored(*doc, "19980503").has_value());
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith("The list of files not imported, " + in +
                                                     "/IMPORT.LST, could not be written ("));
}

// As with exports, a link at the list's path is replaced and its target keeps its text.
TEST_F(ImportTest, ListReplacesALinkInsteadOfWritingThroughIt)
{
    const QString outside = Path("outside.txt");
    ASSERT_TRUE(testfiles::WriteAll(outside, "untouched"));
    ASSERT_TRUE(QFile::link(outside, in + "/IMPORT.LST"));
    Import({File("19980503.txt", "text")}, false);
    EXPECT_EQ(testfiles::ReadAll(outside), "untouched");
    EXPECT_FALSE(QFileInfo(in + "/IMPORT.LST").isSymLink());
    EXPECT_EQ(List(), kListHead);
}

// The cancel is planned at 3: the first file is already imported, the second is already listed
// because its day was taken, and the third is not imported. The list must still be written.
TEST_F(ImportTest, CancelKeepsWhatWasImported)
{
    PutEntry(*doc, kMay7, "kept", prompts);
    prompts.PlanWaitCancelAt(3);
    const QStringList files{File("19980503.txt", "one"), File("19980507.txt", "two"), File("19980513.txt", "three")};
    Import(files, false);
    EXPECT_EQ(Stored(*doc, "19980503"), "one");
    EXPECT_FALSE(Stored(*doc, "19980513").has_value());
    EXPECT_EQ(List(), kListHead + files[1].toUtf8() + "\r\n");
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Operation cancelled."});
}

// Three ways to end early: Cancel in the options dialog, no files chosen, and a failed save of the
// day in view.
TEST_F(ImportTest, CancelledDialogsAndAFailedSaveImportNothing)
{
    const QString file = File("19980503.txt", "text");
    prompts.Clear();
    dialogs.imports.push_back(std::nullopt);
    ImportBatch(*doc, prompts, dialogs);
    // After Cancel in the options dialog, the file dialog must not open.
    EXPECT_TRUE(prompts.FileCaptions().empty());
    Import({}, false);
    EXPECT_FALSE(QFile::exists(in + "/IMPORT.LST"));

    QTextCursor(doc->Editor()).insertText(QStringLiteral("edits"));
    xbase::fault::FailWritesAfter(0);
    Import({file}, false);
    xbase::fault::ClearWriteFailure();
    // The save comes before the list is written, so a failed save leaves no list behind.
    EXPECT_FALSE(QFile::exists(in + "/IMPORT.LST"));
    EXPECT_FALSE(Stored(*doc, "19980503").has_value());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "edits");
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith("The entry for "));
}

TEST_F(ImportTest, IntoTheEntryAtTheCaretAsOneEdit)
{
    ASSERT_TRUE(doc->GoToDay(kMay3, prompts));
    QTextCursor cursor(doc->Editor());
    cursor.insertText(QStringLiteral("before after"));
    // Clears the mark left by the typing, so that a modified document later on can only come from
    // the import.
    doc->Editor()->setModified(false);
    // "before " is seven characters long, so 7 to 12 selects "after".
    cursor.setPosition(7);
    cursor.setPosition(12, QTextCursor::KeepAnchor); // "after" selected

    // The .doc extension decides here: the content looks like RTF but is inserted as it stands, in
    // place of the selection.
    prompts.PlanFileName(File("piece.doc", "{\\rtf1 is read as text"));
    ImportIntoEntry(*doc, cursor, prompts);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "before {\\rtf1 is read as text");
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(prompts.FileCaptions().back(), "Select file to import");
    // One undo must bring back the selected word and remove the inserted text together.
    doc->Editor()->undo();
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "before after");

    // Moving without KeepAnchor drops the selection, so this import inserts and "after" stays, on
    // a new line because of the \par.
    cursor.setPosition(7);
    prompts.PlanFileName(File("piece.RTF", "{\\rtf1 {\\b bold} words\\par}"));
    ImportIntoEntry(*doc, cursor, prompts);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "before bold words\r\nafter");

    // The text before the broken file, which must neither be inserted in part nor change the
    // entry.
    const QString text = EntryPlainText(*doc->Editor());
    prompts.PlanFileName(File("broken.rtf", "{\\rtf1 {\\b never closed"));
    ImportIntoEntry(*doc, cursor, prompts);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), text);
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    EXPECT_TRUE(prompts.MessageTexts()[0].startsWith(in + "/broken.rtf could not be imported ("));
}

} // namespace
