/*
 * Checks what the RTF reader makes of an entry: text, character and paragraph formats, lists,
 * pictures, and the failure it reports for broken input. Fixture files written by several programs
 * go through the same four tests, which compare the text with what is expected, the document with
 * the plain-text reading, a read in pieces with a whole one, and a rewritten entry with the first.
 * Short RTF strings then pin single rules. A last group feeds broken input and lowered limits,
 * where the text before the fault must survive and the error must stick.
 */
#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

#include <gtest/gtest.h>

using namespace rtftest;

namespace {

struct FixtureCase
{
    const char* file;
    const char* plainText; // with | for CR LF
};

// Pictures and kept groups leave nothing in the plain text, hence the two spaces side by side in
// kept-groups.rtf. Marks of real lists don't appear either; pandoc's file writes them as ordinary
// text with a tab, so there they do.
const FixtureCase kFixtures[] = {
    {"wordpad-bullets.rtf",
     "Dear diary|Today was bold, italic and underlined. Red and blue.|first bullet|second bullet|first number|second "
     "number|centred|right|Привет Καλημέρα café € 日本 日本|Bigger tab\tafter|soft break"},
    {"word-style-handwritten.rtf",
     "Dear diary|It was a bold and red italic day — I didn’t mind. See a link.|A centred heading|Bullet one|Bullet "
     "nested|Number one|Number two|Привет and a picture: "},
    {"edge-cases.rtf",
     "Escapes: { } \\ nbsp\u00A0x soft\u00ADhyphen nb\u2011hyphen “”你 two fallbacks|unicode •text|shown and visible"},
    {"kept-groups.rtf", "Before the metafile  and after.|An object:  end."},
    {"libreoffice-from-html.rtf",
     "Dear diary|Plain, bold, italic and both words.|A centred line|A line on the right|A justified paragraph that "
     "goes on long enough to wrap over more than one line in a page of ordinary width, so that justification can "
     "show.|apple|pear|one|two|Unicode: Καλημέρα, Привет, 日本語, café, 😀, €.|The end."},
    {"pandoc-from-html.rtf",
     "Dear diary|Plain, bold, italic and both words.|A centred line|A line on the right|A justified paragraph that "
     "goes on long enough to wrap over more than one line in a page of ordinary width, so that justification can "
     "show.|•\tapple|•\tpear|1.\tone|2.\ttwo|Unicode: Καλημέρα, Привет, 日本語, café, 😀, €.|The end."},
};

// Empty, as it just ties the tests below to the list of fixtures; each test runs once for each
// file.
class RtfFixtures : public ::testing::TestWithParam<FixtureCase>
{
};

// The document a piece-wise read gives, with pieces of the given size.
std::unique_ptr<QTextDocument> ReadInPieces(const QByteArray& rtf, qsizetype size, bool* ok)
{
    auto doc = std::make_unique<QTextDocument>();
    RtfReader reader(*doc);
    // The last piece is cut to what is left. What Feed returns is not looked at here, since an
    // error stays with the reader and Finish reports it.
    for (qsizetype i = 0; i < rtf.size(); i += size)
        reader.Feed(QByteArrayView(rtf).sliced(i, std::min(size, rtf.size() - i)));
    *ok = reader.Finish();
    return doc;
}

QTextBlock BlockAt(const QTextDocument& doc, int n)
{
    // A number past the end gives an invalid block, whose textList is null, so the tests check the
    // block count first where they rely on it.
    return doc.findBlockByNumber(n);
}

// The character format at offset i of block n.
QTextCharFormat CharAt(const QTextDocument& doc, int block, int i)
{
    const QTextBlock b = BlockAt(doc, block);
    QTextCursor c(doc.findBlockByNumber(block));
    // A cursor's charFormat is that of the character before its position, so the cursor goes one
    // past the wanted one: offset 10 needs position 11 within the block.
    c.setPosition(b.position() + i + 1);
    return c.charFormat();
}

} // namespace

