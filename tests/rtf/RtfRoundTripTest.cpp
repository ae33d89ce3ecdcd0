/*
 * Sends documents through the RTF writer and reader and checks what survives. Some tests start
 * from a QTextDocument, others from RTF bytes. Both pass through WriteRtf and Read, and then text,
 * formats, object bytes or the RTF itself are compared. Checks on the RTF look for exact spellings
 * of control words, so a change in how the writer spells or orders them shows up here even if the
 * reader would still accept the result. Each test builds its own documents, so none relies on
 * another having run.
 */
#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QImage>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <gtest/gtest.h>

using namespace rtftest;

TEST(RtfRoundTrip, EveryFormatComesBackAtEveryCharacter)
{
    const auto original = MakeRichDocument();
    const QByteArray rtf = WriteRtf(*original);
    bool ok = false;
    QString error;
    const auto back = Read(rtf, &ok, &error);
    // A failed read ends the test here with the reader's own message, before the comparisons can
    // report differences that only follow from it.
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(EntryPlainText(*back), EntryPlainText(*original));
    EXPECT_EQ(CompareDocuments(*original, *back), QString()) << rtf.left(4000).toStdString();
}

// Compares bytes rather than a chosen set of properties, so it also catches drift that
// CompareDocuments does not look at, such as values that shift a little with each write.
TEST(RtfRoundTrip, SecondWriteIsTheSameAsTheFirst)
{
    const auto original = MakeRichDocument();
    const QByteArray first = WriteRtf(*original);
    const auto back = Read(first);
    const QByteArray second = WriteRtf(*back);
    EXPECT_EQ(second, first);
}

TEST(RtfRoundTrip, WrittenRtfIsAnsiWithUnicodeEscapes)
{
    const auto original = MakeRichDocument();
    const QByteArray rtf = WriteRtf(*original);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "RTF must be 7-bit";
    EXPECT_TRUE(rtf.contains("caf\\'e9")) << "Windows-1252 characters as \\'hh";
    EXPECT_TRUE(rtf.contains("\\u1055?")) << "characters outside Windows-1252 as \\uN";
    EXPECT_TRUE(rtf.contains("\\u-10179?\\u-8704?")) << "a character outside the BMP as its surrogates";
    EXPECT_TRUE(rtf.contains("\\pngblip"));
    EXPECT_TRUE(rtf.contains("\\jpegblip"));
    // Lists are expected in both RTF notations, the older \pn and the list table, with \pntext
    // carrying the mark as plain text for readers that know neither.
    EXPECT_TRUE(rtf.contains("{\\*\\pn"));
    EXPECT_TRUE(rtf.contains("{\\*\\listtable"));
    EXPECT_TRUE(rtf.contains("{\\pntext"));
    EXPECT_TRUE(rtf.endsWith("}"));
}

TEST(RtfRoundTrip, PicturesKeepTheirBytes)
{
    // JPEG is lossy, so comparing bytes shows whether the picture was decoded and encoded again on
    // the way. The sides differ in length, so swapped width and height would show too.
    const QByteArray jpeg = JpegBytes(33, 21, qRgb(10, 200, 30));
    const QByteArray png = PngBytes(17, 9, qRgb(200, 10, 30));
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("a"));
    ASSERT_TRUE(InsertPicture(c, jpeg));
    // Shown at twice its 17 x 9 pixels, to prove that the shown size travels separately from the
    // picture's own size.
    ASSERT_TRUE(InsertPicture(c, png, 34, 18));
    c.insertText(QStringLiteral("b"));
    const QByteArray rtf = WriteRtf(doc);
    const auto back = Read(rtf);
    const auto images = Images(*back);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(EntryObjectKindOf(*back, images[0]), EntryObjectKind::Jpeg);
    EXPECT_EQ(EntryObjectBytes(*back, images[0]), jpeg);
    EXPECT_EQ(EntryObjectKindOf(*back, images[1]), EntryObjectKind::Png);
    EXPECT_EQ(EntryObjectBytes(*back, images[1]), png);
    // The JPEG was inserted without a size, yet it comes back with its own pixel size set in the
    // format.
    EXPECT_DOUBLE_EQ(images[0].width(), 33);
    EXPECT_DOUBLE_EQ(images[0].height(), 21);
    EXPECT_DOUBLE_EQ(images[1].width(), 34);
    EXPECT_DOUBLE_EQ(images[1].height(), 18);
    // And again: written a second time, the JPEG bytes are still the same.
    const auto again = Read(WriteRtf(*back));
    EXPECT_EQ(EntryObjectBytes(*again, Images(*again)[0]), jpeg);
}

