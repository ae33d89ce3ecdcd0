#pragma once

#include <QColor>
#include <QString>
#include <QTextCharFormat>

#include <optional>

class CJournalDoc;
class CUserPrompts;
struct EntryFontSpec;

// What the font dialog shows and hands back: face, size, colour, weight and the effects.
struct FontChoice
{
    QString face;
    double pointSize = 10.0;
    QColor colour = Qt::black;
    int weight = 400; // 100 to 900; 700 is bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontChoice&) const = default;
};

// The font dialog, so that the logic never touches a widget. Nothing on Cancel.
class CFontChooser
{
public:
    virtual ~CFontChooser() = default;
    virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial) = 0;
};

FontChoice FontChoiceFromSpec(const EntryFontSpec& spec);
// Stores the choice: the size in twentieths of a point; bold only when the weight is exactly 700, so semi-bold and
// heavy faces are stored as not bold. False, with spec unchanged, when the face name does not fit its field.
bool StoreFontChoice(EntryFontSpec& spec, const FontChoice& choice);

// The selection's format as a choice, and a choice as a format that sets every attribute it names.
FontChoice FontChoiceFromFormat(const QTextCharFormat& format);
QTextCharFormat FormatFromChoice(const FontChoice& choice);

// Default journal font: the dialog over the stored font; OK stores it, writes the header and makes it the format
// typing starts with. Returns true when the font changed. Cancel, or a header that cannot be written, changes
// nothing.
bool ChangeDefaultJournalFont(CJournalDoc& doc, CFontChooser& chooser);
// Default topic font: the same, leaving the editor as it is.
bool ChangeDefaultTopicFont(CJournalDoc& doc, CFontChooser& chooser);
