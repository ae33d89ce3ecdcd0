/*
 * Checks how an entry's document becomes plain text and how plain text files become a document.
 * Reading goes from bytes through DecodeTextFileBytes to paragraphs, by ReadPlainText for a whole
 * document or InsertPlainText at a cursor. EntryPlainText goes the other way, with CRLF line ends
 * and without pictures, while EntryTextLength does count them.
 */
#include "RtfTestUtil.h"

#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"

#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace rtftest;

TEST(EntryText, ParagraphsAndSoftLineBreaksAreCrLfAndPicturesNothing)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Dear diary"));
    c.insertBlock();
    c.insertText(QStringLiteral("line one") + QChar(QChar::LineSeparator) + QStringLiteral("line two "));
    // The picture stands between two spaces, so its removal leaves both of them side by side in
    // the text.
    ASSERT_TRUE(InsertPicture(c, PngBytes(4, 4, qRgb(1, 2, 3))));
    c.insertText(QStringLiteral(" after\ttab"));
    // The empty last paragraph shows up as the CRLF at the end of the text.
    c.insertBlock();
    const QString text = EntryPlainText(doc);
    EXPECT_EQ(text, QStringLiteral("Dear diary\r\nline one\r\nline two  after\ttab\r\n"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Dear diary\r\n")));
}

TEST(EntryText, LengthCountsPicturesSoAPictureAloneIsNotEmpty)
{
    QTextDocument doc;
    EXPECT_EQ(EntryTextLength(doc), 0);
    EXPECT_TRUE(EntryIsEmpty(doc));
    QTextCursor c(&doc);
    ASSERT_TRUE(InsertPicture(c, JpegBytes(8, 8, qRgb(9, 9, 9))));
    EXPECT_EQ(EntryPlainText(doc), QString());
    // A picture is one object character in the document, which is why the length is 1 although the
    // plain text is empty.
    EXPECT_EQ(EntryTextLength(doc), 1);
    EXPECT_FALSE(EntryIsEmpty(doc));

    QTextDocument breakOnly;
    QTextCursor(&breakOnly).insertBlock();
    EXPECT_EQ(EntryTextLength(breakOnly), 1) << "a paragraph break is a character";

    QTextDocument text;
    text.setPlainText(QStringLiteral("abc\ndef"));
    // Three letters, one paragraph break and three letters. The break counts once here, although
    // EntryPlainText writes it as two characters.
    EXPECT_EQ(EntryTextLength(text), 7);
}

TEST(EntryText, TextFilesAreUtf8WithWindows1252ForInvalidBytes)
{
    EXPECT_EQ(DecodeTextFileBytes("plain"), QStringLiteral("plain"));
    // The literal is split because a hex escape takes in all hex digits that follow: "\xBFcaf"
    // would be read as one escape.
    EXPECT_EQ(DecodeTextFileBytes("\xEF\xBB\xBF"
                                  "caf\xC3\xA9"),
              QStringLiteral("café"))
        << "BOM skipped";
    // The fallback works byte by byte: E9 starts no valid sequence before a space and becomes é,
    // 80 becomes the euro sign, 93 and 94 the curly quotes.
    EXPECT_EQ(DecodeTextFileBytes("caf\xE9 \x80 \x93x\x94"), QString::fromUtf8("café € “x”"));
    EXPECT_EQ(DecodeTextFileBytes("\xC3\xA9\xE9"), QStringLiteral("éé")) << "UTF-8 and 1252 in one file";
    EXPECT_EQ(DecodeTextFileBytes("\xF0\x9F\x98\x80"), QString::fromUtf8("😀"));
    EXPECT_EQ(DecodeTextFileBytes("\xC0\xAF"), QString::fromUtf8("À¯")) << "an overlong form is no UTF-8";
    EXPECT_EQ(DecodeTextFileBytes("\xED\xA0\x80"), QString::fromUtf8("í\u00A0€")) << "a surrogate is no UTF-8";
    EXPECT_EQ(DecodeTextFileBytes("\xE2\x82"), QString::fromUtf8("â‚")) << "a truncated sequence";
    EXPECT_EQ(DecodeTextFileBytes("\x81\x8D"), QString::fromUtf8("\u0081\u008D")) << "bytes 1252 leaves undefined";
}

TEST(EntryText, PlainTextImportMakesParagraphsOfLines)
{
    // In the last input CRLF, LF and CR each end a line, so the LF and CR after "two" make the
    // empty third paragraph.
    for (const QByteArray& input : {QByteArray("one\r\ntwo\r\n\r\nfour"), QByteArray("one\ntwo\n\nfour"),
                                    QByteArray("one\rtwo\r\rfour"), QByteArray("one\r\ntwo\n\rfour")}) {
        QTextDocument doc;
        ReadPlainText(doc, input);
        EXPECT_EQ(doc.blockCount(), 4) << input.toStdString();
        EXPECT_EQ(EntryPlainText(doc), QStringLiteral("one\r\ntwo\r\n\r\nfour"));
    }
    QTextDocument trailing;
    ReadPlainText(trailing, "last line\r\n");
    EXPECT_EQ(trailing.blockCount(), 2);
    EXPECT_EQ(EntryPlainText(trailing), QStringLiteral("last line\r\n"));
}

TEST(EntryText, PlainTextImportTakesTheJournalFontAndClearsUndo)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    QTextCharFormat journal;
    journal.setFontFamilies({QStringLiteral("Arial")});
    journal.setFontPointSize(14);
    doc.clear();
    // The format is set on the empty first block, and the imported text has to take it over in
    // later paragraphs too.
    QTextCursor(&doc).setBlockCharFormat(journal);
    ReadPlainText(doc, "caf\xE9\nnext");
    EXPECT_EQ(EntryPlainText(doc), QStringLiteral("café\r\nnext"));
    QTextCursor c(doc.lastBlock());
    c.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(c.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_DOUBLE_EQ(c.charFormat().fontPointSize(), 14);
    EXPECT_FALSE(doc.isUndoAvailable());
}

TEST(EntryText, PlainTextInsertReplacesTheSelection)
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Hello world"));
    QTextCursor c(&doc);
    // Positions 6 to 11 select "world".
    c.setPosition(6);
    c.setPosition(11, QTextCursor::KeepAnchor);
    InsertPlainText(c, "there\r\nand more");
    EXPECT_EQ(EntryPlainText(doc), QStringLiteral("Hello there\r\nand more"));
    // One undo must bring back the replaced word as well as remove the new text, so both belong to
    // one undo step.
    doc.undo();
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Hello world"));
}

TEST(EntryText, PlainTextImportDropsWhatADocumentReservesForItself)
{
    QTextDocument doc;
    // The length is given because the zero byte would otherwise end the string. The seven bytes
    // are a, 0, b, the three of U+FFFC, which Qt uses for embedded objects, and c.
    ReadPlainText(doc, QByteArray("a\0b\xEF\xBF\xBC"
                                  "c",
                                  7));
    EXPECT_EQ(EntryPlainText(doc), QStringLiteral("abc"));
    EXPECT_EQ(EntryTextLength(doc), 3);
}