TEST(RtfRoundTrip, OtherPicturesAndObjectsAreKeptByteForByte)
{
    const QByteArray rtf = Fixture(QStringLiteral("kept-groups.rtf"));
    ASSERT_FALSE(rtf.isEmpty());
    const QByteArray wmf = rtf.mid(rtf.indexOf("{\\pict\\wmetafile8"));
    // Cutting at the first closing brace is right only while this picture group in the fixture has
    // no group nested inside it.
    const QByteArray wmfGroup = wmf.left(wmf.indexOf('}') + 1);
    const qsizetype objStart = rtf.indexOf("{\\object");
    ASSERT_GE(objStart, 0);
    // The object group ends at its matching brace.
    qsizetype depth = 0, objEnd = objStart;
    // objStart is on the opening brace, so depth becomes 1 at once and returns to 0 at the
    // partner. For "{a{b}c}" it runs 1, 2, 1, 0 and stops at index 6.
    for (; objEnd < rtf.size(); ++objEnd) {
        // A backslash takes the next character with it, so an escaped brace does not change the
        // depth.
        if (rtf[objEnd] == '\\') {
            ++objEnd;
            continue;
        }
        if (rtf[objEnd] == '{')
            ++depth;
        else if (rtf[objEnd] == '}' && --depth == 0)
            break;
    }
    const QByteArray objectGroup = rtf.mid(objStart, objEnd - objStart + 1);

    bool ok = false;
    const auto doc = Read(rtf, &ok);
    ASSERT_TRUE(ok);
    const auto images = Images(*doc);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(EntryObjectKindOf(*doc, images[0]), EntryObjectKind::KeptGroup);
    EXPECT_EQ(EntryObjectBytes(*doc, images[0]), wmfGroup);
    EXPECT_EQ(EntryObjectBytes(*doc, images[1]), objectGroup);
    // The two spaces in a row are those on either side of an object, which itself adds nothing to
    // the plain text.
    EXPECT_EQ(EntryPlainText(*doc), QStringLiteral("Before the metafile  and after.\r\nAn object:  end."));
    // The one line break is two characters in the plain text but counts as one, hence - 1. The two
    // objects are absent from the plain text but count one each, hence + 2.
    EXPECT_EQ(EntryTextLength(*doc), EntryPlainText(*doc).size() - 1 + 2);

    const QByteArray written = WriteRtf(*doc);
    EXPECT_TRUE(written.contains(wmfGroup));
    EXPECT_TRUE(written.contains(objectGroup));
    const QByteArray again = WriteRtf(*Read(written));
    EXPECT_TRUE(again.contains(wmfGroup));
    EXPECT_TRUE(again.contains(objectGroup));
}

