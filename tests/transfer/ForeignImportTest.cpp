/*
 * Runs the importers for RedNotebook folders, jrnl files, Day One zips and Markdown notes against
 * real files and checks what ends up in a journal. A reader turns the foreign data into a
 * ForeignSource holding entries, notes and an error text; the fixture's Import() hands that to
 * ImportForeignEntries, and Entry() reads the stored RTF back, so formatting is checked after it
 * has been through storage. Tests of refusals and parsing stop at the ForeignSource and need no
 * journal. Fixture data is copied to a temporary folder first, because an import writes IMPORT.LST
 * beside its source.
 */
#include "transfer/ForeignImport.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "topics/ListFileEntries.h"
#include "topics/TopicFilter.h"
#include "transfer/DayOneReader.h"
#include "transfer/JrnlReader.h"
#include "transfer/RedNotebookReader.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <QTextTable>

#include <gtest/gtest.h>

#include <zip.h>

namespace {

// Ends in a slash, so a fixture's name can be appended directly.
const QString kData = QStringLiteral(QUILLORA_TEST_DATA_DIR "/import/");

// Copies a fixture folder (hidden files too) so that the import's list is written into the copy.
QString CopyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Folders themselves are not listed, so an empty folder in the fixture is not copied.
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // QFile::copy does not create folders, so the parent of each file has to exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy refuses to overwrite, so the target folder must not already hold these
        // files. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
    // Returning the target lets a call stand directly where a reader wants a path.
    return to;
}

// Gives the format of the first character of the first match. QTextDocument::find ignores case by
// default and searches within single paragraphs, so the text must not occur earlier in another
// case nor span two blocks.
QTextCharFormat FormatOf(const QTextDocument& doc, const QString& text)
{
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    // QTextCursor takes a non-const document; the cast is harmless here because the cursor is used
    // for reading alone.
    QTextCursor c(const_cast<QTextDocument*>(&doc));
    // charFormat() describes the character before the cursor. For a match starting at 10 the
    // cursor goes to 11, which reports the character at 10; at 10 it would report whatever
    // precedes the match.
    c.setPosition(found.selectionStart() + 1);
    return c.charFormat();
}

// Gives the paragraph of the first match, under the same search rules as FormatOf. After a miss
// the block is invalid, with empty text and no list.
QTextBlock BlockOf(const QTextDocument& doc, const QString& text)
{
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    return found.block();
}

// Lists paragraph texts in document order. Empty paragraphs count as items and table cells
// contribute their own, so an expected list has to name the blank separators too.
QStringList Blocks(const QTextDocument& doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks;
}

// Gives the kind of each image fragment in document order, so comparing the whole vector checks
// the number of pictures as well as their type.
std::vector<EntryObjectKind> Pictures(const QTextDocument& doc)
{
    std::vector<EntryObjectKind> kinds;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                kinds.push_back(EntryObjectKindOf(doc, it.fragment().charFormat().toImageFormat()));
    return kinds;
}

// Gives each test a new journal in its own temporary folder, with the entries table open for the
// whole test body.
class ForeignImportTest : public ::testing::Test
{
protected:
    // The journal must exist before its entries table can be opened. A failed ASSERT here keeps
    // the test body from running on a half-made store.
    void SetUp() override
    {
        ASSERT_TRUE(store.CreateJournal(m_dir.filePath("journal.QLB")));
        ASSERT_TRUE(store.OpenEntriesTable());
    }
    // Closing is checked too, so a test fails if the table cannot be closed properly after the
    // import.
    void TearDown() override { EXPECT_TRUE(store.CloseEntriesTable()); }

    QString Temp(const QString& name) const { return m_dir.filePath(name); }

    // Runs one import into the fixture's journal. The source is taken by const reference, so a
    // test can pass the same one to a dry run and then to the real import.
    ForeignImportSummary Import(const ForeignSource& source, ExistingDay existing = ExistingDay::Skip,
                                bool dryRun = false, const ForeignImportProgress& progress = {})
    {
        // A reader's refusal shows up here with its message, ahead of the puzzling failures that
        // would follow from a source without entries.
        EXPECT_EQ(source.error, QString());
        ForeignImportRequest request{existing, dryRun, progress};
        QTextCharFormat topicFont;
        // Bold and this blue mark topic headings; the RedNotebook test looks for the same colour
        // on "[Work]".
        topicFont.setFontWeight(QFont::Bold);
        topicFont.setForeground(QColor(0, 0, 160));
        QTextDocument work;
        return ImportForeignEntries(*store.Entries(), source, request, work, QTextCharFormat(), topicFont,
                                    TopicFilePath(store));
    }

