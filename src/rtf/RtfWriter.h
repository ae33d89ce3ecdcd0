#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a QTextDocument as compact RTF in the style of a simple word processor: \ansicpg1252, font and colour
// tables of what is used, every character format written explicitly (font, size, bold, italic, underline,
// strike-out, colours, super- and subscript), paragraph alignment, indents and spacing, bullets and numbering
// both as \pn (with \pntext) and as \listtable/\ls, \uN for characters outside Windows-1252, PNG and JPEG pictures
// as \pngblip and \jpegblip with their original bytes, and kept groups (other pictures, objects) as they were read.
//
// The whole RTF is made when the writer is constructed; later changes of the document do not show in it.
class RtfWriter
{
public:
    explicit RtfWriter(const QTextDocument& document);

    // The size in bytes of the whole RTF, that is, of all pieces together.
    qint64 TotalSize() const { return m_rtf.size(); }
    // The next piece, at most maxBytes bytes (maxBytes >= 1). Returns false, and leaves piece empty, when every
    // byte has been handed out.
    bool NextPiece(QByteArray& piece, qsizetype maxBytes);
    // Starts handing out from the first byte again.
    void Rewind() { m_pos = 0; }
    const QByteArray& Rtf() const { return m_rtf; }

private:
    QByteArray m_rtf;
    qsizetype m_pos = 0;
};

QByteArray WriteRtf(const QTextDocument& document);
// A piece of text to be inserted elsewhere (the clipboard): as WriteRtf, but its last paragraph has no paragraph
// mark, so that it runs on into the text after the insertion point. A piece that ends with a paragraph mark is a
// document whose last paragraph is empty.
QByteArray WriteRtfFragment(const QTextDocument& fragment);
