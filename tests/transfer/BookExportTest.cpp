// Markdown and HTML export read back by independent programs (pandoc, tidy; a missing one skips) and by our own
// Markdown import.

#include "transfer/BookExport.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/ForeignImport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// The picture is encoded in memory from fixed pixels, so that the tests can call this again and
// compare the result byte for byte with what was exported or read back. Its 6 by 4 pixels match
// \picw6\pich4 in May3().
QByteArray Png()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Made once the application is there: the PNG writer gives other bytes before.
QByteArray May3()
{
    // One entry with a case for each rule under test: formats that Markdown has (bold, italic) and
    // one it lacks (underline), a character outside ASCII, plain text that looks like Markdown or
    // HTML, two bullets, a topic heading, a line that begins with "# " and a picture as hex. The
    // [Work] heading comes after the bullets, so a topic filter can part the two.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain {\\b bold} and {\\i italic} "
           "caf\\u233? {\\ul under} *not* [a](b) # 1. <b>x</b>\\par"
           "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-360\\li360 first bullet\\par"
           "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-360\\li360 second bullet\\par"
           "\\pard [Work]\\par # Met Ann.\\par {\\pict\\pngblip\\picw6\\pich4 " +
           Png().toHex() + "}\\par}";
}
// \'96 is an en dash in the Windows code page; the <b> and & are text the user typed, and must
// come out escaped rather than as markup.
const QByteArray kJun1 = "{\\rtf1\\ansi June begins \\'96 <b>not markup</b> & more.\\par}";

bool Have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Brings two plain texts to a common form: a "-" or "*" marker at the start of a line goes, then
// each run of white space becomes one space. So "-   first bullet" equals "first bullet", and line
// breaks don't count.
QString Words(QString text)
{
    text.replace(QRegularExpression(QStringLiteral("^\\s*[-*]\\s+"), QRegularExpression::MultilineOption), QString());
    return text.simplified();
}

class BookExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.CreateJournal(m_dir.filePath("journal.QLB")));
        ASSERT_TRUE(store.OpenEntriesTable());
        ASSERT_TRUE(store.Entries()->WriteEntry("20210503", May3()).ok());
        ASSERT_TRUE(store.Entries()->WriteEntry("20210601", kJun1).ok());
        // An entry of one empty paragraph. Three entries are stored, yet the exports below report
        // two written, as there are no words in this one.
        ASSERT_TRUE(store.Entries()->WriteEntry("20210602", "{\\rtf1\\ansi \\par}").ok());
        options.journalName = QStringLiteral("Ann's <Notes>");
    }
    void TearDown() override { EXPECT_TRUE(store.CloseEntriesTable()); }

    // The path ends in a slash because the tests append file names to it directly.
    QString Folder(const QString& name)
    {
        QDir(m_dir.path()).mkpath(name);
        return m_dir.filePath(name) + QLatin1Char('/');
    }
    // The expected text goes through the RTF reader too, so a comparison shows what the export
    // changed, not how RTF is read.
    QString Plain(const QByteArray& rtf)
    {
        QTextDocument text;
        EXPECT_TRUE(ReadRtf(text, rtf));
        return EntryPlainText(text);
    }

    // Declared first and so destroyed last: the folder outlives the store whose files are in it.
    // In the same way prompts must stand before store, which is constructed with it.
    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    CJournalStore store{prompts};
    BookExportOptions options;
    QTextDocument work;
};

TEST_F(BookExportTest, MarkdownIsOneFilePerDayThatPandocAndOurImportReadBack)
{
    const QString out = Folder("md");
    const ExportSummary summary = ExportMarkdownFolder(*store.Entries(), options, out, work, {}, {});
    EXPECT_EQ(summary.written, 2);
    QStringList files;
    // Subfolders are walked as well, so a stray file anywhere under the folder fails the
    // comparison. The iterator promises no order, hence the sort.
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(out).relativeFilePath(it.next());
    files.sort();
    EXPECT_EQ(files, (QStringList{"2021-05-03.md", "2021-06-01.md", "assets/2021-05-03-1.png"}));
    EXPECT_EQ(testfiles::ReadAll(out + "assets/2021-05-03-1.png"), Png());
    const QString may3 = QString::fromUtf8(testfiles::ReadAll(out + "2021-05-03.md"));
    EXPECT_TRUE(may3.contains("**bold**")) << may3.toStdString();
    // The underline is dropped and its word kept. Stars, square and angle brackets are escaped,
    // while "# 1." stays bare, since a # in the middle of a line starts no heading.
    EXPECT_TRUE(may3.contains(" under \\*not\\* \\[a\\](b) # 1. \\<b\\>x")) << may3.toStdString();
    EXPECT_TRUE(may3.contains("](assets/2021-05-03-1.png)")) << may3.toStdString();

    // An if and not a skip: the way back through our own import below is tested even where pandoc
    // is missing.
    if (Have("pandoc")) {
        for (const auto& [file, rtf] : {std::pair{"2021-05-03.md", May3()}, std::pair{"2021-06-01.md", kJun1}}) {
            QByteArray plain;
            ASSERT_EQ(testfiles::Run("pandoc", {"-f", "gfm", "-t", "plain", "--wrap=none", out + file}, &plain), 0);
            QString read = QString::fromUtf8(plain);
            read.replace(QStringLiteral("[image]"), QString()); // the alternative text of the picture
            EXPECT_EQ(Words(read).toStdString(), Words(Plain(rtf)).toStdString()) << file;
        }
    }

    // Back in through the Markdown import: text, bold, italic, lists and the picture.
    QTemporaryDir again;
    CJournalStore second(prompts);
    ASSERT_TRUE(second.CreateJournal(again.filePath("again.QLB")));
    ASSERT_TRUE(second.OpenEntriesTable());
    const ForeignSource source = ReadForeignSource(ForeignFormat::Markdown, out);
    ASSERT_EQ(source.error, QString());
    const ForeignImportSummary in =
        ImportForeignEntries(*second.Entries(), source, {}, work, {}, {}, again.filePath("again.TPC"));
    EXPECT_EQ(in.written, 2);
    const auto memo = second.Entries()->ReadEntry("20210503");
    ASSERT_TRUE(memo.ok() && memo->has_value());
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(back, **memo));
    EXPECT_EQ(Words(EntryPlainText(back)), Words(Plain(May3())));
    // charFormat() describes the character before the cursor, so the cursor is set one past the
    // start of the match: a word found at 6 is asked about at 7, which gives the format of its
    // first letter.
    const auto formatAt = [&](const QString& text) {
        QTextCursor c = back.find(text);
        EXPECT_FALSE(c.isNull()) << text.toStdString();
        c.setPosition(c.selectionStart() + 1);
        return c.charFormat();
    };
    EXPECT_TRUE(formatAt("bold").font().bold());
    EXPECT_TRUE(formatAt("italic").font().italic());
    EXPECT_FALSE(formatAt("Plain").font().bold());
    EXPECT_FALSE(formatAt("under").font().italic());
    // Both blocks must belong to the same list object; two lists of one item each would look alike
    // but fail here.
    const QTextBlock bullet = back.find("first bullet").block();
    ASSERT_NE(bullet.textList(), nullptr);
    EXPECT_EQ(bullet.textList(), back.find("second bullet").block().textList());
    int pictures = 0;
    // A picture is a text fragment with an image format, so every fragment of every block is
    // looked at. The bytes must be those of the original PNG, which rules out a new encoding on
    // the way.
    for (QTextBlock b = back.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                ++pictures;
                EXPECT_EQ(EntryObjectBytes(back, it.fragment().charFormat().toImageFormat()), Png());
            }
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(second.CloseEntriesTable());
}