    // The stored entry of a day, read back from its RTF.
    std::unique_ptr<QTextDocument> Entry(const QString& key)
    {
        // The document is returned even when the entry is missing or unreadable, so callers can
        // dereference the result; the test has already been marked as failed by then.
        auto doc = std::make_unique<QTextDocument>();
        const auto memo = store.Entries()->ReadEntry(key);
        EXPECT_TRUE(memo.ok() && memo->has_value()) << key.toStdString();
        if (memo.ok() && memo->has_value()) {
            EXPECT_TRUE(ReadRtf(*doc, **memo));
        }
        return doc;
    }
    bool Has(const QString& key) { return store.Entries()->Seek(key).value(); }
    // Reads the file whose path Import() passes on, so it shows the topics gathered from all days
    // of an import, not those of one entry.
    QStringList Topics() const { return ReadEntryFile(TopicFilePath(store), kTopicPieceLength); }

    // Members are destroyed in reverse order: the store goes first, then the prompts it was given,
    // and the folder with the journal files last. Keep this order when adding members.
    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    CJournalStore store{prompts};
};

TEST_F(ForeignImportTest, RedNotebookFolderKeepsItsMarkupPicturesAndCategories)
{
    const QString folder = CopyTree(kData + "rednotebook", Temp("rn"));
    // What RedNotebook's save leaves behind is not read.
    ASSERT_TRUE(testfiles::WriteAll(folder + "/2021-05.old.txt", "7: {text: 'an old copy'}\n"));
    // This would become 2021-07-01 and the old copy above 2021-05-07; further down both days are
    // checked to be absent.
    ASSERT_TRUE(testfiles::WriteAll(folder + "/2021-07.new.txt", "1: {text: 'half saved'}\n"));

    // A month that cannot be read is listed; the others come in.
    ASSERT_TRUE(QFile::link(folder + "/nowhere.txt", folder + "/2021-08.txt"));
    // The link's target does not exist, so opening 2021-08.txt fails even for a user who may read
    // everything, which removing permissions would not ensure.
    const ForeignSource source = ReadRedNotebookFolder(folder);
    // Exactly one note also shows that the .old and .new files were passed over without comment.
    ASSERT_EQ(source.notes.size(), 1);
    EXPECT_TRUE(source.notes[0].startsWith(folder + ": 2021-08.txt: cannot be read ("))
        << source.notes[0].toStdString();
    // The dry run has to count what a real import would bring while leaving both the journal and
    // the source folder untouched.
    const ForeignImportSummary dry = Import(source, ExistingDay::Skip, true);
    EXPECT_EQ(dry.days, 3);
    EXPECT_EQ(dry.pictures, 2);
    EXPECT_FALSE(Has("20210503"));
    EXPECT_FALSE(QFileInfo::exists(folder + "/IMPORT.LST"));

    // Importing the same source again must write the 3 days the dry run announced.
    const ForeignImportSummary summary = Import(source);
    EXPECT_EQ(summary.written, 3);
    EXPECT_FALSE(Has("20210507"));
    EXPECT_FALSE(Has("20210701"));

    const auto may3 = Entry("20210503");
    // d refers into may3, which therefore has to stay alive to the end of the test.
    const QTextDocument& d = *may3;
    EXPECT_GT(FormatOf(d, "Morning").fontPointSize(), FormatOf(d, "Woke").fontPointSize());
    EXPECT_TRUE(FormatOf(d, "bold coffee").font().bold());
    EXPECT_FALSE(FormatOf(d, "Woke").font().bold());
    EXPECT_TRUE(FormatOf(d, "slow").font().italic());
    EXPECT_TRUE(FormatOf(d, "underlined").font().underline());
    EXPECT_TRUE(FormatOf(d, "struck").font().strikeOut());
    // QFontInfo describes the font actually chosen on this machine, so the test needs an installed
    // monospaced font and does not depend on its name.
    EXPECT_TRUE(QFontInfo(FormatOf(d, "mono").font()).fixedPitch());
    // One newline joins lines; a blank line starts a paragraph; \\ breaks the line.
    EXPECT_EQ(BlockOf(d, "Woke").text(),
              "Woke early, bold coffee and slow reading, underlined, struck, mono. This line continues the paragraph.");
    // A forced break stays inside the paragraph as a line separator; a new block here would mean
    // that it had been turned into a paragraph.
    EXPECT_EQ(BlockOf(d, "A new paragraph").text(),
              QString("A new paragraph") + QChar::LineSeparator + "with a forced break.");
    EXPECT_TRUE(d.find("comment line").isNull());
    ASSERT_NE(BlockOf(d, "first bullet").textList(), nullptr);
    // Equal list pointers mean that both bullets belong to one list rather than to two lists of
    // one item.
    EXPECT_EQ(BlockOf(d, "first bullet").textList(), BlockOf(d, "second bullet").textList());
    EXPECT_EQ(BlockOf(d, "first bullet").textList()->format().style(), QTextListFormat::ListDisc);
    ASSERT_NE(BlockOf(d, "step one").textList(), nullptr);
    EXPECT_EQ(BlockOf(d, "step one").textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_FALSE(d.find("See the site (https://example.org/page) and 2021-06-01.").isNull()); // no link is kept
    EXPECT_FALSE(d.find("2021-06-01").isNull());
    // currentTable() is null outside a table, so this also shows that the cell text did not end up
    // as an ordinary paragraph.
    const QTextTable* table = QTextCursor(BlockOf(d, "apples")).currentTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    EXPECT_EQ(QTextCursor(BlockOf(d, "Count")).currentTable(), table);
    // Rows count from 0: the header cells are in row 0 and the first data row, "apples" and "3",
    // is row 1.
    EXPECT_EQ(table->cellAt(1, 0).firstCursorPosition().block().text(), "apples");
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), "3");
    EXPECT_TRUE(FormatOf(d, "Name").font().bold());
    EXPECT_EQ(Pictures(d), std::vector<EntryObjectKind>{EntryObjectKind::Png});
    EXPECT_FALSE(d.find("[picture missing: file:///nowhere/lost.jpg]").isNull());
    EXPECT_TRUE(summary.notes.join('\n').contains("picture missing: file:///nowhere/lost.jpg"));

    // Categories: a heading each with the entries as bullets; tags and hashtags a bare heading.
    const QStringList blocks = Blocks(d);
    // The comparison runs from "[Work]" to the end of the entry, so anything left over after the
    // last topic would fail it.
    const qsizetype work = blocks.indexOf("[Work]");
    ASSERT_GE(work, 0) << blocks.join('|').toStdString();
    // The category with its entries comes first; the bare headings follow.
    EXPECT_EQ(blocks.mid(work),
              (QStringList{"[Work]", "Called the bank", "Wrote the report", "[Cinema]", "[garden]", "[walk]"}));
    EXPECT_NE(BlockOf(d, "Called the bank").textList(), nullptr);
    EXPECT_EQ(FormatOf(d, "[Work]").foreground().color(), QColor(0, 0, 160));
    // The topic file is sorted without regard to case, which puts "garden" between "Cinema" and
    // "Reading" and "walk" before "Work".
    EXPECT_EQ(Topics(), (QStringList{"Cinema", "garden", "Reading", "walk", "Work"}));
    EXPECT_EQ(EntryPlainText(*Entry("20210601")), "June begins. Same paragraph, café and €.");
    EXPECT_TRUE(QFileInfo::exists(folder + "/IMPORT.LST"));
}

