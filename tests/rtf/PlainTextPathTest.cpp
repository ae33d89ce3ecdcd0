#include "rtf/EntryText.h"
#include "rtf/RtfPlainTextScan.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// What the editor shows of an entry: the document the reader builds, as plain text.
QString EditorText(const QByteArray& rtf)
{
    QTextDocument doc;
    (void)ReadRtf(doc, rtf);
    return EntryPlainText(doc);
}

// The scan's text must be the editor's, character for character.
void ExpectSameText(const QByteArray& rtf, const std::string& what)
{
    bool okScan = false, okReader = false;
    const QString scanned = ScanRtfPlainText(rtf, &okScan);
    EXPECT_EQ(scanned, EditorText(rtf)) << what;
    (void)RtfToPlainText(rtf, &okReader);
    EXPECT_EQ(okScan, okReader) << what;
}

bool Quick(const QByteArray& rtf)
{
    QString text;
    return QuickScanRtfPlainText(rtf, text);
}

QStringList Fixtures()
{
    QStringList files;
    const QDir dir(QStringLiteral(QUILLORA_TEST_DATA_DIR "/rtf"));
    for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

TEST(PlainTextPathTest, FixturesAndOurRewritesOfThemReadAsTheEditorShowsThem)
{
    const QStringList files = Fixtures();
    ASSERT_GE(files.size(), 8);
    for (const QString& file : files) {
        const QByteArray rtf = testfiles::ReadAll(file);
        ExpectSameText(rtf, file.toStdString());
        // The same entry as our writer saves it once the editor has held it: the quick scan reads that.
        QTextDocument doc;
        (void)ReadRtf(doc, rtf);
        const QByteArray ours = WriteRtf(doc);
        ExpectSameText(ours, file.toStdString() + " rewritten");
        // Kept groups, hidden text (which our writer keeps) and tables are left to the reader.
        const bool handedOver =
            file.endsWith(QLatin1String("kept-groups.rtf")) || ours.contains("\\v ") || ours.contains("\\trowd");
        EXPECT_EQ(Quick(ours), !handedOver) << file.toStdString() << " rewritten";
    }
}

TEST(PlainTextPathTest, HandWrittenCasesEitherWay)
{
    struct Case
    {
        const char* rtf;
        bool quick; // read by the quick scan itself, not handed over
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi one\\par two\\par}", true},
        {"{\\rtf1\\ansi one\\par two\\par }", true},
        {"{\\rtf1\\ansi one\\par\\par}", true},
        {"{\\rtf1\\ansi \\par}", true},
        {"{\\rtf1}", true},
        {"{\\rtf1\\ansi a\\line b\\tab c\\~d\\-e\\_f\\{\\}\\\\}", true},
        {"{\\rtf1\\ansi caf\\'e9 \\'80 \\'93q\\'94\\emdash\\lquote x\\rquote}", true},
        {"{\\rtf1\\ansi\\uc1 \\u1055?\\u1088\\'3fx \\u-3913?}", true},
        {"{\\rtf1\\ansi\\uc0 \\u1055\\u1088 x{\\uc2 \\u1055??y}\\u1088?z}", true},
        {"{\\rtf1\\ansi \\u128512?\\u-10179?\\u-8704?}", true},
        {"{\\rtf1\\ansi \\u-10179? alone}", false},
        {"{\\rtf1\\ansi \\u-10179}", false},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset2{\\*\\panose 0}Symbol;}}\\f1\\'b7\\'80 "
         "{\\f0\\'80}\\plain\\'80}",
         true},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f1\\'cf\\'f0}", false},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}", false},
        {"{\\rtf1\\ansi{\\*\\unknown hidden}{\\*\\generator x;}shown}", true},
        {"{\\rtf1\\ansi before{\\b bold\\bkmkstart mark} after}", true},
        {"{\\rtf1\\ansi {\\pntext\\'b7\\tab}item\\par}", true},
        {"{\\rtf1\\ansi a{\\pict\\pngblip 89504e47}\\par}", true},
        {"{\\rtf1\\ansi a\\par{\\pict\\pngblip 89504e47}}", true},
        {"{\\rtf1\\ansi a\\par{\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict\\wmetafile8 00}}}", false},
        {"{\\rtf1\\ansi a\\cell b\\cell\\row c}", false},
        {"{\\rtf1\\ansi shown{\\v hidden}shown}", false},
        {"{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}} text}", false},
        {"{\\rtf1\\ansi a\\page b\\sect c}", false},
        {"{\\rtf1\\ansi a{\\pict\\bin3 }}} b}", false},
        {"{\\rtf1\\ansi unbalanced", false},
        {"plain text, no RTF", false},
        {"{\\rtf1\\ansi a\\\r\nb}", true},
        {"{\\rtf1\\ansi text} after the end", true},
        {"{\\rtf1\\ansi a\\pict rest of the document}", true},
        {"{\\rtf1\\ansi a\\u26?b\\u8232?c\\u8233?d\\u65532?e\\u9?f}", true},
        // Parameters the reader refuses, also where the scan would skip them.
        {"{\\rtf1\\ansi{\\*\\listtable{\\list{\\listlevel{\\leveltext\\u-39132?;}}}}x}", false},
        {"{\\rtf1\\ansi a\\fs99999 b\\li-70000 c}", false},
    };
    for (const Case& c : cases) {
        const QByteArray rtf(c.rtf);
        ExpectSameText(rtf, c.rtf);
        EXPECT_EQ(Quick(rtf), c.quick) << c.rtf;
    }
}