TEST_P(RtfFixtures, ReadsTheTextAsTheEditorShowsIt)
{
    const QByteArray rtf = Fixture(QString::fromLatin1(GetParam().file));
    // Stops with the file's name if nothing was loaded, before a missing fixture can look like a
    // fault of the reader.
    ASSERT_FALSE(rtf.isEmpty()) << GetParam().file;
    bool ok = false;
    QString error;
    const auto doc = Read(rtf, &ok, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(Shown(EntryPlainText(*doc)), QString::fromUtf8(GetParam().plainText));
}

TEST_P(RtfFixtures, PlainTextWithoutADocumentIsTheSame)
{
    const QByteArray rtf = Fixture(QString::fromLatin1(GetParam().file));
    bool okDoc = false, okText = false;
    const auto doc = Read(rtf, &okDoc);
    // The plain-text reading builds no document, so two ways through the same input have to agree,
    // on the text and on whether the entry was sound.
    EXPECT_EQ(RtfToPlainText(rtf, &okText), EntryPlainText(*doc));
    EXPECT_EQ(okText, okDoc);
}

TEST_P(RtfFixtures, ReadingInPiecesGivesTheSameDocument)
{
    const QByteArray rtf = Fixture(QString::fromLatin1(GetParam().file));
    bool ok = false;
    const auto whole = Read(rtf, &ok);
    // Pieces of one byte cut each control word, escape and digit pair at every place; the larger
    // ones cut now and then and leave long runs whole. The reader must carry its state over each
    // cut.
    for (const qsizetype size : {1, 2, 3, 5, 64, 4500}) {
        bool pieceOk = false;
        const auto pieces = ReadInPieces(rtf, size, &pieceOk);
        EXPECT_EQ(pieceOk, ok) << "pieces of " << size;
        EXPECT_EQ(CompareDocuments(*whole, *pieces), QString()) << "pieces of " << size;
        // The written RTF is compared too, as it may bring out a difference that the comparison of
        // documents passes over.
        EXPECT_EQ(WriteRtf(*pieces), WriteRtf(*whole)) << "pieces of " << size;
    }
}

TEST_P(RtfFixtures, WritingAndReadingAgainKeepsEverything)
{
    const auto doc = Read(Fixture(QString::fromLatin1(GetParam().file)));
    const auto again = Read(WriteRtf(*doc));
    // The second reading is measured against the first, not against the file, so this speaks for
    // what the reader understood and not for what it skipped.
    EXPECT_EQ(CompareDocuments(*doc, *again), QString());
}

// Test names may hold just letters, digits and underscores, so ".rtf" is cut off and hyphens are
// replaced: edge-cases.rtf becomes edge_cases.
INSTANTIATE_TEST_SUITE_P(Files, RtfFixtures, ::testing::ValuesIn(kFixtures), [](const auto& p) {
    QString name = QString::fromLatin1(p.param.file);
    name.chop(4);
    return name.replace(u'-', u'_').toStdString();
});

TEST(RtfReader, WordPadBulletsNumbersAlignmentAndCodePages)
{
    const auto doc = Read(Fixture(QStringLiteral("wordpad-bullets.rtf")));
    ASSERT_EQ(doc->blockCount(), 10);
    // Offsets count from 0 in "Today was bold, italic and underlined. Red and blue.": "Today was "
    // takes 10 characters, so bold starts at 10, italic at 16 and underlined at 27.
    EXPECT_TRUE(CharAt(*doc, 1, 10).fontWeight() >= QFont::Bold);           // "bold"
    EXPECT_TRUE(CharAt(*doc, 1, 16).fontItalic());                          // "italic"
    EXPECT_TRUE(CharAt(*doc, 1, 27).fontUnderline());                       // "underlined"
    EXPECT_EQ(CharAt(*doc, 1, 40).foreground().color(), QColor(255, 0, 0)); // "Red"
    EXPECT_EQ(CharAt(*doc, 1, 0).fontFamilies().toStringList().value(0), QStringLiteral("Calibri"));
    EXPECT_DOUBLE_EQ(CharAt(*doc, 1, 0).fontPointSize(), 11);
    const QTextList* bullets = BlockAt(*doc, 2).textList();
    ASSERT_NE(bullets, nullptr);
    EXPECT_EQ(bullets->format().style(), QTextListFormat::ListDisc);
    // The same list object, not just an equal style: two lists of one item each would look alike
    // as bullets but would number wrongly.
    EXPECT_EQ(BlockAt(*doc, 3).textList(), bullets);
    const QTextList* numbers = BlockAt(*doc, 4).textList();
    ASSERT_NE(numbers, nullptr);
    EXPECT_NE(numbers, bullets);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    // The second numbered paragraph shows "2.", which it can do only as a member of the first
    // one's list.
    EXPECT_EQ(numbers->itemText(BlockAt(*doc, 5)), QStringLiteral("2."));
    EXPECT_EQ(BlockAt(*doc, 6).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(BlockAt(*doc, 7).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // 200 twips at 15 to the pixel. The division is left standing, as 13.33 has no exact value to
    // write down.
    EXPECT_EQ(BlockAt(*doc, 6).blockFormat().bottomMargin(), 200 / 15.0);
    EXPECT_EQ(BlockAt(*doc, 6).blockFormat().lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    EXPECT_DOUBLE_EQ(BlockAt(*doc, 6).blockFormat().lineHeight(), 115);
    // The paragraphs after the numbers are in no list: membership must end where the file ends it
    // and not run on.
    EXPECT_EQ(BlockAt(*doc, 8).textList(), nullptr);
    EXPECT_DOUBLE_EQ(CharAt(*doc, 9, 2).fontPointSize(), 14); // "Bigger"
}

TEST(RtfReader, WordListsFieldsAndShapePictures)
{
    const auto doc = Read(Fixture(QStringLiteral("word-style-handwritten.rtf")));
    ASSERT_EQ(doc->blockCount(), 8);
    EXPECT_TRUE(CharAt(*doc, 1, 10).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(CharAt(*doc, 1, 18).fontItalic());
    EXPECT_EQ(CharAt(*doc, 1, 18).foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(BlockAt(*doc, 2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(CharAt(*doc, 2, 3).fontPointSize(), 14);
    const QTextList* outer = BlockAt(*doc, 3).textList();
    const QTextList* inner = BlockAt(*doc, 4).textList();
    const QTextList* numbers = BlockAt(*doc, 5).textList();
    // Stops here if one of the three is missing, as they are all dereferenced below.
    ASSERT_TRUE(outer && inner && numbers);
    EXPECT_EQ(outer->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(outer->format().indent(), 1);
    EXPECT_EQ(inner->format().style(), QTextListFormat::ListCircle);
    // The nested bullet is a list of its own, one level further in and with another mark, not an
    // indented item of the outer list.
    EXPECT_EQ(inner->format().indent(), 2);
    EXPECT_EQ(numbers->format().style(), QTextListFormat::ListDecimal);
    EXPECT_EQ(BlockAt(*doc, 6).textList(), numbers);
    EXPECT_EQ(numbers->itemText(BlockAt(*doc, 6)), QStringLiteral("2."));
    // The \shppict PNG is shown; its \nonshppict metafile twin is not read.
    const auto images = Images(*doc);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(EntryObjectKindOf(*doc, images[0]), EntryObjectKind::Png);
    // The bytes must equal the separate PNG file, which shows that reading took the picture over
    // without encoding it again.
    EXPECT_EQ(EntryObjectBytes(*doc, images[0]), Fixture(QStringLiteral("word-style-picture.png")));
    EXPECT_DOUBLE_EQ(images[0].width(), 32);
    EXPECT_DOUBLE_EQ(images[0].height(), 24);
}

TEST(RtfReader, LibreOfficeAndPandocFromTheSameHtml)
{
    QTextDocument expected;
    // Qt's own reading of the HTML is the yardstick: both RTF files were made from that page, so
    // they are compared with it and not with each other.
    expected.setHtml(QString::fromUtf8(Fixture(QStringLiteral("interop-source.html"))));
    const auto lo = Read(Fixture(QStringLiteral("libreoffice-from-html.rtf")));
    EXPECT_EQ(CompareBasics(expected, *lo), QString());
    // pandoc keeps no paragraph alignment and writes list marks as text.
    const auto pandoc = Read(Fixture(QStringLiteral("pandoc-from-html.rtf")));
    // The last two arguments loosen the comparison for these two differences; LibreOffice's file
    // above is held to the default.
    EXPECT_EQ(CompareBasics(expected, *pandoc, false, true), QString());
}

TEST(RtfReader, LibreOfficeRewriteOfOurRtf)
{
    const auto ours = Read(Fixture(QStringLiteral("quillora-rich.rtf")));
    const auto lo = Read(Fixture(QStringLiteral("libreoffice-from-quillora.rtf")));
    EXPECT_EQ(CompareBasics(*ours, *lo), QString());
    // The basics say nothing here of list styles, so the blocks are walked in step for them. Both
    // must be in a list or neither, which has to be settled before the lists are dereferenced.
    QTextBlock a = ours->begin(), b = lo->begin();
    for (; a.isValid() && b.isValid(); a = a.next(), b = b.next()) {
        ASSERT_EQ(bool(a.textList()), bool(b.textList())) << a.text().toStdString();
        if (a.textList()) {
            EXPECT_EQ(a.textList()->format().style(), b.textList()->format().style()) << a.text().toStdString();
        }
    }
}

TEST(RtfReader, PlainTextOfDearDiaryStartsWithItsTenCharactersAndCrLf)
{
    const auto doc = Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear diary\\par Today it rained.\\par}");
    const QString text = EntryPlainText(*doc);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Dear diary\r\n"))) << text.toStdString();
    // Paragraphs are parted by CR LF, and the closing \par adds none at the end.
    EXPECT_EQ(text, QStringLiteral("Dear diary\r\nToday it rained."));
}

TEST(RtfReader, FinalParIsTheLastParagraphsEndWhenReadingAWholeDocument)
{
    // One closing \par ends the paragraph it stands in and opens no further one. A second \par
    // leaves an empty paragraph, so that makes two.
    EXPECT_EQ(Read("{\\rtf1 one\\par}")->blockCount(), 1);
    EXPECT_EQ(Read("{\\rtf1 one\\par\\par}")->blockCount(), 2);
    EXPECT_EQ(Read("{\\rtf1 one\\par two}")->blockCount(), 2);
    EXPECT_EQ(Read("{\\rtf1 one\\par{\\pict\\pngblip 00}}")->blockCount(), 2) << "a picture is content";
    EXPECT_TRUE(EntryIsEmpty(*Read("{\\rtf1\\par}")));
    // The picture itself gives no text, but the paragraph it stands in does count, so the line end
    // before it stays.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 one\\par{\\pict\\pngblip 00}}"), QStringLiteral("one\r\n"));
}

TEST(RtfReader, InsertsInPlaceOfASelectionAsOneUndoStep)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Hello cruel world"));
    QTextCursor c(&doc);
    c.setPosition(6);
    // "Hello " is 6 characters and "cruel " another 6, so 6 to 12 selects the word with the space
    // after it.
    c.setPosition(12, QTextCursor::KeepAnchor); // "cruel "
    ASSERT_TRUE(InsertRtf(c, "{\\rtf1 {\\b kind}\\par and {\\i new} }"));
    EXPECT_EQ(EntryPlainText(doc), QStringLiteral("Hello kind\r\nand new world"));
    // The cursor must end behind what was inserted, ready for more typing. A document counts a
    // paragraph break as one position, hence "\n" here and not the CR LF of the plain text.
    EXPECT_EQ(c.position(), QStringLiteral("Hello kind\nand new ").size());
    EXPECT_TRUE(CharAt(doc, 0, 7).fontWeight() >= QFont::Bold);
    EXPECT_TRUE(CharAt(doc, 1, 5).fontItalic());
    // A single undo has to take back the removal of the selection, the text, its formats and the
    // new paragraph together.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Hello cruel world"));
}

TEST(RtfReader, InsertingKeepsTheParagraphFormatOfTheTextAfterTheInsertionPoint)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.setBlockFormat(right);
    c.insertText(QStringLiteral("ab"));
    c.setPosition(1);
    // The insertion splits "ab". The first half joins X and takes the centring that came in with
    // that paragraph; the "b" after Y keeps the right alignment it had, although \qc is still in
    // force at Y.
    ASSERT_TRUE(InsertRtf(c, "{\\rtf1\\pard\\qc X\\par Y}"));
    EXPECT_EQ(EntryPlainText(doc), QStringLiteral("aX\r\nYb"));
    EXPECT_EQ(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc.lastBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(RtfReader, WholeDocumentReadClearsOldContentAndUndoHistory)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    // Typing through a cursor puts something into the undo history, which the next line makes sure
    // of; without that the check after reading would prove nothing.
    QTextCursor(&doc).insertText(QStringLiteral("typed "));
    ASSERT_TRUE(doc.isUndoAvailable());
    ASSERT_TRUE(ReadRtf(doc, "{\\rtf1 new}"));
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("new"));
    EXPECT_FALSE(doc.isUndoAvailable());
    // The history is emptied but not switched off, so edits made after reading can be undone
    // again.
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

TEST(RtfReader, CodePagesOfTheDocumentAndOfFonts)
{
    // The same escapes mean other letters in each code page, so each line pins one page by letters
    // that Windows-1252 would read differently.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}"), QStringLiteral("Привет"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1250 \\'8a\\'e8}"), QStringLiteral("Šč"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1253 \\'e1}"), QStringLiteral("α"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1255 \\'f9}"), QStringLiteral("ש"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1256 \\'c7}"), QStringLiteral("ا"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1254 \\'fe}"), QStringLiteral("ş"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1257 \\'e0}"), QStringLiteral("ą"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1258 \\'f5}"), QStringLiteral("ơ"));
    // \pc stands for code page 437 and \pca for 850. Byte 82 is é in both, so the second byte is
    // the one that tells them apart.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\pc \\'82\\'b0}"), QStringLiteral("é░"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\pca \\'82\\'d5}"), QStringLiteral("éı"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi \\'80\\'e9}"), QString::fromUtf8("€é"));
    // A font's charset decides its text's code page.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0\\'e9\\f1\\'e9}"),
              QStringLiteral("éй"));
    // Charset 128 is Shift-JIS, where two bytes make a character: 93 fa is 日 and 96 7b is 本. The
    // first byte of each pair has to be held until the next escape has been read.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0\\'93\\'fa\\'96\\'7b}"),
              QStringLiteral("日本"));
    // Symbol's bytes are taken over as they are: b7 becomes U+00B7.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\'b7}"), QStringLiteral("\u00B7"));
    // Charset 0 is Western whatever the document's code page; charset 1 (default) follows the document.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset1 Arial;}}"
                             "\\f0\\'e9\\f1\\'e9}"),
              QStringLiteral("éй"));
}

TEST(RtfReader, UnicodeEscapesAndTheirFallbacks)
{
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\uc1\\u8364?\\u-3913?}"), QString::fromUtf8("€\uF0B7"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\uc2\\u20320\\'c4\\'e3x}"), QStringLiteral("你x"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\uc0\\u20320 x}"), QStringLiteral("你x"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\uc3\\u20320{\\b x}}"), QStringLiteral("你x")) << "a group ends the fallback";
    // Two escapes form one character: -10179 is D83D and -8704 is DE00, together U+1F600. The
    // fallback between them must not part the pair.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\u-10179?\\u-8704?}"), QString::fromUtf8("😀"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\u-10179?x}"), QString::fromUtf8("\uFFFDx")) << "a lone high surrogate";
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\u-8704?x}"), QString::fromUtf8("\uFFFDx")) << "a lone low surrogate";
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\u128512?}"), QString::fromUtf8("😀")) << "a code point above the BMP";
}

