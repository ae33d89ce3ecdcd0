#pragma once

#include <QByteArrayView>
#include <QString>

class QTextCursor;
class QTextDocument;

// The plain text of an entry as the editor shows it: the document's characters without formatting; each paragraph
// break and each soft line break is the pair CR LF; a picture or kept object gives no character. No CR LF follows
// the last paragraph. For Locate, contexts and text exports.
QString EntryPlainText(const QTextDocument& document);

// The editor's text length: every character, a picture or kept object counting one and a paragraph break one.
// An entry is empty when this is 0 (an entry holding only a picture has length 1 and is not empty).
qsizetype EntryTextLength(const QTextDocument& document);
inline bool EntryIsEmpty(const QTextDocument& document)
{
    return EntryTextLength(document) == 0;
}

// Text-file bytes as text: UTF-16 LE or BE when the bytes begin with its byte order mark, else UTF-8 (a leading
// byte order mark skipped) with each byte that is not part of valid UTF-8 taken as Windows-1252. Every reader of a
// plain-text file (import, quillora-cli write, the topic and tip files) goes through this one function.
QString DecodeTextFileBytes(QByteArrayView bytes);

// Plain-text import. Lines (ended by CR LF, LF or CR) become paragraphs; a line end at the very end gives an empty
// last paragraph, so EntryPlainText gives the text back with CR LF line ends. The text takes the character format
// of the cursor, or in the whole-document form the format of the document's first block before it was cleared
// (the journal font the editor set). The whole-document form clears the document and its undo history, like
// RtfReader(QTextDocument&); the cursor form replaces the selection as one undo step.
void ReadPlainText(QTextDocument& document, QByteArrayView bytes);
void InsertPlainText(QTextCursor& cursor, QByteArrayView bytes);
