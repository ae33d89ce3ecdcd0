/*
 * Converts the page settings of a journal's header record to the values a dialog edits and back,
 * and fonts between their stored spec and QFont. EditPageSetup drives the first path: it reads the
 * record into working values, lets the dialog change them, applies them and writes the store.
 * ChooseFontSpec drives the second, through FontFromSpec and back through StoreChosenFont.
 * ApplyPageSetup and StoreChosenFont change a copy and assign it as their last step, so a text or
 * face that does not fit leaves the target untouched.
 */
#include "print/PageSetup.h"

#include "print/PrintDialogs.h"
#include "store/CJournalStore.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <cmath>
#include <limits>

namespace {

// Pitch-and-family byte: pitch in the low two bits, family in the high four.
constexpr int kFixedPitch = 1;
constexpr int kVariablePitch = 2;
constexpr int kFamilyRoman = 0x10;
constexpr int kFamilySwiss = 0x20;
constexpr int kFamilyModern = 0x30;
constexpr int kFamilyScript = 0x40;
constexpr int kFamilyDecorative = 0x50;

QFont::StyleHint HintForFamily(int pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case kFamilyRoman:
        return QFont::Serif;
    case kFamilySwiss:
        return QFont::SansSerif;
    case kFamilyModern:
        return QFont::Monospace;
    case kFamilyScript:
        return QFont::Cursive;
    case kFamilyDecorative:
        return QFont::Decorative;
    default:
        return QFont::AnyStyle;
    }
}

// Reverses HintForFamily for the five stored families. TypeWriter and Fantasy have no family of
// their own and join modern and decorative; 0 tells StoreChosenFont that the hint says nothing.
int FamilyForHint(QFont::StyleHint hint)
{
    switch (hint) {
    case QFont::Serif:
        return kFamilyRoman;
    case QFont::SansSerif:
        return kFamilySwiss;
    case QFont::Monospace:
    case QFont::TypeWriter:
        return kFamilyModern;
    case QFont::Cursive:
        return kFamilyScript;
    case QFont::Decorative:
    case QFont::Fantasy:
        return kFamilyDecorative;
    default:
        return 0;
    }
}

} // namespace

float InchesFromTwips(std::int32_t twips)
{
    return static_cast<float>(twips) / static_cast<float>(kTwipsPerInch);
}