TEST(ComposeTest, ControlCharactersNeverReachTheEntry)
{
    // Found by fuzzing: the entry's RTF would not keep them, so the entry read back differed from the one made.
    ForeignEntry html;
    html.kind = ForeignEntry::Body::Html;
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow,
    // and "b" is one. QStringLiteral takes its length from the array, so the \x00 inside the
    // picture name is kept rather than ending the string.
    const QString markup = QStringLiteral("a\x01"
                                          "b [\"\"gone\x00x\"\".png]");
    html.body = RedNotebookMarkupToHtml(markup, QDir::tempPath(), &html.pictures);
    ForeignEntry plain;
    plain.title = QStringLiteral("t\x02itle");
    // DEL has to go but the tab after it has to stay, so "c\x7f\td" becomes "c", tab, "d".
    plain.body = QStringLiteral("c\x7f\td");
    plain.tags = {QStringLiteral("ta\x03g")};
    QTextDocument text;
    QTextCursor cursor(&text);
    (void)ComposeForeignDay(cursor, {&html, &plain}, {}, {}, {});
    // An empty block separates the two entries and the tag comes last. No time was set on the
    // plain entry, so its title stands without one.
    EXPECT_EQ(Blocks(text), (QStringList{"ab [picture missing: gonex.png]", "", "title", "c\td", "[tag]"}));
}

