#pragma once

#include "store/JournalHeader.h"

#include <QFont>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

class CJournalStore;
class CFontSpecChooser;
class CPrintDialogs;

// Margins are stored in twips (1/1440 inch) and edited in inches held in single precision, so that a margin
// typed once reads back the way the stored value converts, not as typed (0.7 is stored as 1007 and shown as
// 0.699306).
inline constexpr int kTwipsPerInch = 1440;
float InchesFromTwips(std::int32_t twips);
// The float taken exactly (as double), times 1440, the fraction dropped toward zero; kept within the field.
std::int32_t TwipsFromInches(float inches);
// Six significant digits, "." as the decimal point (0.75, 0.699306).
QString FormatInches(float inches);
// A number as typed, with "." or the locale's decimal separator; empty when it is no finite number.
std::optional<float> ParseInches(const QString& text, const QLocale& locale = QLocale());

// Lengths of the header and footer text fields, in stored bytes.
inline constexpr int kHeaderFooterTextBytes = 100;

// The page settings as the page setup dialog edits them: a working copy of the header record's fields.
struct PageSetupValues
{
    float leftInches = 0;
    float topInches = 0;
    float rightInches = 0;
    float bottomInches = 0;
    bool printHeader = false;
    bool printFooter = false;
    QString headerText;
    QString footerText;
    bool printEntryDate = false;
    int dateFormat = 0;   // display format 0 to 20
    int datePosition = 0; // 0 centred, 1 left justified
    PrintFontSpec headerFont;
    PrintFontSpec footerFont;
    PrintFontSpec dateFont;
};

PageSetupValues PageSetupFromHeader(const JournalHeader& header);
// Writes the values into the record (margins through TwipsFromInches, flags as 1 or 0). False, with the record
// unchanged, when a text does not fit its field.
[[nodiscard]] bool ApplyPageSetup(const PageSetupValues& values, JournalHeader& header);

// The page setup dialog over the journal's record: on OK the record is written at once; Cancel changes nothing.
// Returns true when the settings were stored. A record that cannot be written stays as it was in memory too.
bool EditPageSetup(CJournalStore& store, CPrintDialogs& dialogs);

// Fonts of the printed header, footer and dates. The spec's pitch-and-family byte: the low two bits are the pitch
// (1 fixed, 2 variable), the high four the family (1 roman, 2 swiss, 3 modern, 4 script, 5 decorative).
QFont FontFromSpec(const PrintFontSpec& spec);
// What a font dialog chose, stored into spec: face, whole points, italic, underline, bold at weight 700 or more,
// pitch and family. The reserved member is left alone. False, with spec unchanged, when the face does not fit.
bool StoreChosenFont(PrintFontSpec& spec, const QFont& chosen);
// The font dialog over spec: true, with spec updated, on OK; false, with spec unchanged, on Cancel.
bool ChooseFontSpec(PrintFontSpec& spec, CFontSpecChooser& chooser);
