#pragma once

#include <QString>

// The three parts of a printed header or footer line.
struct HeaderParts
{
    QString left;
    QString centre;
    QString right;
    bool operator==(const HeaderParts&) const = default;
};

// Limits of the expansion: the whole expanded text, the left and centre parts, the right part. Longer text is cut.
inline constexpr int kHeaderWorkChars = 299;
inline constexpr int kHeaderPartChars = 199;
inline constexpr int kHeaderRightChars = 290;

// Expands the header and footer codes and splits the line at its first two bars. ^D (or ^d) is today, given as
// text in display format 0; ^N the journal's name; ^P the page number; ^^ one caret; a caret with any other
// character after it vanishes with that character, and a caret that ends the text is dropped. Inserted text is
// never read as codes. Without a bar the whole text is the left part; everything after the second bar, further
// bars included, is the right part.
HeaderParts ExpandHeaderText(const QString& text, const QString& journalName, int pageNumber, const QString& today);
// The same with today's date from the local clock.
HeaderParts ExpandHeaderText(const QString& text, const QString& journalName, int pageNumber);
