#include "editor/EntryFonts.h"

#include "doc/CJournalDoc.h"
#include "doc/JournalFont.h"
#include "store/CJournalStore.h"
#include "store/JournalHeader.h"

#include <QFont>

#include <cmath>

namespace {

bool ChangeHeaderFont(CJournalDoc& doc, CFontChooser& chooser, EntryFontSpec JournalHeader::*which, bool apply)
{
    JournalHeader& header = doc.Store().Header();
    const std::optional<FontChoice> choice = chooser.ChooseFont(FontChoiceFromSpec(header.*which));
    if (!choice)
        return false;
    const EntryFontSpec before = header.*which;
    if (!StoreFontChoice(header.*which, *choice))
        return false;
    if (!doc.Store().WriteHeader()) {
        // The user has been told; memory keeps what the file holds.
        header.*which = before;
        return false;
    }
    if (apply)
        doc.ApplyJournalFont();
    return true;
}

} // namespace

FontChoice FontChoiceFromSpec(const EntryFontSpec& spec)
{
    FontChoice choice;
    choice.face = spec.Face();
    choice.pointSize = spec.height > 0 ? spec.height / 20.0 : 10.0;
    choice.colour = ColourOfBgr(spec.colour);
    choice.weight = spec.IsBold() ? 700 : 400;
    choice.italic = spec.IsItalic();
    choice.underline = spec.IsUnderline();
    choice.strikeOut = spec.IsStrikeOut();
    return choice;
}

bool StoreFontChoice(EntryFontSpec& spec, const FontChoice& choice)
{
    EntryFontSpec changed = spec;
    if (!changed.SetFace(choice.face))
        return false;
    changed.height = static_cast<std::int16_t>(std::clamp<long>(std::lround(choice.pointSize * 20.0), 1, 32767));
    changed.colour = BgrOfColour(choice.colour);
    changed.bold = choice.weight == 700 ? 1 : 0;
    changed.italic = choice.italic ? 1 : 0;
    changed.underline = choice.underline ? 1 : 0;
    changed.strikeOut = choice.strikeOut ? 1 : 0;
    spec = changed;
    return true;
}

FontChoice FontChoiceFromFormat(const QTextCharFormat& format)
{
    FontChoice choice;
    const QFont font = format.font();
    const QStringList families = format.fontFamilies().toStringList();
    choice.face = families.isEmpty() ? font.family() : families.front();
    choice.pointSize = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    choice.colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    choice.weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : font.weight();
    choice.italic = format.fontItalic();
    choice.underline = format.fontUnderline();
    choice.strikeOut = format.fontStrikeOut();
    return choice;
}

QTextCharFormat FormatFromChoice(const FontChoice& choice)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{choice.face});
    format.setFontPointSize(choice.pointSize);
    format.setForeground(choice.colour);
    format.setFontWeight(choice.weight);
    format.setFontItalic(choice.italic);
    format.setFontUnderline(choice.underline);
    format.setFontStrikeOut(choice.strikeOut);
    return format;
}

bool ChangeDefaultJournalFont(CJournalDoc& doc, CFontChooser& chooser)
{
    return ChangeHeaderFont(doc, chooser, &JournalHeader::journalFont, true);
}

bool ChangeDefaultTopicFont(CJournalDoc& doc, CFontChooser& chooser)
{
    return ChangeHeaderFont(doc, chooser, &JournalHeader::topicFont, false);
}
