// The Tools commands over a journal document: the preview before anything is written, the wait window and its
// Cancel, the day in view; and their dialogs as real windows.

#include "TransferFixture.h"

#include "store/MemoCipher.h"
#include "support/SealedJournals.h"

#include "transfer/CForeignImportDlg.h"
#include "transfer/ForeignCommands.h"
#include "transfer/QtForeignTransferDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The macro has to be a string literal, as it is joined to the rest when compiled. The trailing
// slash lets tests append a relative path.
const QString kData = QStringLiteral(QUILLORA_TEST_DATA_DIR "/import/");

// Gives the same choice at each call until the test changes it, so a command can be run twice
// without queueing again. An empty optional is what a dialog without a choice returns.
class ScriptedForeignDialogs : public CForeignTransferDialogs
{
public:
    std::optional<ForeignImportChoice> AskForeignImport(CUserPrompts&) override { return import; }
    std::optional<BookExportChoice> EditBookExport(const QString&, CUserPrompts&) override { return book; }
    std::optional<ForeignImportChoice> import;
    std::optional<BookExportChoice> book;
};

class ForeignCommandsTest : public TransferTest
{
protected:
    void SetUp() override
    {
        doc = NewJournal(QStringLiteral("diary"));
        ASSERT_NE(doc, nullptr);
        source = Path("journal.json");
        // The tests work on a copy in their own folder, so the path in the messages is known and
        // the shared test data is left alone.
        ASSERT_TRUE(QFile::copy(kData + "jrnl/journal.json", source));
        foreign.import = ForeignImportChoice{ForeignFormat::Jrnl, source, ExistingDay::Skip};
    }
    CJournalDoc* doc = nullptr;
    QString source;
    ScriptedForeignDialogs foreign;
};

TEST_F(ForeignCommandsTest, ThePreviewComesFirstAndNoWritesNothing)
{
    // One of the two days in the source already has an entry, which the preview must announce and,
    // under ExistingDay::Skip, the import must leave as it is.
    PutEntry(*doc, JournalDate(2021, 5, 4), "rain", prompts);
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    QTextCursor(doc->Editor()).insertText(QStringLiteral("typed, not yet saved"));

    prompts.PlanAnswer(CUserPrompts::Answer::No);
    ImportFromAnotherProgram(*doc, prompts, foreign);
    ASSERT_EQ(prompts.MessageTexts().size(), 1);
    // Three entries on two days: several entries of the source can share a day and then become one
    // entry in the journal.
    EXPECT_EQ(prompts.MessageTexts()[0], "2 days, 3 entries, 0 pictures\nFrom 2021-05-03 to 2021-05-04\n"
                                         "1 day already has an entry and will be skipped: 2021-05-04\n\n"
                                         "Import these entries?");
    // After No neither an entry nor the report file may exist; the preview has to work without
    // writing either.
    EXPECT_FALSE(Memo(*doc, "20210503").has_value());
    EXPECT_FALSE(QFile::exists(Path("IMPORT.LST")));
    EXPECT_EQ(Stored(*doc, "19980507"), "typed, not yet saved"); // the day in view was saved first

    prompts.Clear();
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    ImportFromAnotherProgram(*doc, prompts, foreign);
    EXPECT_TRUE(Stored(*doc, "20210503")->startsWith("08:15 Morning run."));
    EXPECT_EQ(Stored(*doc, "20210504"), "rain");
    ASSERT_EQ(prompts.Waits().size(), 1u);
    // The window names the skipped day too, as it follows the days of the source and not those
    // written.
    EXPECT_EQ(prompts.Waits()[0]->texts, (QStringList{"2021-05-03", "2021-05-04"}));
    EXPECT_TRUE(prompts.MessageTexts().last().startsWith("1 day imported.\n1 day already had an entry and was left "
                                                         "as it was; see " +
                                                         Path("IMPORT.LST")))
        << prompts.MessageTexts().last().toStdString();
    EXPECT_EQ(doc->CurrentDay(), kMay7);
    EXPECT_EQ(EntryPlainText(*doc->Editor()), "typed, not yet saved");
}

TEST_F(ForeignCommandsTest, CancelKeepsWhatCameInAndARefusedSourceWritesNothing)
{
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    // Cancel comes at the second day. The first is already in the journal and stays there; the
    // second is not begun.
    prompts.PlanWaitCancelAt(2);
    ImportFromAnotherProgram(*doc, prompts, foreign);
    EXPECT_TRUE(Memo(*doc, "20210503").has_value());
    EXPECT_FALSE(Memo(*doc, "20210504").has_value());

    prompts.Clear();
    // The file is still the jrnl one. The complaint is the sole message, so neither a preview nor
    // a question follows.
    foreign.import->format = ForeignFormat::DayOne;
    ImportFromAnotherProgram(*doc, prompts, foreign);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"This is not a Day One export: " + source});
}

