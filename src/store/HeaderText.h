#pragma once

#include <QByteArray>
#include <QString>

// Texts of the header record: Windows-1252 when every character has a byte there, otherwise UTF-8. Reading takes
// bytes that are valid UTF-8 and contain high bytes as UTF-8, everything else as Windows-1252.

QByteArray EncodeHeaderText(const QString& text);
QString DecodeHeaderText(const QByteArray& bytes);

// Windows-1252 alone, for the legacy password field and other single-byte texts.
QString DecodeWindows1252(const QByteArray& bytes);
// Returns false, leaving out alone, when a character has no Windows-1252 byte.
bool EncodeWindows1252(const QString& text, QByteArray* out);
