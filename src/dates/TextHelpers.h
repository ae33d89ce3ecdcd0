#pragma once

#include <QChar>
#include <QString>
#include <QStringView>

// Text and file-name helpers shared by most modules. Paths use '/' only (no drive letters); positions count from
// 0, field numbers from 1. A blank-like character is one with a code from 1 to 32; codes of 128 and above (the
// no-break space 160 among them) never count as blank-like.

inline constexpr QChar kFormFeed = QChar(12);
inline constexpr QChar kPathSeparator = QChar('/');

bool IsBlankLike(QChar c);

// True when a file or folder of that path exists.
bool FileExists(const QString& path);

// Upper-cases in place, letter for letter (the length never changes): the letters of Windows-1252 as the ANSI
// code page upper-cases them (a-z, the accented letters, and š œ ž ÿ to Š Œ Ž Ÿ; ß and µ, which have no
// capital there, stay), other letters by their simple Unicode capital. Returns the text.
QString& UpperCaseText(QString& text);

// Exactly |width| characters (width not 0): the value's decimal digits right-aligned. For width > 0 the
// positions to their left are blanks (zero is a single 0 at the right) and a negative value gets a minus sign
// just before its digits; for width < 0 they are zeros. When the digits (and the minus sign, which never fits a
// negative width) need more room, |width| asterisks.
// Examples: (7, 4) "   7"; (7, -4) "0007"; (-7, 3) " -7"; (12345, 4) "****"; (-7, -2) "**".
QString FormatFixedNumber(long long value, int width);

// Position of the full stop that starts the name's extension: the last one, provided no '/' comes after it; -1
// when there is none.
qsizetype FindExtensionDot(QStringView name);

// Trailing blank-like characters removed, in place. Returns the text.
QString& TrimRightText(QString& text);
// Trailing, then leading blank-like characters removed, in place. Returns the text.
QString& TrimText(QString& text);

// Position of the first occurrence of what in text (0 for an empty what), or -1.
qsizetype FindText(QStringView what, QStringView text);
// Removes count characters at position, in place; the caller keeps position + count within the text.
QString& DeleteChars(QString& text, qsizetype position, qsizetype count);
// Inserts what so that it starts at position (0 to the text's length), in place.
QString& InsertText(QString& text, QStringView what, qsizetype position);
// At most n characters of source from start, stopping at its end (empty when start is past the end).
QString CopySubstring(QStringView source, qsizetype start, qsizetype n);

// The n-th field of text split at separator (a form feed or a blank), cut to maxLength characters: skip n - 1
// separators (two in a row enclose an empty field); empty text when there are fewer. n below 1 counts as 1.
QString NthField(QStringView text, int n, qsizetype maxLength, QChar separator);

// The n-th comma-separated field of line, trimmed (TrimText) and, when it is longer than one character and both
// begins and ends with a double quote, without those quotes. Double quotes toggle a quoted stretch in which
// commas do not separate; a run of separating commas counts as one (also at the start of the line), so empty
// fields are not counted. Empty text when the line has fewer fields.
// Example: field 2 of  a,,"b, c" ,d  is  b, c
QString CommaField(int n, QStringView line);

// The name with the new extension (given without full stop): an existing extension is replaced, a name without
// one gets a full stop and the extension, an empty name stays empty. A full stop in a folder name is no extension.
QString ChangeExtension(QStringView name, QStringView extension);
// The name without its extension and full stop; a name without extension is returned as it is.
QString RemoveExtension(QStringView name);
// At most the first 3 characters after the extension's full stop, or empty text ("Notes.text" gives "tex").
QString GetExtension(QStringView name);

// Appends '/' unless the path is empty or already ends in one, in place. Returns the path.
QString& AddTrailingSeparator(QString& path);
// What follows the last '/', or the whole path when it has none.
QString FileNamePart(QStringView path);
// Everything up to and including the last '/', or empty text when the path has none.
QString DirectoryPart(QStringView path);
