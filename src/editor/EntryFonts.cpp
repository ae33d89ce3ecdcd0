/*
 * Converts fonts between three forms: the spec stored in the journal header, the FontChoice the
 * dialog works with, and Qt's character formats. The default fonts go from spec to choice, through
 * the dialog, and back into the header, which is then written. For text in the editor, a selection
 * is summed up as one choice with mixed flags, and the choice made is compared with that summary
 * so that only real changes end up in the format to merge.
 */
#include "editor/EntryFonts.h"

#include "doc/CJournalDoc.h"
#include "doc/JournalFont.h"
#include "editor/EntryFormatting.h"
#include "store/CJournalStore.h"
#include "store/JournalHeader.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

// The member pointer selects which header font is edited and also decides the caption. The result
// is true only after the header has been written; Cancel, a face that does not fit and a failed
// write return false.
bool ChangeHeaderFont(CJournalDoc& doc, CFontChooser& chooser, EntryFontSpec JournalHeader::*which, bool apply)
{
    JournalHeader& header = doc.Store().Header();
    const QString caption = which == &JournalHeader::journalFont ? QStringLiteral("Default journal font")
                                                                 : QStringLiteral("Default topic font");
    const std::optional<FontChoice> choice = chooser.ChooseFont(FontChoiceFromSpec(header.*which), caption);
    if (!choice)
        return false;
    // WriteHeader takes no font, so the new one must be in the header before the call; this copy
    // is what a failed write is rolled back to.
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
    // Heights are twentieths of a point: 240 gives 12 points. A height of zero or less gives 10
    // points.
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
    // All changes go into a copy, so a face that is refused leaves spec untouched.
    EntryFontSpec changed = spec;
    if (!changed.SetFace(choice.face))
        return false;
    // 10.5 points become 210. The clamp keeps the number within 16 bits (2000 points would be
    // 40000 and becomes 32767) and at least 1, because FontChoiceFromSpec reads 0 as 10 points.
    changed.height = static_cast<std::int16_t>(std::clamp<long>(std::lround(choice.pointSize * 20.0), 1, 32767));
    changed.colour = BgrOfColour(choice.colour);
    // Weights other than 700 are not kept: 600 and 900 are both stored as 0 and come back as 400.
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
    // A format may carry a list of families; the first one is the face, and the font's own family
    // serves when the list is empty.
    choice.face = families.isEmpty() ? font.family() : families.front();
    choice.pointSize = format.fontPointSize() > 0 ? format.fontPointSize() : font.pointSizeF();
    // Text without a foreground brush has no colour of its own and counts as black.
    choice.colour = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    choice.weight = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() : font.weight();
    choice.italic = format.fontItalic();
    // Dotted, dashed and wave underlines are underlines too.
    choice.underline = format.underlineStyle() != QTextCharFormat::NoUnderline;
    choice.strikeOut = format.fontStrikeOut();
    return choice;
}

FontChoice FontChoiceFromSelection(const QTextCursor& cursor)
{
    const QTextCursor range = CharacterSelection(cursor);
    if (!range.hasSelection() || !range.document())
        return FontChoiceFromFormat(cursor.charFormat());
    const int start = range.selectionStart();
    const int end = range.selectionEnd();
    std::optional<FontChoice> result;
    for (QTextBlock block = range.document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The selection is the half-open range from start to end. With start 5 and end 10, a
            // fragment covering 0 to 5 is skipped, and so is one beginning at 10.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end)
                continue;
            const FontChoice one = FontChoiceFromFormat(fragment.charFormat());
            // The first fragment supplies the values and later ones only add mixed flags.
            // Comparing with the first is enough, since if two fragments differ, at least one of
            // them differs from it. A mixed attribute keeps the first fragment's value.
            if (!result) {
                result = one;
                continue;
            }
            FontChoice& r = *result;
            if (one.face.compare(r.face, Qt::CaseInsensitive) != 0)
                r.mixed |= FontChoice::Face;
            if (one.pointSize != r.pointSize)
                r.mixed |= FontChoice::Size;
            if (one.colour != r.colour)
                r.mixed |= FontChoice::Colour;
            if (one.weight != r.weight || one.italic != r.italic)
                r.mixed |= FontChoice::Style;
            if (one.underline != r.underline)
                r.mixed |= FontChoice::Underline;
            if (one.strikeOut != r.strikeOut)
                r.mixed |= FontChoice::StrikeOut;
        }
    }
    // Only paragraph marks: the format typing would continue with.
    return result ? *result : FontChoiceFromFormat(cursor.charFormat());
}

QTextCharFormat FormatChangedFromChoice(const FontChoice& choice, const FontChoice& before)
{
    // An attribute that was mixed and no longer is counts as changed even if the values agree. If
    // the first fragment had 10 points in a mixed selection and the user picks 10, the size must
    // still be written for the other characters.
    const auto changed = [&](FontChoice::Attribute a, bool differs) {
        return !choice.IsMixed(a) && (before.IsMixed(a) || differs);
    };
    QTextCharFormat format;
    if (changed(FontChoice::Face, choice.face != before.face))
        format.setFontFamilies(QStringList{choice.face});
    if (changed(FontChoice::Size, choice.pointSize != before.pointSize))
        format.setFontPointSize(choice.pointSize);
    if (changed(FontChoice::Colour, choice.colour != before.colour))
        format.setForeground(choice.colour);
    // Weight and italics share one flag, so a change in either writes both.
    if (changed(FontChoice::Style, choice.weight != before.weight || choice.italic != before.italic)) {
        format.setFontWeight(choice.weight);
        format.setFontItalic(choice.italic);
    }
    if (changed(FontChoice::Underline, choice.underline != before.underline))
        format.setUnderlineStyle(choice.underline ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    if (changed(FontChoice::StrikeOut, choice.strikeOut != before.strikeOut))
        format.setFontStrikeOut(choice.strikeOut);
    return format;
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
