/*
 * Builds the page settings dialog in code, fills it from a set of values and gives changed values
 * back only on OK. The constructor makes the widgets and wires their signals to UpdateEnabling,
 * ChooseFont and accept. Font choices gather in three working members, while the other settings
 * stay in the widgets until accept reads them. accept fills a local copy and assigns it to
 * m_values once all four margins have parsed, so Cancel or a bad margin leaves the stored values
 * as they were.
 */
#include "print/CPageSetupDlg.h"

#include "base/CUserPrompts.h"
#include "dates/DateText.h"
#include "doc/CDocDialogs.h"
#include "print/PrintDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Refuses text whose stored form would not fit the header record's field.
class FieldBytesValidator : public QValidator
{
public:
    FieldBytesValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}
    // Measures with HeaderTextBytes rather than by character count, so text within the character
    // limit is still refused when its stored form is longer. Invalid, unlike Intermediate, makes
    // the line edit drop the keystroke or paste at once.
    State validate(QString& input, int&) const override
    {
        return HeaderTextBytes(input) <= m_maxBytes ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};

// The object name lets findChild reach a widget without access to the private members; the other
// helpers set one for the same use.
QLineEdit* Edit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QLineEdit* TextField(const char* name, const QString& text, QWidget* parent)
{
    QLineEdit* edit = Edit(name, parent);
    // This limit counts UTF-16 units and the validator counts stored bytes. Both take the same
    // number, so the validator matters when characters need more than one byte each.
    edit->setMaxLength(kHeaderFooterTextBytes);
    // setValidator takes no ownership, so the edit is made the validator's parent and deletes it.
    edit->setValidator(new FieldBytesValidator(kHeaderFooterTextBytes, edit));
    edit->setText(text);
    return edit;
}

QPushButton* FontButton(const char* name, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("Font..."), parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default. Without this, Enter could open a font chooser
    // instead of pressing OK.
    button->setAutoDefault(false);
    return button;
}

QCheckBox* Check(const char* name, const QString& text, bool checked, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    return box;
}

} // namespace