// Checks the limits of the preview: ten dates on the line of existing days and twenty notes, each
// followed by a count of the rest.
TEST(ComposeTest, APreviewOfYearsStaysShort)
{
    ForeignImportSummary summary;
    summary.days = 12;
    summary.entries = 12;
    summary.first = QDate(2021, 1, 1);
    summary.last = QDate(2021, 1, 12);
    // Twelve existing days are two more than the line names, hence "2021-01-10 and 2 more".
    for (int d = 1; d <= 12; ++d)
        summary.existing << ListDate(QDate(2021, 1, d));
    summary.notes = QStringList(25, QStringLiteral("a note"));
    const QStringList shortened = ForeignImportPreview(summary, ExistingDay::Replace);
    // Three lines of summary, 20 of the 25 notes, and one last line for the other 5.
    ASSERT_EQ(shortened.size(), 3 + 20 + 1);
    EXPECT_TRUE(shortened[2].startsWith("12 days already have an entry and will be replaced: 2021-01-01, "));
    EXPECT_TRUE(shortened[2].endsWith("2021-01-10 and 2 more")) << shortened[2].toStdString();
    EXPECT_EQ(shortened.last(), "and 5 more");
    // With false as the last argument nothing is cut: all 25 notes and all twelve dates appear,
    // and the closing count is gone.
    const QStringList full = ForeignImportPreview(summary, ExistingDay::Append, false);
    EXPECT_EQ(full.size(), 3 + 25);
    EXPECT_TRUE(full[2].endsWith("will be added to: 2021-01-01, 2021-01-02, 2021-01-03, 2021-01-04, 2021-01-05, "
                                 "2021-01-06, 2021-01-07, 2021-01-08, 2021-01-09, 2021-01-10, 2021-01-11, 2021-01-12"));
}

TEST(RedNotebookTest, HashtagsFollowRedNotebooksRule)
{
    // Tags come out in lower case, beyond ASCII too. Pure numbers, six-digit hex colours and words
    // starting with "include" are no tags, nor is "#FF00AAx", though "#1a" is one. A "#" after a
    // letter, "&" or another "#" starts none, while an opening bracket before it is fine.
    const struct
    {
        const char* text;
        // Expected in order of appearance: "#a1 #1a" gives a1, then 1a.
        QStringList tags;
    } cases[] = {
        {"#garden and #Walk", {"garden", "walk"}},
        {"#123 #FF00AA #ff00aa #include #includes", {}},
        {"#FF00AAx #a1 #1a", {"a1", "1a"}},
        {"mail#tag &#38; ##double", {}},
        {"(#Äpfel) #snake_case", {"äpfel", "snake_case"}},
    };
    // The literals are UTF-8 bytes and have to be decoded as such, or "Äpfel" would arrive
    // garbled.
    for (const auto& c : cases)
        EXPECT_EQ(RedNotebookHashtags(QString::fromUtf8(c.text)), c.tags) << c.text;
}

