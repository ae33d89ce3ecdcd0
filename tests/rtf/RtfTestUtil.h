#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>
#include <QTextDocument>
#include <QTextImageFormat>

#include <memory>
#include <ostream>
#include <vector>

// GoogleTest shows QString values as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace rtftest {

QString FixturePath(const QString& name);
QByteArray Fixture(const QString& name);

// Small pictures made in memory.
QByteArray PngBytes(int width, int height, QRgb color);
QByteArray JpegBytes(int width, int height, QRgb color);

// A document with every character and paragraph format the codec supports, bullets and numbering, mixed
// fonts and colours, text of several scripts, a PNG and a JPEG picture.
std::unique_ptr<QTextDocument> MakeRichDocument();

// Compares two documents block by block and character by character; returns an empty string when they have
// the same text, the same paragraph formats and lists, and the same character formats at every character
// (pictures: the same kind, bytes and shown size), else a description of the first difference.
QString CompareDocuments(const QTextDocument& a, const QTextDocument& b);

// The checks for RTF that other programs wrote: the same paragraphs with the same text, and bold, italics and
// (when alignment is set) paragraph alignment at every character. With listMarksAsText, a list item of expected
// may stand in actual as a plain paragraph whose text starts with its mark and a tab (as pandoc writes lists).
QString CompareBasics(const QTextDocument& expected, const QTextDocument& actual, bool alignment = true,
                      bool listMarksAsText = false);

// Reads RTF into a new document; ok receives the result.
std::unique_ptr<QTextDocument> Read(const QByteArray& rtf, bool* ok = nullptr, QString* error = nullptr);

// The image formats of a document's pictures and kept objects, in order.
std::vector<QTextImageFormat> Images(const QTextDocument& doc);

// Plain text with CR LF shown as "|", for readable failures.
QString Shown(QString text);

} // namespace rtftest