TEST_F(BookExportTest, HtmlBookIsOneSelfContainedFileThatTidyAccepts)
{
    const QString book = m_dir.filePath("book.html");
    const ExportSummary summary = ExportHtmlBook(*store.Entries(), options, book, work, {}, {});
    EXPECT_EQ(summary.written, 2);
    const QString html = QString::fromUtf8(testfiles::ReadAll(book));
    // Either spelling of the apostrophe is valid HTML; the angle brackets must be escaped in both.
    EXPECT_TRUE(html.contains("<title>Ann&#x27;s &lt;Notes&gt;</title>") ||
                html.contains("<title>Ann's &lt;Notes&gt;</title>"));
    EXPECT_TRUE(html.contains("Monday May 3, 2021")) << html.left(2000).toStdString();
    EXPECT_TRUE(html.contains("&lt;b&gt;not markup&lt;/b&gt; &amp; more"));
    EXPECT_TRUE(html.contains("@media print"));
    // The picture is inside the page as base64 of the original bytes, so the book needs no folder
    // beside it.
    EXPECT_TRUE(html.contains("src=\"data:image/png;base64," + QString::fromLatin1(Png().toBase64())));
    // Every link inside has its target; nothing points or loads from outside the file.
    QStringList ids;
    for (auto it = QRegularExpression(QStringLiteral("\\bid=\"([^\"]+)\"")).globalMatch(html); it.hasNext();)
        ids << it.next().captured(1);
    int links = 0;
    for (auto it = QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(ids.contains(target)) << target.toStdString();
        ++links;
    }
    EXPECT_EQ(links, 3); // 2021, May 2021, June 2021
    // The lookahead matches any src or href whose value starts with neither "data:" nor "#";
    // src="assets/x.png", for instance, would be found.
    EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("(src|href)=\"(?!data:|#)"))));
    EXPECT_FALSE(html.contains(QRegularExpression(QStringLiteral("url\\(|@import|<script|<link"))));

    // The skip stands last, so all the checks that need no outside program have run by then.
    if (!Have("tidy"))
        GTEST_SKIP() << "tidy is not installed";
    QByteArray err;
    const int code = testfiles::Run("tidy", {"-e", "-q", book}, nullptr, {}, &err);
    EXPECT_TRUE(code == 0 || code == 1) << err.constData(); // 1: warnings only
    EXPECT_FALSE(err.contains("Error:")) << err.constData();
}

TEST_F(BookExportTest, RangeAndTopicsChooseWhatGoesOut)
{
    // The keys are yyyymmdd, so this range holds May 3 and leaves out June 1.
    options.fromKey = QStringLiteral("20210501");
    options.toKey = QStringLiteral("20210531");
    options.topics = ExportOptions::Topics::Only;
    options.topicFilter = QStringLiteral("Work");
    options.topicNames = false;
    const QString out = Folder("only");
    const ExportSummary summary = ExportMarkdownFolder(*store.Entries(), options, out, work, {}, ProgramTopicFilter());
    EXPECT_EQ(summary.written, 1);
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"2021-05-03.md"});
    const QString md = QString::fromUtf8(testfiles::ReadAll(out + "2021-05-03.md"));
    // The bullets stand before the [Work] heading and belong to no section of that topic, so they
    // go; "Met Ann." follows the heading and stays. The heading itself goes because topicNames is
    // false.
    EXPECT_FALSE(md.contains("bullet")) << md.toStdString();
    EXPECT_FALSE(md.contains("[Work]")) << md.toStdString();
    EXPECT_TRUE(md.contains("Met Ann.")) << md.toStdString();
}

} // namespace
