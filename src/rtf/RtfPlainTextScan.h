#pragma once

#include <QByteArrayView>
#include <QString>

// The plain text RtfToPlainText gives (RtfReader.h), found quickly for the RTF journals mostly hold: text and
// formatting in Windows-1252 with \uN escapes, paragraphs, tabs, line breaks, lists and pictures. The quick scan
// builds nothing but the text; it skips control words and the groups that hold no text. Anything it does not
// read exactly as the reader does (other code pages, tables, fields, objects, hidden text, \bin, damaged RTF)
// sends the whole entry through RtfToPlainText instead, so the result is always the same. ok as there.
QString ScanRtfPlainText(QByteArrayView rtf, bool* ok = nullptr);

// The quick scan alone, for tests and benchmarks: false (text unspecified) where it hands over to the reader.
bool QuickScanRtfPlainText(QByteArrayView rtf, QString& text);