TEST(RedNotebookTest, MonthFilesThatAreWrongRefuseTheFolder)
{
    // The broken month also pins down the position in the message, counted from 1: in "   bad: [1,
    // 2" three spaces and "bad" fill columns 1 to 6, so column 7 is the colon. A list at the top
    // level is valid YAML but is refused like an empty folder.
    const struct
    {
        const char* month; // contents of 2021-05.txt, or nullptr for none
        const char* error; // the start of the message, or nullptr when it reads
        QStringList tags;
    } cases[] = {
        {"3:\n  Tags: {holiday: null, sea: null}\n  text: x\n", nullptr, {"holiday", "sea"}},
        // An alias names one map under every category; what one day brings stays within bounds.
        {"3:\n  Tags: &t {a: null, b: null}\n  X: *t\n  Y: *t\n  text: x\n", nullptr, {"a", "b"}},
        {"3:\n  text: x\n   bad: [1, 2\n", "2021-05.txt is not valid YAML (line 3, column 7", {}},
        {"- a list\n", "This is not a RedNotebook data folder: ", {}},
        {nullptr, "This is not a RedNotebook data folder: ", {}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case's month file from being read in the next.
        QTemporaryDir dir;
        if (c.month) {
            ASSERT_TRUE(testfiles::WriteAll(dir.filePath("2021-05.txt"), c.month));
        }
        const ForeignSource source = ReadRedNotebookFolder(dir.path());
        if (c.error) {
            EXPECT_TRUE(source.error.contains(QString::fromUtf8(c.error))) << source.error.toStdString();
            // A refusal must be complete: no entries may come along with an error.
            EXPECT_TRUE(source.entries.empty());
        } else {
            EXPECT_EQ(source.error, QString());
            ASSERT_EQ(source.entries.size(), 1u);
            // In the alias case the same map stands under Tags, X and Y, yet a and b are each
            // expected once.
            EXPECT_EQ(source.entries[0].tags, c.tags);
        }
    }
}

// The JSON export and the plain file of one jrnl journal give the same entries.
class JrnlImportTest : public ForeignImportTest, public ::testing::WithParamInterface<const char*>
{
};

// Runs once for each file named in the instantiation below, with identical expectations, so a
// difference between the two jrnl parsers fails one of the runs.
TEST_P(JrnlImportTest, EntriesOfADayBecomeSectionsInTimeOrder)
{
    const QString file = Temp(GetParam());
    // The copy puts the import's list into the temporary folder instead of the test data.
    ASSERT_TRUE(QFile::copy(kData + "jrnl/" + GetParam(), file));
    const ForeignImportSummary summary = Import(ReadJrnlFile(file));
    EXPECT_EQ(summary.days, 2);
    EXPECT_EQ(summary.entries, 3);
    const auto may3 = Entry("20210503");
    // The time precedes the title on its line, an empty block separates the entries, and the
    // topics of both entries are gathered once at the end of the day.
    EXPECT_EQ(Blocks(*may3),
              (QStringList{"08:15 Morning run.", "Five km along the @river.", "", "21:40 Evening at the desk.",
                           "Long day at @work.", "Two reports done.", "[river]", "[Starred]", "[work]"}));
    EXPECT_TRUE(FormatOf(*may3, "Morning run").font().bold());
    // The title is bold but the time before it is not, so they need separate formats within one
    // block.
    EXPECT_FALSE(FormatOf(*may3, "08:15").font().bold());
    EXPECT_EQ(Blocks(*Entry("20210504")), QStringList{"12:00 Rain all day."});
    EXPECT_EQ(Topics(), (QStringList{"river", "Starred", "work"}));
}

INSTANTIATE_TEST_SUITE_P(JsonAndPlain, JrnlImportTest, ::testing::Values("journal.json", "journal.txt"));

TEST(JrnlTest, BadFilesAreRefusedWithTheirReason)
{
    // The texts checked differ by cause: encrypted content gets advice on exporting, broken JSON a
    // position, and readable content of another kind a plain refusal.
    const struct
    {
        // A QByteArray with an explicit length is needed for the binary case, whose zero byte
        // would end a C string. Its 12 bytes are five escaped ones and the seven characters of "
        // binary".
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {"gAAAAABhZ2VudGx5IGVuY3J5cHRlZCBieSBqcm5s", "This jrnl journal is encrypted; export it first with jrnl "
                                                     "--export json."},
        {QByteArray("\x01\x9c\xfe\x00\x88 binary", 12),
         "This jrnl journal is encrypted; export it first with jrnl --export json."},
        {"{\n  \"entries\": [\n    {\"title\": }\n  ]\n}", "is not valid JSON (line 3, column"},
        {"{\"journals\": []}", "This is not a jrnl journal: "},
        {"Dear diary,\nno dates here.\n", "This is not a jrnl journal: "},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(testfiles::WriteAll(dir.filePath("j.txt"), c.bytes));
        const ForeignSource source = ReadJrnlFile(dir.filePath("j.txt"));
        EXPECT_TRUE(source.error.contains(QString::fromUtf8(c.error))) << source.error.toStdString();
    }
}

TEST(JrnlTest, OlderExportsTakeTheirTagsFromTheText)
{
    QTemporaryDir dir;
    // Neither entry has a "tags" field. "@work" is in the journal's own list and becomes a tag,
    // while "@home" is not listed and stays ordinary text. The second entry has a date that does
    // not exist, 30 February.
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("old.json"),
                                    R"({"tags": {"@work": 1}, "entries": [{"title": "At @work.", "body": "and @home",)"
                                    R"( "date": "2020-01-02", "time": "09:30", "starred": false},)"
                                    R"( {"title": "x", "body": "", "date": "2020-02-30", "time": "09:30"}]})"));
    const ForeignSource source = ReadJrnlFile(dir.filePath("old.json"));
    ASSERT_EQ(source.entries.size(), 1u);
    EXPECT_EQ(source.entries[0].tags, QStringList{"work"}); // the journal's own tag list says which words are tags
    EXPECT_EQ(source.entries[0].time, QTime(9, 30));
    // The entry with the impossible date is left out and reported; it does not make the reader
    // refuse the file.
    ASSERT_EQ(source.notes.size(), 1);
    EXPECT_TRUE(source.notes[0].contains("2020-02-30")) << source.notes[0].toStdString();
}