TEST(PlainTextPathTest, OurWritersOutputOfRandomEntries)
{
    // Letters of several scripts and Windows-1252's own, tabs, soft and hard breaks, with formatting between.
    const QString pool = QString::fromUtf8("abc XYZ 019 .,;{}\\\t\u2028éüß€“”–—…ÆœŠ Привет Καλη 日本 😀\u00a0\u00ad");
    QRandomGenerator random(16);
    for (int n = 0; n < 150; ++n) {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        const int pieces = random.bounded(1, 12);
        for (int p = 0; p < pieces; ++p) {
            QTextCharFormat format;
            format.setFontWeight(random.bounded(2) ? QFont::Bold : QFont::Normal);
            format.setFontItalic(random.bounded(2));
            format.setFontPointSize(8 + random.bounded(20));
            QString text;
            for (int i = random.bounded(0, 30); i > 0; --i) {
                const qsizetype at = random.bounded(pool.size());
                text += pool.at(at);
                if (pool.at(at).isHighSurrogate())
                    text += pool.at(at + 1);
                else if (pool.at(at).isLowSurrogate())
                    text.chop(1);
            }
            cursor.insertText(text, format);
            if (random.bounded(3) == 0)
                cursor.insertBlock();
        }
        const QByteArray rtf = WriteRtf(doc);
        ExpectSameText(rtf, rtf.toStdString());
        EXPECT_EQ(ScanRtfPlainText(rtf), EntryPlainText(doc)) << rtf.toStdString();
        EXPECT_TRUE(Quick(rtf)) << rtf.toStdString();
    }
}

} // namespace

namespace {

// A picture's hex is skipped in wide loads: the group's end, and the braces and words inside it, are found at any
// place within a load, and what follows is read.
TEST(PlainTextPathTest, PicturesAreSkippedWhereverTheirGroupsEnd)
{
    for (int digits = 0; digits < 70; ++digits) {
        const QByteArray hex = QByteArray("0123456789abcdef").repeated(5).left(digits);
        for (const QByteArray& inside : {QByteArray(), QByteArray("{\\*\\blipuid 00ff}"), QByteArray("\\{\\}\\\\")}) {
            const QByteArray rtf =
                "{\\rtf1\\ansi Before {\\pict\\pngblip " + hex + inside + hex + "}after {\\b bold}.\\par}";
            ExpectSameText(rtf, rtf.left(60).toStdString());
            EXPECT_TRUE(Quick(rtf));
            EXPECT_EQ(ScanRtfPlainText(rtf), "Before after bold.") << digits;
        }
    }
    // A picture that never ends is the reader's: a broken entry either way.
    ExpectSameText("{\\rtf1\\ansi Before {\\pict\\pngblip " + QByteArray(100, 'a'), "unended");
}

} // namespace