// The three fonts are copied out of values because the Font buttons edit them in place while the
// dialog is open, and m_values must not change before OK.
CPageSetupDlg::CPageSetupDlg(const PageSetupValues& values, CUserPrompts& prompts, CFontSpecChooser* fonts,
                             std::function<void()> help, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_fonts(fonts), m_values(values), m_headerFont(values.headerFont),
      m_footerFont(values.footerFont), m_dateFont(values.dateFont)
{
    setWindowTitle(QStringLiteral("Page Setup"));

    auto* margins = new QGroupBox(QStringLiteral("Margins (inches)"), this);
    m_left = Edit("left", margins);
    m_right = Edit("right", margins);
    m_top = Edit("top", margins);
    m_bottom = Edit("bottom", margins);
    m_left->setText(FormatInches(values.leftInches));
    m_right->setText(FormatInches(values.rightInches));
    m_top->setText(FormatInches(values.topInches));
    m_bottom->setText(FormatInches(values.bottomInches));
    auto* marginGrid = new QGridLayout(margins);
    // The label takes its buddy's parent, so the field must already have been created inside its
    // group box. The buddy link makes the label's & shortcut move the focus to the field.
    auto label = [](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, buddy->parentWidget());
        l->setBuddy(buddy);
        return l;
    };
    marginGrid->addWidget(label(QStringLiteral("&Left:"), m_left), 0, 0);
    marginGrid->addWidget(m_left, 0, 1);
    marginGrid->addWidget(label(QStringLiteral("&Right:"), m_right), 0, 2);
    marginGrid->addWidget(m_right, 0, 3);
    marginGrid->addWidget(label(QStringLiteral("&Top:"), m_top), 1, 0);
    marginGrid->addWidget(m_top, 1, 1);
    marginGrid->addWidget(label(QStringLiteral("&Bottom:"), m_bottom), 1, 2);
    marginGrid->addWidget(m_bottom, 1, 3);

    auto* dates = new QGroupBox(QStringLiteral("Entry Dates"), this);
    m_printDate = Check("printDate", QStringLiteral("Print &date above each entry"), values.printEntryDate, dates);
    m_dateFormat = new QComboBox(dates);
    m_dateFormat->setObjectName(QStringLiteral("dateFormat"));
    // Item i stands for display format i, since accept stores the current index as dateFormat. The
    // items must therefore be added in number order, with none left out or sorted.
    for (int i = 0; i < kDisplayFormatCount; ++i) {
        QString today;
        m_dateFormat->addItem(FormatTodayForDisplay(today, i));
    }
    // A stored format outside the list shows the first item, and OK then writes that back: with -1
    // stored, the box shows item 0 and accept stores 0.
    m_dateFormat->setCurrentIndex(values.dateFormat >= 0 && values.dateFormat < kDisplayFormatCount ? values.dateFormat
                                                                                                    : 0);
    m_datePosition = new QComboBox(dates);
    m_datePosition->setObjectName(QStringLiteral("datePosition"));
    m_datePosition->addItems({QStringLiteral("Centered"), QStringLiteral("Left justified")});
    // The item order is the stored numbering: 1 is left justified, and any other value, such as 2,
    // is shown as centered.
    m_datePosition->setCurrentIndex(values.datePosition == 1 ? 1 : 0);
    m_dateFontButton = FontButton("dateFont", dates);
    auto* dateGrid = new QGridLayout(dates);
    dateGrid->addWidget(m_printDate, 0, 0, 1, 3);
    dateGrid->addWidget(label(QStringLiteral("F&ormat:"), m_dateFormat), 1, 0);
    dateGrid->addWidget(m_dateFormat, 1, 1);
    dateGrid->addWidget(m_dateFontButton, 1, 2);
    dateGrid->addWidget(label(QStringLiteral("&Position:"), m_datePosition), 2, 0);
    dateGrid->addWidget(m_datePosition, 2, 1);

    auto* headerGroup = new QGroupBox(QStringLiteral("Header"), this);
    m_printHeader = Check("printHeader", QStringLiteral("Print h&eader"), values.printHeader, headerGroup);
    m_headerText = TextField("headerText", values.headerText, headerGroup);
    m_headerFontButton = FontButton("headerFont", headerGroup);
    auto* headerLayout = new QGridLayout(headerGroup);
    headerLayout->addWidget(m_printHeader, 0, 0, 1, 2);
    headerLayout->addWidget(m_headerText, 1, 0);
    headerLayout->addWidget(m_headerFontButton, 1, 1);

    auto* footerGroup = new QGroupBox(QStringLiteral("Footer"), this);
    m_printFooter = Check("printFooter", QStringLiteral("Print &footer"), values.printFooter, footerGroup);
    m_footerText = TextField("footerText", values.footerText, footerGroup);
    m_footerFontButton = FontButton("footerFont", footerGroup);
    auto* footerLayout = new QGridLayout(footerGroup);
    footerLayout->addWidget(m_printFooter, 0, 0, 1, 2);
    footerLayout->addWidget(m_footerText, 1, 0);
    footerLayout->addWidget(m_footerFontButton, 1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* helpButton = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    helpButton->setObjectName(QStringLiteral("help"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPageSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPageSetupDlg::reject);
    // The closure takes over the function because the constructor's parameter is gone by the time
    // of a click. An empty function is allowed, hence the test.
    connect(helpButton, &QPushButton::clicked, this, [help = std::move(help)] {
        if (help)
            help();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(margins);
    top->addWidget(dates);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(headerGroup);
    layout->addWidget(footerGroup);
    layout->addWidget(buttons);

    connect(m_printHeader, &QCheckBox::toggled, this, &CPageSetupDlg::UpdateEnabling);
    connect(m_printFooter, &QCheckBox::toggled, this, &CPageSetupDlg::UpdateEnabling);
    connect(m_dateFontButton, &QPushButton::clicked, this, [this] { ChooseFont(m_dateFont); });
    connect(m_headerFontButton, &QPushButton::clicked, this, [this] { ChooseFont(m_headerFont); });
    connect(m_footerFontButton, &QPushButton::clicked, this, [this] { ChooseFont(m_footerFont); });
    // The check boxes got their state before the connections above, and toggled fires only on a
    // change, so the first enabling has to be done by hand.
    UpdateEnabling();
}

// Disabling a field does not clear it. Text under an unchecked header or footer box is still read
// by accept and comes back when the box is checked again.
void CPageSetupDlg::UpdateEnabling()
{
    m_headerText->setEnabled(m_printHeader->isChecked());
    m_headerFontButton->setEnabled(m_printHeader->isChecked());
    m_footerText->setEnabled(m_printFooter->isChecked());
    m_footerFontButton->setEnabled(m_printFooter->isChecked());
}

// spec is one of the three working fonts and is changed in place, so a choice reaches m_values
// only through accept. The result is dropped because the dialog displays no font that would need
// refreshing.
void CPageSetupDlg::ChooseFont(PrintFontSpec& spec)
{
    if (m_fonts)
        (void)ChooseFontSpec(spec, *m_fonts);
}

void CPageSetupDlg::accept()
{
    // Starting from the stored values carries over anything the dialog has no widget for.
    PageSetupValues v = m_values;
    // Each edit is paired with its target inside v. The array order decides which bad margin is
    // told first: left, right, top, bottom.
    const std::pair<QLineEdit*, float*> margins[] = {
        {m_left, &v.leftInches}, {m_right, &v.rightInches}, {m_top, &v.topInches}, {m_bottom, &v.bottomInches}};
    for (const auto& [edit, inches] : margins) {
        const std::optional<float> value = ParseInches(edit->text());
        // Returning without QDialog::accept keeps the dialog open with the bad text selected for
        // retyping. If left parsed and right did not, v already holds the new left margin, but v
        // is discarded, so no partial change is kept.
        if (!value) {
            m_prompts.ShowMessage(QStringLiteral("Please enter a number."));
            edit->setFocus();
            edit->selectAll();
            return;
        }
        *inches = *value;
    }
    v.printEntryDate = m_printDate->isChecked();
    v.dateFormat = m_dateFormat->currentIndex();
    v.datePosition = m_datePosition->currentIndex();
    v.printHeader = m_printHeader->isChecked();
    v.headerText = m_headerText->text();
    v.printFooter = m_printFooter->isChecked();
    v.footerText = m_footerText->text();
    v.headerFont = m_headerFont;
    v.footerFont = m_footerFont;
    v.dateFont = m_dateFont;
    // Must come before QDialog::accept, which emits accepted and ends exec: whoever reads Values()
    // from then on has to find the new settings.
    m_values = v;
    QDialog::accept();
}