TEST(RtfRoundTrip, WriterHandsOutPiecesThatAddUpToTheWhole)
{
    const auto doc = MakeRichDocument();
    RtfWriter writer(*doc);
    const QByteArray whole = WriteRtf(*doc);
    EXPECT_EQ(writer.TotalSize(), whole.size());
    QByteArray joined, piece;
    int pieces = 0;
    while (writer.NextPiece(piece, 4500)) {
        EXPECT_LE(piece.size(), 4500);
        EXPECT_FALSE(piece.isEmpty());
        joined.append(piece);
        ++pieces;
    }
    // The call that returns false also leaves the piece empty, so no bytes of the last piece
    // linger in it.
    EXPECT_TRUE(piece.isEmpty());
    EXPECT_EQ(joined, whole);
    // Rounds up, so each piece but the last must be full: 9001 bytes would give 13500 / 4500 = 3
    // pieces.
    EXPECT_EQ(pieces, (whole.size() + 4499) / 4500);
    writer.Rewind();
    // After Rewind the output starts from the first byte again, and the piece size may differ from
    // the one used before.
    ASSERT_TRUE(writer.NextPiece(piece, 7));
    EXPECT_EQ(piece, whole.left(7));
}

TEST(RtfRoundTrip, EmptyDocumentIsEmptyAgain)
{
    QTextDocument doc;
    const auto back = Read(WriteRtf(doc));
    EXPECT_TRUE(EntryIsEmpty(*back));
    // A QTextDocument has one block even when empty, so 1 means that the round trip added no
    // paragraph.
    EXPECT_EQ(back->blockCount(), 1);
}

TEST(RtfRoundTrip, TrailingEmptyParagraphsSurvive)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("a\n\n"));
    ASSERT_EQ(doc.blockCount(), 3);
    const auto back = Read(WriteRtf(doc));
    EXPECT_EQ(back->blockCount(), 3);
    // Three blocks are joined by two line breaks, so the last empty paragraph shows only as the
    // final break.
    EXPECT_EQ(EntryPlainText(*back), QStringLiteral("a\r\n\r\n"));
}

TEST(RtfRoundTrip, WhatIsNotModelledIsReadWhereQtCanAndWrittenBack)
{
    // A tab's kind and leader stand before the \tx they apply to. \expnd4 and \expndtw20 give the
    // same spacing, in quarter points and in twips: 4 quarters are 1 point, or 20 twips.
    const QByteArray source = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                              "\\pard\\tx720\\tqr\\tldot\\tx5040\\tqc\\tx3000\\tqdec\\tx6000 a\\tab b\\tab c\\par "
                              "\\pard Say {\\v secret\\'e9 \\{x\\}}hi. {\\caps loud} {\\scaps small} "
                              "{\\outl\\shad o} {\\embo e}{\\impr i} {\\expnd4\\expndtw20 wide}\\par}";
    const auto doc = Read(source);
    // What Qt has a property for is in the document.
    const QList<QTextOption::Tab> tabs = doc->firstBlock().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 4);
    // One pixel is 15 twips here (1440 against 96 to the inch), so \tx720 lands at 48. The letter
    // spacing below uses the same factor.
    EXPECT_EQ(tabs[0].position, 48);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);
    EXPECT_EQ(tabs[2].type, QTextOption::CenterTab);
    EXPECT_EQ(tabs[3].type, QTextOption::DelimiterTab);
    const QTextBlock second = doc->firstBlock().next();
    const auto formatOf = [&](const QString& word) {
        QTextCursor c(doc.get());
        // charFormat describes the character before the cursor, so the position must be one past
        // the word's first letter.
        c.setPosition(second.position() + int(second.text().indexOf(word)) + 1);
        return c.charFormat();
    };
    EXPECT_EQ(formatOf("loud").fontCapitalization(), QFont::AllUppercase);
    EXPECT_EQ(formatOf("small").fontCapitalization(), QFont::SmallCaps);
    EXPECT_EQ(formatOf("wide").fontLetterSpacing(), 20 / 15.0);

    // Hidden text is out of sight and out of the plain text, found by no search.
    EXPECT_EQ(Shown(EntryPlainText(*doc)), QStringLiteral("a\tb\tc|Say hi. loud small o ei wide"));
    EXPECT_EQ(Shown(RtfToPlainText(source)), Shown(EntryPlainText(*doc)));
    EXPECT_TRUE(doc->find(QStringLiteral("secret")).isNull());

    // And all of it is written back where it stood.
    const QByteArray rtf = WriteRtf(*doc);
    for (const char* words :
         {"\\tx720", "\\tqr\\tldot\\tx5040", "\\tqc\\tx3000", "\\tqdec\\tx6000", "Say {\\v secret\\u233? \\{x\\}}hi.",
          "\\caps loud", "\\scaps small", "\\outl\\shad o", "\\embo e", "\\impr i", "\\expndtw20 wide"})
        EXPECT_TRUE(rtf.contains(words)) << words << "\n" << rtf.constData();
    const auto again = Read(rtf);
    EXPECT_EQ(WriteRtf(*again), rtf);
}