TEST(RtfReader, ControlSymbolsAndSpecialCharacters)
{
    // \~ is a no-break space, \- a soft hyphen and \_ a no-break hyphen. A \line within the
    // paragraph reads as CR LF, just like a paragraph's end.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a\\{b\\}c\\\\d\\~e\\-f\\_g\\tab h\\line i}"),
              QString::fromUtf8("a{b}c\\d\u00A0e\u00ADf\u2011g\th\r\ni"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1 \\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}"),
              QString::fromUtf8("—–‘’“”•"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a\\\r\nb}"), QStringLiteral("a\r\nb")) << "a backslash before a line end";
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a\r\nb\tc}"), QStringLiteral("ab\tc")) << "raw line ends are no text";
}

TEST(RtfReader, HeaderGroupsAndUnknownDestinationsAreSkipped)
{
    // Headers, footers, footnotes and the tables are known and skipped without the \* mark; an
    // unknown group is skipped because of it.
    EXPECT_EQ(RtfToPlainText("{\\rtf1{\\stylesheet{\\s1 Heading;}}{\\info{\\title T}{\\author A}}{\\*\\xyz q}"
                             "{\\header H}{\\footer F}{\\footnote N}{\\*\\generator G;}text}"),
              QStringLiteral("text"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a{\\unknownword b}c}"), QStringLiteral("abc")) << "unknown groups keep text";
    // The mark makes the difference to the line above: with \* an unknown group goes as a whole,
    // with the groups inside it.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a{\\*\\unknownword b{c}}d}"), QStringLiteral("ad"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a{\\*\\pn\\pnlvlblt{\\pntxtb x}}b}"), QStringLiteral("ab"));
    // These groups hold a list mark as text for readers without lists. Keeping it would show the
    // number twice, once as text and once from the list.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 {\\pntext 1.\\tab}item}"), QStringLiteral("item"));
    EXPECT_EQ(RtfToPlainText("{\\rtf1 {\\listtext 1.\\tab}item}"), QStringLiteral("item"));
    // The count rules here, not the content: the three bytes after \bin3 are data even though they
    // are closing braces, so they end no group and the b is read.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a{\\bin3 }}}b}"), QStringLiteral("ab")) << "binary data is no text";
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a\\bin3 xyzb}"), QStringLiteral("ab"));
}

