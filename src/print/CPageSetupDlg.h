#pragma once

#include "print/PageSetup.h"

#include <QDialog>

#include <functional>

class CFontSpecChooser;
class CUserPrompts;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Page Setup": margins in inches, the entry dates, the header and the footer with their fonts. It works on a copy
// of the values: they change only on OK, font choices included.
class CPageSetupDlg : public QDialog
{
    Q_OBJECT

public:
    // fonts may be null (the Font buttons then do nothing); help opens the dialog's help topic.
    CPageSetupDlg(const PageSetupValues& values, CUserPrompts& prompts, CFontSpecChooser* fonts,
                  std::function<void()> help, QWidget* parent = nullptr);

    // The values as OK stored them (the initial values before that).
    const PageSetupValues& Values() const { return m_values; }

    void accept() override;

private:
    void UpdateEnabling();
    void ChooseFont(PrintFontSpec& spec);

    CUserPrompts& m_prompts;
    CFontSpecChooser* m_fonts;
    PageSetupValues m_values;
    PrintFontSpec m_headerFont;
    PrintFontSpec m_footerFont;
    PrintFontSpec m_dateFont;
    QLineEdit* m_left;
    QLineEdit* m_right;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    QCheckBox* m_printDate;
    QComboBox* m_dateFormat;
    QComboBox* m_datePosition;
    QPushButton* m_dateFontButton;
    QCheckBox* m_printHeader;
    QLineEdit* m_headerText;
    QPushButton* m_headerFontButton;
    QCheckBox* m_printFooter;
    QLineEdit* m_footerText;
    QPushButton* m_footerFontButton;
};