TEST(RtfRoundTrip, APictureWithoutBytesIsWrittenAsAPng)
{
    // As pasted HTML leaves it: an image Qt shows from a name that has no bytes of ours.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("before "));
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("pasted.png")), red);
    QTextImageFormat shown;
    shown.setName(QStringLiteral("pasted.png"));
    cursor.insertImage(shown);
    QTextImageFormat missing;
    // No resource is registered under this name, so the size set below is all the document knows
    // about the picture.
    missing.setName(QStringLiteral("https://example.org/gone.png"));
    missing.setWidth(20);
    missing.setHeight(10);
    cursor.insertImage(missing);
    const QByteArray rtf = WriteRtf(doc);
    EXPECT_EQ(rtf.count("\\pngblip"), 2) << rtf.constData();
    const auto back = Read(rtf);
    // EntryPlainText leaves objects out, while Qt's toPlainText keeps a placeholder for each, so
    // the second count proves that both pictures are there.
    EXPECT_EQ(EntryPlainText(*back).count(QChar::ObjectReplacementCharacter), 0);
    EXPECT_EQ(back->toPlainText().count(QChar::ObjectReplacementCharacter), 2);
}

// A long run of bullets is read into several lists of one format (each list makes all of its blocks lay out again
// when it grows) and written back as one list; a numbered list stays one list, so its numbers go on.
TEST(RtfRoundTrip, ALongRunOfBulletsIsOneListWhenWrittenBack)
{
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    bullets.setIndent(1);
    for (int i = 0; i < 1200; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("item %1").arg(i));
        // Only the first block needs createList. A plain insertBlock carries the block format on,
        // list included, so later items join by themselves.
        if (i == 0)
            cursor.createList(bullets);
    }
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("numbered"));
    QTextListFormat numbers;
    numbers.setStyle(QTextListFormat::ListDecimal);
    numbers.setIndent(1);
    cursor.createList(numbers);
    for (int i = 1; i < 700; ++i) {
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("n %1").arg(i));
    }
    const QByteArray rtf = WriteRtf(source);

    QTextDocument read;
    ASSERT_TRUE(ReadRtf(read, rtf));
    QSet<QTextList*> bulletLists, numberLists;
    int bulletBlocks = 0;
    for (QTextBlock b = read.begin(); b.isValid(); b = b.next()) {
        ASSERT_NE(b.textList(), nullptr) << b.text().toStdString();
        if (b.textList()->format().style() == QTextListFormat::ListDisc) {
            bulletLists.insert(b.textList());
            ++bulletBlocks;
        } else {
            numberLists.insert(b.textList());
        }
    }
    EXPECT_EQ(bulletBlocks, 1200);
    // The lower bound proves that the run was split without fixing how many items go into one
    // list.
    EXPECT_GE(bulletLists.size(), 3);
    EXPECT_EQ(numberLists.size(), 1);
    // One item from createList plus 699 from the loop; had the list been split, the last number
    // would be lower.
    EXPECT_EQ(read.lastBlock().textList()->itemText(read.lastBlock()), QStringLiteral("700."));
    const QByteArray again = WriteRtf(read);
    EXPECT_EQ(again, rtf);
    EXPECT_TRUE(again.contains("\\ls2")); // the numbered list
    EXPECT_FALSE(again.contains("\\ls3"));
}