// Imports the same two days under each setting: 2021-05-03 always has an entry beforehand, and
// 2021-05-09 is new to the journal in the first round.
TEST_F(ForeignImportTest, ExistingDaysAreSkippedReplacedOrAddedTo)
{
    const struct
    {
        ExistingDay existing;
        QStringList may3;
        // What follows the source file's path in IMPORT.LST; empty when the day must not be
        // listed.
        QByteArray list;
    } cases[] = {
        {ExistingDay::Skip, {"kept"}, ": 2021-05-03\r\n"},
        {ExistingDay::Replace, {"08:15 Morning run.", "Five km along the @river."}, ""},
        {ExistingDay::Append, {"kept", "", "08:15 Morning run.", "Five km along the @river."}, ""},
    };
    for (const auto& c : cases) {
        // The rounds share one journal, so the day is set back to "kept" before each of them.
        ASSERT_TRUE(store.Entries()->WriteEntry("20210503", "{\\rtf1\\ansi kept\\par}").ok());
        const QString file = Temp("one.json");
        QFile::remove(file);
        ASSERT_TRUE(testfiles::WriteAll(file, R"({"entries": [{"title": "Morning run.", "body": "Five km along the )"
                                              R"(@river.", "date": "2021-05-03", "time": "08:15", "tags": []},)"
                                              R"( {"title": "New day", "body": "", "date": "2021-05-09",)"
                                              R"( "time": "10:00", "tags": []}]})"));
        const ForeignImportSummary summary = Import(ReadJrnlFile(file), c.existing);
        // From the second round on 2021-05-09 exists as well, left by the round before, so the
        // first existing day is compared rather than the whole list.
        EXPECT_EQ(summary.existing.value(0), "2021-05-03");
        EXPECT_EQ(Blocks(*Entry("20210503")), c.may3);
        EXPECT_TRUE(Has("20210509"));
        const QByteArray list = testfiles::ReadAll(Temp("IMPORT.LST"));
        // The heading is expected in every round, even when no day was skipped.
        EXPECT_TRUE(list.startsWith("Files not imported because entries already existed.\r\n\r\n"));
        if (!c.list.isEmpty()) {
            EXPECT_TRUE(list.contains(file.toUtf8() + c.list)) << list.constData();
        } else {
            // The Skip round listed this day, so its absence now shows that the list is written
            // anew by each import and not added to.
            EXPECT_FALSE(list.contains("2021-05-03"));
        }
    }
}

TEST_F(ForeignImportTest, ACancelledImportKeepsTheDaysThatCameInWhole)
{
    const QString file = Temp("journal.json");
    ASSERT_TRUE(QFile::copy(kData + "jrnl/journal.json", file));
    std::vector<QDate> told;
    // The callback returns true to go on. It agrees to day 1 of 2 and refuses at day 2, which ends
    // the import.
    const ForeignImportSummary summary =
        Import(ReadJrnlFile(file), ExistingDay::Skip, false, [&](int done, int total, const QDate& day) {
            EXPECT_EQ(total, 2);
            told.push_back(day);
            return done == 1;
        });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.written, 1);
    // The second day was announced but not stored, so the callback runs before that day is written
    // and can still prevent it.
    EXPECT_EQ(told, (std::vector<QDate>{QDate(2021, 5, 3), QDate(2021, 5, 4)}));
    // Nine blocks are the complete day, topics included, as the jrnl test above lists them; fewer
    // would mean a day cut short.
    EXPECT_EQ(Blocks(*Entry("20210503")).size(), 9);
    EXPECT_FALSE(Has("20210504"));
}