std::int32_t TwipsFromInches(float inches)
{
    const double twips = std::trunc(static_cast<double>(inches) * kTwipsPerInch);
    // The negated comparison also catches NaN, which compares false with everything, so the cast
    // below only gets values that fit the type.
    if (!(twips >= std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (twips > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(twips);
}

QString FormatInches(float inches)
{
    return QString::number(static_cast<double>(inches), 'g', 6);
}

std::optional<float> ParseInches(const QString& text, const QLocale& locale)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The C locale is tried first, so "1.5" is one and a half even where the locale writes a
    // decimal comma.
    float value = QLocale::c().toFloat(trimmed, &ok);
    if (!ok)
        value = locale.toFloat(trimmed, &ok);
    // toFloat also accepts "inf" and "nan", which cannot serve as a margin.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

PageSetupValues PageSetupFromHeader(const JournalHeader& header)
{
    PageSetupValues v;
    v.leftInches = InchesFromTwips(header.leftMargin);
    v.topInches = InchesFromTwips(header.topMargin);
    v.rightInches = InchesFromTwips(header.rightMargin);
    v.bottomInches = InchesFromTwips(header.bottomMargin);
    v.printHeader = header.PrintsHeader();
    v.printFooter = header.PrintsFooter();
    v.headerText = header.HeaderText();
    v.footerText = header.FooterText();
    v.printEntryDate = header.PrintsEntryDate();
    v.dateFormat = header.entryDateFormat;
    v.datePosition = header.entryDatePosition;
    v.headerFont = header.headerFont;
    v.footerFont = header.footerFont;
    v.dateFont = header.entryDateFont;
    return v;
}

bool ApplyPageSetup(const PageSetupValues& v, JournalHeader& header)
{
    JournalHeader changed = header;
    // The two texts are the only values that can be refused.
    if (!changed.SetHeaderText(v.headerText) || !changed.SetFooterText(v.footerText))
        return false;
    changed.leftMargin = TwipsFromInches(v.leftInches);
    changed.topMargin = TwipsFromInches(v.topInches);
    changed.rightMargin = TwipsFromInches(v.rightInches);
    changed.bottomMargin = TwipsFromInches(v.bottomInches);
    changed.printHeader = v.printHeader ? 1 : 0;
    changed.printFooter = v.printFooter ? 1 : 0;
    changed.printEntryDate = v.printEntryDate ? 1 : 0;
    changed.entryDateFormat = static_cast<std::uint8_t>(v.dateFormat);
    changed.entryDatePosition = static_cast<std::uint8_t>(v.datePosition);
    changed.headerFont = v.headerFont;
    changed.footerFont = v.footerFont;
    changed.entryDateFont = v.dateFont;
    header = changed;
    return true;
}

bool EditPageSetup(CJournalStore& store, CPrintDialogs& dialogs)
{
    PageSetupValues values = PageSetupFromHeader(store.Header());
    if (!dialogs.EditPageSetup(values))
        return false;
    // Taken before ApplyPageSetup changes the store's header in place, since a failed write has to
    // put it back.
    const JournalHeader before = store.Header();
    if (!ApplyPageSetup(values, store.Header()))
        return false;
    if (!store.WriteHeader()) {
        store.Header() = before;
        return false;
    }
    return true;
}

QFont FontFromSpec(const PrintFontSpec& spec)
{
    QFont font(spec.Face());
    // QFont takes only sizes above 0, so a spec without one is shown at 10 points.
    font.setPointSize(spec.size > 0 ? spec.size : 10);
    font.setWeight(spec.IsBold() ? QFont::Bold : QFont::Normal);
    font.setItalic(spec.IsItalic());
    font.setUnderline(spec.IsUnderline());
    font.setStyleHint(HintForFamily(spec.pitchAndFamily), QFont::PreferDefault);
    if ((spec.pitchAndFamily & 0x03) == kFixedPitch)
        font.setFixedPitch(true);
    return font;
}

bool StoreChosenFont(PrintFontSpec& spec, const QFont& chosen)
{
    PrintFontSpec changed = spec;
    const QString face = chosen.family();
    if (!changed.SetFace(face))
        return false;
    // The dialog's size in tenths of a point, divided by 10: whole points, the fraction dropped.
    const double points = chosen.pointSizeF() > 0 ? chosen.pointSizeF() : spec.size;
    // Rounding to tenths comes before the integer division: 10.5 points become 105 tenths and then
    // 10, while 11.96 become 120 tenths and then 12.
    changed.size = static_cast<std::int32_t>(std::lround(points * 10) / 10);
    changed.italic = chosen.italic() ? 1 : 0;
    changed.underline = chosen.underline() ? 1 : 0;
    changed.bold = chosen.weight() >= QFont::Bold ? 1 : 0;
    // The family is taken from the style hint, else from the old spec if the face is the same,
    // else from the pitch, where a fixed font counts as modern.
    int family = FamilyForHint(chosen.styleHint());
    if (family == 0 && face == spec.Face())
        family = spec.pitchAndFamily & 0xF0; // the same face keeps what was stored about it
    const bool fixed = QFontDatabase::isFixedPitch(face) || chosen.fixedPitch();
    if (family == 0 && fixed)
        family = kFamilyModern;
    // Only the low byte is rebuilt; the bits above it are carried over. A swiss font of variable
    // pitch gives 0x20 | 2 = 34.
    changed.pitchAndFamily = (spec.pitchAndFamily & ~0xFF) | family | (fixed ? kFixedPitch : kVariablePitch);
    spec = changed;
    return true;
}

bool ChooseFontSpec(PrintFontSpec& spec, CFontSpecChooser& chooser)
{
    const std::optional<QFont> chosen = chooser.ChooseFont(FontFromSpec(spec));
    return chosen && StoreChosenFont(spec, *chosen); // a face too long for the record keeps the font as it was
}