TEST_F(ForeignCommandsTest, ADamagedDayIsNeitherReplacedNorAddedTo)
{
    const sealed::CheapKeys cheap;
    // May 3 is a day of the source as well, so the import runs into this entry once it is damaged.
    PutEntry(*doc, JournalDate(2021, 5, 3), "old words", prompts);
    CJournalStore& store = doc->Store();
    ASSERT_TRUE(store.SetPassword(QStringLiteral("secret")) && store.WriteHeader());
    ASSERT_TRUE(store.SwitchEncryption(true, QStringLiteral("secret")));
    // The damaged day must not be the one in the editor, so that the import is what meets it.
    ASSERT_TRUE(doc->GoToDay(kMay7, prompts));
    ASSERT_TRUE(sealed::AlterMemo(store.BasePath(), "20210503"));
    // The raw bytes are kept, since an unreadable entry can be compared in no other way.
    const QByteArray damaged = sealed::RawMemos(store.BasePath())["20210503"];
    for (const ExistingDay existing : {ExistingDay::Replace, ExistingDay::Append}) {
        prompts.Clear();
        foreign.import->existing = existing;
        prompts.PlanAnswer(CUserPrompts::Answer::Yes);
        ImportFromAnotherProgram(*doc, prompts, foreign);
        EXPECT_EQ(sealed::RawMemos(store.BasePath())["20210503"], damaged);
        // The second round appends to the May 4 entry that the first one brought in, so the start
        // of the text is checked and not the whole.
        EXPECT_TRUE(Stored(*doc, "20210504")->startsWith("12:00 Rain all day.")); // the rest comes in
        EXPECT_TRUE(testfiles::ReadAll(Path("IMPORT.LST"))
                        .contains(": 2021-05-03: the entry of that day is damaged and is kept as it is; not imported"));
        // What the import writes must be encrypted like the rest of the journal.
        for (const auto& [key, memo] : sealed::RawMemos(store.BasePath()))
            EXPECT_TRUE(IsEncryptedMemo(memo)) << key.toStdString();
    }
}

TEST_F(ForeignCommandsTest, ExportAsAnHtmlBookAsksBeforeReplacingAFile)
{
    PutEntry(*doc, kMay3, FormattedRtf(QStringLiteral("words")), prompts);
    foreign.book = BookExportChoice{BookExportChoice::Kind::Html, {}};
    foreign.book->options.range = ExportOptions::Range::EntireJournal;
    const QString book = Path("book.html");
    ASSERT_TRUE(testfiles::WriteAll(book, "old"));
    prompts.PlanFileName(book);
    // With No the old file must keep its content. The same export is then repeated with Yes and
    // replaces it.
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    ExportAsMarkdownOrHtml(*doc, prompts, foreign);
    EXPECT_EQ(testfiles::ReadAll(book), "old");

    prompts.PlanFileName(book);
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    ExportAsMarkdownOrHtml(*doc, prompts, foreign);
    EXPECT_TRUE(testfiles::ReadAll(book).startsWith("<!DOCTYPE html>"));

    // For Markdown the planned name is a folder, which gets one file for the day and its picture
    // under assets.
    foreign.book->kind = BookExportChoice::Kind::Markdown;
    const QString folder = Folder(QStringLiteral("md"));
    prompts.PlanFileName(folder);
    ExportAsMarkdownOrHtml(*doc, prompts, foreign);
    EXPECT_TRUE(QFile::exists(folder + "/1998-05-03.md"));
    EXPECT_TRUE(QFile::exists(folder + "/assets/1998-05-03-1.png"));
}

TEST_F(ForeignCommandsTest, TheDialogsGiveWhatIsChosen)
{
    CForeignImportDlg dialog(prompts);
    ASSERT_EQ(dialog.ProgramBox()->count(), 4);
    // The third of the four programs is Day One, which the caption of the file question and the
    // returned format both confirm.
    dialog.ProgramBox()->setCurrentIndex(2);
    prompts.PlanFileName(source);
    dialog.BrowseButton()->click();
    EXPECT_EQ(prompts.FileCaptions().back(), "Select the Day One export");
    dialog.ExistingButton(ExistingDay::Append)->click();
    const ForeignImportChoice choice = dialog.Choice();
    EXPECT_EQ(choice.format, ForeignFormat::DayOne);
    EXPECT_EQ(choice.source, source);
    EXPECT_EQ(choice.existing, ExistingDay::Append);
    // Without a source accept() has nothing to import and asks for one.
    dialog.SourceEdit()->clear();
    dialog.accept();
    EXPECT_EQ(prompts.MessageTexts().last(), "Choose the journal to import.");

    CExportDlg book(prompts, true, {});
    // The book export uses the ordinary export dialog with its texts changed: the button for the
    // Text format now stands for the HTML book, so code that reads the choice must map it that
    // way.
    MakeBookExportDialog(book);
    EXPECT_EQ(book.windowTitle(), "Export as Markdown or HTML");
    EXPECT_EQ(book.FormatButton(ExportOptions::Format::Text)->text(), "One HTML book (*.html)");
    EXPECT_TRUE(book.RangeButton(ExportOptions::Range::EntireJournal)->isChecked());
}

} // namespace
