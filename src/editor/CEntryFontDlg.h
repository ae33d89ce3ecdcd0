#pragma once

#include "editor/EntryFonts.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Font": face, style (the weights the face has, with italics), size, colour, underline and strike-out, with a
// sample. Qt's own font dialog offers no colour, so the program has this one.
class CEntryFontDlg : public QDialog
{
    Q_OBJECT

public:
    // caption: the title, "Font" when empty.
    explicit CEntryFontDlg(const FontChoice& initial, QWidget* parent = nullptr, const QString& caption = QString());

    FontChoice Choice() const;
    void SetChoice(const FontChoice& choice);
    // For fonts that have no colour or strike-out (the printed header, footer and dates).
    void HideColourAndStrikeOut();

    QFontComboBox* FaceBox() const { return m_face; }
    QListWidget* StyleList() const { return m_style; }
    QComboBox* SizeBox() const { return m_size; }
    QComboBox* ColourBox() const { return m_colour; }
    QCheckBox* UnderlineBox() const { return m_underline; }
    QCheckBox* StrikeOutBox() const { return m_strikeOut; }

private:
    void FillStyles(int weight, bool italic, bool mixed = false);
    void UpdateSample();

    QFontComboBox* m_face = nullptr;
    QListWidget* m_style = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_colour = nullptr;
    QCheckBox* m_underline = nullptr;
    QCheckBox* m_strikeOut = nullptr;
    QLabel* m_sample = nullptr;
};

// The font chooser that shows CEntryFontDlg.
class QtFontChooser : public CFontChooser
{
public:
    explicit QtFontChooser(QWidget* parent) : m_parent(parent) {}
    std::optional<FontChoice> ChooseFont(const FontChoice& initial, const QString& caption) override;

private:
    QWidget* m_parent;
};