TEST(RtfReader, CharacterFormats)
{
    // The colour table opens with an empty entry, the automatic colour at index 0, so \cf1 is red
    // and \highlight2 is blue.
    const auto doc = Read("{\\rtf1\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                          "a\\b b\\b0\\i i\\i0\\ul u\\ulnone\\strike s\\strike0\\f1\\fs40 f\\plain p"
                          "\\cf1 c\\cf0\\highlight2 h\\highlight0\\super ^\\nosupersub\\sub _\\nosupersub\\uldb d}");
    const QString text = doc->firstBlock().text();
    ASSERT_EQ(text, QStringLiteral("abiusfpch^_d"));
    // Each letter occurs once in the text and stands for one stretch of format, so looking it up
    // finds the offset, whatever the order.
    auto at = [&](QChar c) { return CharAt(*doc, 0, int(text.indexOf(c))); };
    EXPECT_EQ(at(u'a').fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
    EXPECT_EQ(at(u'a').fontStyleHint(), QFont::Serif);
    // No size is given before the first \fs, and the default is 12 points.
    EXPECT_DOUBLE_EQ(at(u'a').fontPointSize(), 12);
    EXPECT_TRUE(at(u'b').fontWeight() >= QFont::Bold);
    EXPECT_FALSE(at(u'i').fontWeight() >= QFont::Bold);
    EXPECT_TRUE(at(u'i').fontItalic());
    EXPECT_TRUE(at(u'u').fontUnderline());
    EXPECT_TRUE(at(u's').fontStrikeOut());
    EXPECT_FALSE(at(u's').fontUnderline());
    EXPECT_EQ(at(u'f').fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    // \fs counts half points, so 40 is 20 points.
    EXPECT_DOUBLE_EQ(at(u'f').fontPointSize(), 20);
    // \plain goes back to the font that \deff0 names and to 12 points, not to what stood before
    // \f1.
    EXPECT_EQ(at(u'p').fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman")) << "\\plain";
    EXPECT_DOUBLE_EQ(at(u'p').fontPointSize(), 12);
    EXPECT_EQ(at(u'c').foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(at(u'h').hasProperty(QTextFormat::ForegroundBrush)) << "\\cf0 is automatic";
    EXPECT_EQ(at(u'h').background().color(), QColor(0, 0, 255));
    EXPECT_EQ(at(u'^').verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_EQ(at(u'_').verticalAlignment(), QTextCharFormat::AlignSubScript);
    EXPECT_TRUE(at(u'd').fontUnderline());
}

TEST(RtfReader, ParagraphFormatsAreThoseInForceAtThePar)
{
    // Measures are in twips, 15 to the pixel: 720 is 48, 360 is 24, 120 is 8 and 240 is 16. The
    // negative first-line indent has to stay negative, as a hanging indent.
    const auto doc = Read("{\\rtf1\\pard\\qj\\li720\\ri360\\fi-360\\sb120\\sa240 one\\par"
                          "\\pard two\\par {\\pard\\qr three\\par}\\qc four}");
    ASSERT_EQ(doc->blockCount(), 4);
    const QTextBlockFormat one = BlockAt(*doc, 0).blockFormat();
    EXPECT_EQ(one.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_DOUBLE_EQ(one.leftMargin(), 48);
    EXPECT_DOUBLE_EQ(one.rightMargin(), 24);
    EXPECT_DOUBLE_EQ(one.textIndent(), -24);
    EXPECT_DOUBLE_EQ(one.topMargin(), 8);
    EXPECT_DOUBLE_EQ(one.bottomMargin(), 16);
    // \pard puts the paragraph's measures back to their defaults, so nothing of the first one
    // reaches the second.
    EXPECT_DOUBLE_EQ(BlockAt(*doc, 1).blockFormat().leftMargin(), 0);
    // This \par stands inside the group, so the paragraph takes the group's \qr. With it after the
    // closing brace the alignment would be gone by then.
    EXPECT_EQ(BlockAt(*doc, 2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // The last paragraph has no \par and takes the format in force where the text ends.
    EXPECT_EQ(BlockAt(*doc, 3).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(RtfReader, TablesReadAsRowsOfCells)
{
    // A tab parts the cells and a line end the rows. The last cell leaves no tab behind it, and
    // the text after the table starts a paragraph of its own.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\trowd\\cellx1000\\cellx2000 \\intbl A\\cell B\\cell\\row\\pard after\\par}"),
              QStringLiteral("A\tB\r\nafter"));
}

TEST(RtfReader, PageAndSectionBreaksEndOnlyParagraphsWithContent)
{
    // \page comes right after \par, where the paragraph is still empty, and so adds nothing. \sect
    // follows the b and ends that paragraph. Otherwise a blank line would stand between a and b.
    EXPECT_EQ(RtfToPlainText("{\\rtf1 a\\par\\page b\\sect c}"), QStringLiteral("a\r\nb\r\nc"));
}

TEST(RtfReader, NonRtfIsRefused)
{
    // Starts as true, so the first call has to write false and can't pass by leaving it alone.
    bool ok = true;
    EXPECT_EQ(RtfToPlainText("plain text", &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(RtfToPlainText("{\\html x}", &ok), QString());
    EXPECT_FALSE(ok);
    EXPECT_EQ(RtfToPlainText("", &ok), QString());
    EXPECT_FALSE(ok);
    // White space before the opening brace is allowed, but the backslash before rtf is not
    // optional.
    EXPECT_TRUE(LooksLikeRtf(" \r\n{\\rtf1}"));
    EXPECT_FALSE(LooksLikeRtf("{rtf1}"));
}

// Hostile and broken input: each reads without a crash, keeps what was sound and, where a rule or a limit is
// broken, reports failure.
struct BadCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    QByteArray rtf;
    // What reading must report: false for a broken rule or limit, true for oddities the reader
    // passes over.
    bool ok;
    const char* startsWith; // the plain text read, at least this
};

std::vector<BadCase> BadCases()
{
    std::vector<BadCase> cases;
    // A group left open at the end is a failure, although all of the text is kept.
    cases.push_back({"unbalanced_open", "{\\rtf1 text{\\b bold", false, "textbold"});
    // The first brace that closes the document ends it. What follows is ignored and does no harm
    // to the result.
    cases.push_back({"unbalanced_close", "{\\rtf1 text}}}} more", true, "text"});
    cases.push_back({"nested_100000", "{\\rtf1 before" + QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "}",
                     false, "before"});
    // With the document's own group this makes 511 levels, which must still be read; the case
    // above has to fail at the limit and keep the text before it.
    cases.push_back(
        {"nested_at_the_limit", "{\\rtf1 a" + QByteArray(510, '{') + "x" + QByteArray(510, '}') + "}", true, "ax"});
    // More bytes are announced than there are, so the closing braces are taken as data and the
    // input ends inside the picture.
    cases.push_back({"bin_past_end", "{\\rtf1 a{\\pict\\pngblip\\bin1000 short}}", false, "a"});
    cases.push_back({"bin_too_large", "{\\rtf1 a\\bin2000000000 x}", false, "a"});
    cases.push_back({"bin_negative", "{\\rtf1 a\\bin-5 x}", false, "a"});
    // Parameters outside their range end the reading instead of being cut to fit, so just the text
    // before them remains. The next case doesn't even fit into 32 bits.
    cases.push_back({"huge_fs", "{\\rtf1 a\\fs99999999 b}", false, "a"});
    cases.push_back({"fs_beyond_int32", "{\\rtf1 a\\fs99999999999 b}", false, "a"});
    cases.push_back({"truncated_hex_escape", "{\\rtf1 a\\'4", false, "a"});
    // Without two hex digits it is no escape: the letters stay as text and the entry counts as
    // sound. The case above fails because the input ends in the middle of the escape.
    cases.push_back({"hex_escape_not_hex", "{\\rtf1 a\\'zzb}", true, "azzb"});
    // 1114112 is 0x110000, one past the last Unicode code point.
    cases.push_back({"u_beyond_unicode", "{\\rtf1 a\\u1114112?b}", false, "a"});
    // Negative values stand for 16-bit numbers, so -32768 is the lowest that means anything.
    cases.push_back({"u_negative_beyond", "{\\rtf1 a\\u-40000?b}", false, "a"});
    cases.push_back({"uc_huge", "{\\rtf1 a\\uc1000 b}", false, "a"});
    cases.push_back({"long_control_word", "{\\rtf1 a\\" + QByteArray(40, 'x') + " b}", false, "a"});
    cases.push_back({"indent_huge", "{\\rtf1 a\\li99999999 b}", false, "a"});
    cases.push_back({"trailing_backslash", "{\\rtf1 a\\", false, "a"});
    // The length is given because the literal has a null inside, where a string measured by its
    // end would stop. The byte is dropped and the b after it still read.
    cases.push_back({"null_bytes", QByteArray("{\\rtf1 a\0b}", 11), true, "ab"});
    cases.push_back(
        {"colour_out_of_range", "{\\rtf1{\\colortbl;\\red999\\green-4\\blue7;}\\cf1 a\\cf99 b}", true, "ab"});
    // References to a font, list or colour that no table defines are passed over and the text is
    // kept, unlike the numbers out of range above.
    cases.push_back({"font_missing", "{\\rtf1\\f77 a}", true, "a"});
    cases.push_back({"list_missing", "{\\rtf1\\ls9\\ilvl300 a\\par}", true, "a"});
    cases.push_back({"picture_garbage", "{\\rtf1 a{\\pict\\pngblip 89504e47zzzz}b}", true, "ab"});
    cases.push_back({"jpeg_garbage", "{\\rtf1 a{\\pict\\jpegblip ffd8ffe000}b}", true, "ab"});
    cases.push_back({"object_without_result", "{\\rtf1 a{\\object\\objemb{\\*\\objdata 0102}}b}", true, "ab"});
    cases.push_back({"star_alone", "{\\rtf1 a{\\*}b}", true, "ab"});
    cases.push_back({"empty_groups", "{\\rtf1{}{}{{}}a}", true, "a"});
    // An empty start matches any text, so this case rests on the result reported and on both ways
    // of reading giving the same text.
    cases.push_back({"picture_goal_huge", "{\\rtf1{\\pict\\wmetafile8\\picwgoal2000000000\\pichgoal-5 00}}", true, ""});
    // An unknown code page is no failure; the byte e9 then reads as é, as in the Western pages.
    cases.push_back({"ansicpg_unknown", "{\\rtf1\\ansicpg99999 \\'e9}", true, "\xc3\xa9"});
    // 93 opens a two-byte character whose second byte never comes. At the end of the input it must
    // not leave the reader waiting or make the entry a broken one.
    cases.push_back({"dbcs_lead_at_end", "{\\rtf1{\\fonttbl{\\f0\\fcharset128 X;}}\\f0\\'93}", true, ""});
    {
        // Many lists, and a long numbered list: linear work, however many.
        QByteArray lists = "{\\rtf1{\\*\\listtable";
        QByteArray overrides = "{\\*\\listoverridetable";
        QByteArray body;
        // List i has a definition, an override that ties \ls i to it, and one paragraph using it.
        // Going through all lists for each paragraph would take 3000 times 3000 steps, so a lookup
        // that slows down with their number shows up here.
        for (int i = 1; i <= 3000; ++i) {
            lists += "{\\list{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}}\\listid" + QByteArray::number(i) + "}";
            overrides += "{\\listoverride\\listid" + QByteArray::number(i) + "\\ls" + QByteArray::number(i) + "}";
            body += "\\pard\\ls" + QByteArray::number(i) + " x\\par";
        }
        cases.push_back({"many_lists", lists + "}" + overrides + "}" + body + "}", true, "x"});
        QByteArray numbered = "{\\rtf1\\pard{\\*\\pn\\pnlvlbody\\pndec}";
        for (int i = 0; i < 30000; ++i)
            numbered += "n\\par";
        cases.push_back({"long_numbered_list", numbered + "}", true, "n"});
    }
    return cases;
}

class RtfBadInput : public ::testing::TestWithParam<BadCase>
{
};

TEST_P(RtfBadInput, ReadsWithoutACrashAsFarAsItIsSound)
{
    const BadCase& c = GetParam();
    // Starts as the opposite of what is expected, so a reader that never sets it fails the test.
    bool ok = !c.ok;
    QString error;
    const auto doc = Read(c.rtf, &ok, &error);
    EXPECT_EQ(ok, c.ok) << error.toStdString();
    // An error text is there exactly when reading failed: a sound entry leaves none, and a failure
    // has to say something.
    EXPECT_EQ(error.isEmpty(), c.ok) << error.toStdString();
    EXPECT_TRUE(EntryPlainText(*doc).startsWith(QString::fromUtf8(c.startsWith))) << EntryPlainText(*doc).toStdString();
    bool textOk = !c.ok;
    EXPECT_EQ(RtfToPlainText(c.rtf, &textOk), EntryPlainText(*doc));
    EXPECT_EQ(textOk, ok);
    // What was read can be written and read again.
    bool again = false;
    // However broken the input was, the document made from it is an ordinary one, so what the
    // writer gives must read without an error.
    Read(WriteRtf(*doc), &again);
    EXPECT_TRUE(again);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfBadInput, ::testing::ValuesIn(BadCases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Found by the fuzzer: pictures and objects are skipped whole by the plain-text scan, so what stands inside them
// must change nothing of the document either.
TEST(RtfReader, TablesAndTextWordsInsidePicturesChangeNothing)
{
    const QByteArray inPicture = "{\\rtf1{\\fonttbl{\\f0 A;}}\\f0 a{\\pict\\wmetafile8{\\fonttbl{\\f0\\fcharset161 G;}}"
                                 "\\uc2334\\u99999999 00}\\'e1}";
    bool ok = false;
    const auto doc = Read(inPicture, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EntryPlainText(*doc), QStringLiteral("aá"));
    bool scanOk = false;
    EXPECT_EQ(RtfToPlainText(inPicture, &scanOk), QStringLiteral("aá"));
    EXPECT_TRUE(scanOk);
}

TEST(RtfReader, LimitsCanBeSetLower)
{
    QTextDocument doc;
    RtfLimits limits;
    limits.maxGroupDepth = 4;
    RtfReader reader(doc, limits);
    // The document's own group counts as the first level, so b, c and d are the second to the
    // fourth. Text read up to the limit stays in the document.
    reader.Feed("{\\rtf1 a{b{c{d{e}}}}}"); // the fifth group is one too many
    EXPECT_FALSE(reader.Finish());
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("abcd"));

    QTextDocument doc2;
    // Back to the defaults, so that the second half is about the picture's size alone and not the
    // depth set above.
    limits = RtfLimits{};
    limits.maxPictureBytes = 8;
    RtfReader pictures(doc2, limits);
    // 200000 digits are 100000 bytes against a limit of 8. Reading ends there, so the b behind the
    // picture is missing below; the picture isn't just left out.
    pictures.Feed("{\\rtf1 a{\\pict\\wmetafile8 " + QByteArray(200000, '0') + "}b}");
    EXPECT_FALSE(pictures.Finish());
    EXPECT_EQ(doc2.toPlainText(), QStringLiteral("a"));
}

TEST(RtfReader, FeedAfterAnErrorIsRefused)
{
    QTextDocument doc;
    RtfReader reader(doc);
    EXPECT_FALSE(reader.Feed("not rtf"));
    // Sound RTF, yet refused: the first error holds for the life of the reader, so a caller may go
    // on feeding and ask Finish once. Nothing of it may reach the document.
    EXPECT_FALSE(reader.Feed("{\\rtf1 x}"));
    EXPECT_FALSE(reader.Finish());
    EXPECT_FALSE(reader.ErrorString().isEmpty());
    EXPECT_TRUE(EntryIsEmpty(doc));
}
