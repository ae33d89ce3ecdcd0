/*
 * Runs the entry font dialog on a starting font and builds a new QFont from the accepted choice;
 * cancelling gives nullopt.
 */
#include "app/PrintFontChooser.h"

#include "editor/CEntryFontDlg.h"

std::optional<QFont> CPrintFontChooser::ChooseFont(const QFont& initial)
{
    FontChoice choice;
    choice.face = initial.family();
    // pointSizeF() is -1 for a font sized in pixels; such a font starts at 10 points.
    choice.pointSize = initial.pointSizeF() > 0 ? initial.pointSizeF() : 10;
    choice.weight = initial.weight();
    choice.italic = initial.italic();
    choice.underline = initial.underline();
    CEntryFontDlg dialog(choice, m_parent);
    dialog.HideColourAndStrikeOut();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const FontChoice chosen = dialog.Choice();
    QFont font(chosen.face);
    font.setPointSizeF(chosen.pointSize);
    font.setWeight(static_cast<QFont::Weight>(chosen.weight));
    font.setItalic(chosen.italic);
    font.setUnderline(chosen.underline);
    return font;
}