TEST_F(ForeignImportTest, DayOneZipPlacesEntriesInTheirOwnTimeZones)
{
    const QString zip = Temp("export.zip");
    ASSERT_TRUE(QFile::copy(kData + "dayone/export.zip", zip));
    const ForeignImportSummary summary = Import(ReadDayOneZip(zip));
    EXPECT_EQ(summary.days, 2);
    const QString notes = summary.notes.join('\n');
    // A video, an unknown time zone and a missing photo each leave a note, and the import still
    // goes through.
    EXPECT_TRUE(notes.contains("video V1 not imported")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("time zone Mars/Olympus_Mons unknown")) << notes.toStdString();
    EXPECT_TRUE(notes.contains("picture missing: photos/0123456789abcdef0123456789abcdef.jpeg")) << notes.toStdString();

    // 22:30 UTC in Berlin is half past midnight of the 4th; 03:10 UTC on the 4th in New York is still the 3rd.
    const auto may4 = Entry("20210504");
    // Berlin is two hours ahead of UTC in May, so 22:30 becomes 00:30 on the next day. The entry
    // has no title, so the time forms a block of its own.
    EXPECT_EQ(Blocks(*may4).first(), "00:30");
    EXPECT_TRUE(FormatOf(*may4, "photo").font().bold());
    EXPECT_EQ(Pictures(*may4), (std::vector<EntryObjectKind>{EntryObjectKind::Png, EntryObjectKind::Png}));
    EXPECT_TRUE(Blocks(*may4).mid(Blocks(*may4).indexOf("[travel]")) ==
                (QStringList{"[travel]", "[Berlin]", "[Starred]"}));
    const auto may3 = Entry("20210503");
    const QStringList blocks = Blocks(*may3);
    EXPECT_EQ(blocks.first(), "09:00");
    EXPECT_TRUE(blocks.contains("23:10")) << blocks.join('|').toStdString();
    // New York is four hours behind in May, which turns 03:10 into 23:10 on the day before.
    // Sections follow this local time.
    EXPECT_LT(blocks.indexOf("09:00"), blocks.indexOf("23:10"));
    EXPECT_TRUE(FormatOf(*may3, "still").font().italic());
    // The missing photo leaves a placeholder in the text besides its note in the summary.
    EXPECT_FALSE(may3->find("[picture missing: photos/0123456789abcdef0123456789abcdef.jpeg]").isNull());
}

TEST(DayOneTest, HeicPhotosBecomePng)
{
    // A failed conversion becomes an empty array, which gives a null image and is caught by the
    // ASSERT below.
    const QByteArray png = HeicToPng(testfiles::ReadAll(kData + "blue.heic")).value_or(QByteArray());
    const QImage image = QImage::fromData(png, "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(8, 6));
    // HEIC compression may be lossy, so blue may differ from 255 by up to 7.
    EXPECT_LT(qAbs(image.pixelColor(3, 3).blue() - 0xff), 8);
}

// A zip whose members are named as the caller says.
bool WriteZip(const QString& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    int error = 0;
    // ZIP_TRUNCATE discards whatever the path held before, so the archive contains just the given
    // members.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return false;
    for (const auto& [name, bytes] : members) {
        // With 0 as the last argument libzip neither copies nor frees the bytes. It reads them at
        // zip_close, so members must stay alive until then.
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_RAW) < 0)
            return false;
    }
    // The archive is written to disk here, so the result of closing decides whether the file
    // exists as asked.
    return zip_close(za) == 0;
}

