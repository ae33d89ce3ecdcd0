#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>

#include <optional>

class CJournalDoc;
class CUserPrompts;
struct EntryFontSpec;

// What the font dialog shows and hands back: face, size, colour, weight and the effects. Over a selection whose
// characters differ in an attribute, that attribute is mixed: the dialog shows it blank, and it stays mixed (each
// character keeping its own) unless the user sets it.
struct FontChoice
{
    enum Attribute : unsigned
    {
        Face = 1,
        Size = 2,
        Colour = 4,
        Style = 8, // weight and italics
        Underline = 16,
        StrikeOut = 32
    };
    QString face;
    double pointSize = 10.0;
    QColor colour = Qt::black;
    int weight = 400; // 100 to 900; 700 is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    unsigned mixed = 0; // Attribute flags
    bool IsMixed(Attribute a) const { return (mixed & a) != 0; }
    bool operator==(const FontChoice&) const = default;
};

// The font dialog, so that the logic never touches a widget. Nothing on Cancel.
class CFontChooser
{
public:
    virtual ~CFontChooser() = default;
    // caption: the dialog's title, empty for the plain "Font".
    virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial, const QString& caption) = 0;
};

FontChoice FontChoiceFromSpec(const EntryFontSpec& spec);
// Stores the choice: the size in twentieths of a point; bold only when the weight is exactly 700, so semi-bold and
// heavy faces are stored as not bold. False, with spec unchanged, when the face name does not fit its field.
bool StoreFontChoice(EntryFontSpec& spec, const FontChoice& choice);

// The selection's format as a choice, and a choice as a format that sets every attribute it names.
FontChoice FontChoiceFromFormat(const QTextCharFormat& format);
QTextCharFormat FormatFromChoice(const FontChoice& choice);
// The characters of the selection (without a selection, the format typing continues with) as one choice, mixed
// where they differ.
FontChoice FontChoiceFromSelection(const QTextCursor& cursor);
// Only what the user changed from before: attributes still mixed or left as they were are not in the format, so
// every character keeps its own (a dotted underline stays dotted).
QTextCharFormat FormatChangedFromChoice(const FontChoice& choice, const FontChoice& before);

// Default journal font: the dialog over the stored font; OK stores it, writes the header and makes it the format
// typing starts with. Returns true when the font changed. Cancel, or a header that cannot be written, changes
// nothing.
bool ChangeDefaultJournalFont(CJournalDoc& doc, CFontChooser& chooser);
// Default topic font: the same, leaving the editor as it is.
bool ChangeDefaultTopicFont(CJournalDoc& doc, CFontChooser& chooser);
