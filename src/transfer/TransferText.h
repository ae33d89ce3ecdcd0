#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QTextCharFormat;
class QTextDocument;

// Empties a work document for one entry: no undo, the journal font as the format text starts with, left
// alignment without numbering.
void PrepareEntryText(QTextDocument& text, const QTextCharFormat& format);
// True when the text has a character that is not white space (a picture counts).
bool HasEntryText(const QTextDocument& text);