TEST(DayOneTest, ArchivesThatAreNoExportOrNameOutsideAreRefusedWhole)
{
    // A journal that reads well alone, as the last case shows; where it is paired with another
    // member, that member is the reason for the refusal.
    const std::string journal =
        R"({"metadata": {}, "entries": [{"creationDate": "2021-05-03T10:00:00Z", "timeZone": "UTC", "text": "x"}]})";
    // The refused names climb out of the folder, use a backslash or are absolute. One such member
    // rejects the archive, even beside a good journal.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> members;
        const char* error;
    } cases[] = {
        {{{"Journal.json", journal}, {"../evil.png", "x"}}, "holds a member that is not imported: ../evil.png"},
        {{{"Journal.json", journal}, {"photos/a\\b.png", "x"}}, "holds a member that is not imported"},
        {{{"/etc/Journal.json", journal}}, "holds a member that is not imported"},
        {{{"notes.txt", "x"}}, "This is not a Day One export: "},
        {{{"Journal.json", "{\"entries\": [\n  {]"}}, "is not valid JSON (line 2, column"},
        {{{"Journal.json", journal}}, nullptr},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(WriteZip(dir.filePath("x.zip"), c.members));
        const ForeignSource source = ReadDayOneZip(dir.filePath("x.zip"));
        if (!c.error) {
            EXPECT_EQ(source.error, QString());
            EXPECT_EQ(source.entries.size(), 1u);
            continue;
        }
        EXPECT_TRUE(source.error.contains(QString::fromUtf8(c.error))) << source.error.toStdString();
        EXPECT_TRUE(source.entries.empty());
    }
    // A file that is no zip at all gets the same message as a zip without a journal.
    QTemporaryDir dir;
    ASSERT_TRUE(testfiles::WriteAll(dir.filePath("plain.zip"), "not a zip at all"));
    EXPECT_TRUE(ReadDayOneZip(dir.filePath("plain.zip")).error.startsWith("This is not a Day One export: "));
}

TEST_F(ForeignImportTest, MarkdownNotesOfObsidianAndLogseq)
{
    // A picture outside the vault is never read, though it is there.
    QDir().mkpath(Temp("vault"));
    // The vault is the folder "inner" below, so this picture lies just above it. From a note one
    // folder deep in the vault, ../../outside.png leads exactly here.
    ASSERT_TRUE(testfiles::WriteAll(Temp("vault/outside.png"), testfiles::ReadAll(kData + "sun.png")));
    const ForeignImportSummary obsidian =
        Import(ReadForeignSource(ForeignFormat::Markdown, CopyTree(kData + "obsidian", Temp("vault/inner"))));
    ASSERT_EQ(obsidian.written, 1);
    const auto may3 = Entry("20210503");
    const QTextDocument& d = *may3;
    EXPECT_TRUE(FormatOf(d, "bold").font().bold());
    EXPECT_TRUE(FormatOf(d, "italic").font().italic());
    EXPECT_FALSE(d.find("see the garden plan and Reading.").isNull()); // wiki links keep their text
    EXPECT_EQ(BlockOf(d, "first").textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(BlockOf(d, "one").textList()->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(Pictures(d), std::vector<EntryObjectKind>{EntryObjectKind::Png}); // ![[sun.png]], found by name
    // The path stays visible in the placeholder, although a file exists there.
    EXPECT_FALSE(d.find("[picture missing: ../../outside.png]").isNull());
    // The front matter: its keys as lines, its tags as topics.
    EXPECT_EQ(Blocks(d).first(), "tags: garden, daily");
    EXPECT_FALSE(d.find("mood: good").isNull());
    // Topics close the entry in the order of the front matter, without being sorted.
    EXPECT_EQ(Blocks(d).mid(Blocks(d).size() - 2), (QStringList{"[garden]", "[daily]"}));

    // This goes into the same journal, but the Logseq note is for the 4th, so the day imported
    // above does not get in its way.
    const ForeignImportSummary logseq =
        Import(ReadForeignSource(ForeignFormat::Markdown, CopyTree(kData + "logseq", Temp("graph"))));
    ASSERT_EQ(logseq.written, 1);
    const auto may4 = Entry("20210504");
    EXPECT_TRUE(FormatOf(*may4, "beans").font().bold());
    // Of the block properties, "collapsed" is dropped while "mood" is kept as text.
    EXPECT_TRUE(may4->find("collapsed").isNull());
    EXPECT_FALSE(may4->find("mood: calm").isNull());
    EXPECT_EQ(Blocks(*may4).mid(Blocks(*may4).size() - 2), (QStringList{"[reading]", "[garden]"}));
    EXPECT_EQ(Pictures(*may4), std::vector<EntryObjectKind>{EntryObjectKind::Png});
    // Nesting survives as a deeper indent of the inner bullet's list.
    EXPECT_GT(BlockOf(*may4, "in the north bed").textList()->format().indent(),
              BlockOf(*may4, "Planted").textList()->format().indent());

    // A folder without daily notes is refused with an error rather than read as an empty source.
    QTemporaryDir empty;
    EXPECT_TRUE(ReadForeignSource(ForeignFormat::Markdown, empty.path())
                    .error.startsWith("This is not a folder of Markdown daily notes: "));
}

} // namespace
