/*
 * Builds a fixed-size dialog of check boxes and one radio group, and converts between those
 * controls and a StartupSettings value. SetValues fills the controls, the user edits them, and
 * Values reads them back into a new struct. The controls hold all the state, and OK and Cancel
 * merely end the dialog, so a caller has to look at its result and fetch Values itself.
 */
#include "app/COptionsDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

COptionsDlg::COptionsDlg(QWidget* parent)
    : QDialog(parent), m_openLast(new QCheckBox(QStringLiteral("Start up with &last journal(s) used"), this)),
      m_maximize(new QCheckBox(QStringLiteral("&Maximize Quillora on program start"), this)),
      m_tiling(new QButtonGroup(this)), m_spelling(new QCheckBox(QStringLiteral("Check &spelling as you type"), this)),
      m_onThisDay(new QCheckBox(QStringLiteral("Show On this &day at start when there are entries"), this)),
      m_recovery(new QCheckBox(QStringLiteral("Save a &recovery copy while typing"), this))
{
    m_recovery->setObjectName(QStringLiteral("recoveryCopies"));
    setObjectName(QStringLiteral("Options"));
    setWindowTitle(QStringLiteral("Options"));
    m_openLast->setObjectName(QStringLiteral("1018"));
    m_maximize->setObjectName(QStringLiteral("1007"));

    auto* group = new QGroupBox(QStringLiteral("When opening or creating a journal"), this);
    auto* groupLayout = new QVBoxLayout(group);
    // A row's position is the number used in fileOpenTiling, so reordering rows changes what a
    // given number selects: "Cascade" is row 2, gets button id 2 and comes back from Values as 2.
    // A fifth row needs the loop bound below and the range test in SetValues raised too.
    const struct
    {
        const char* id;
        const char* text;
    } radios[] = {{"1021", "Tile (&vertically) all open journal windows"},
                  {"1006", "Tile (&horizontally) all open journal windows"},
                  {"1023", "&Cascade all open journal windows"},
                  {"1039", "&None"}};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QString::fromUtf8(radios[i].text), group);
        radio->setObjectName(QString::fromLatin1(radios[i].id));
        // Without an explicit id Qt would assign negative ones, from -2 down.
        m_tiling->addButton(radio, i);
        groupLayout->addWidget(radio);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_openLast);
    layout->addWidget(m_maximize);
    layout->addSpacing(6);
    layout->addWidget(group);
    layout->addSpacing(6);
    layout->addWidget(m_spelling);
    layout->addWidget(m_onThisDay);
    layout->addWidget(m_recovery);
    layout->addStretch(1);
    layout->addWidget(buttons);
    // Tab follows the layout: the radio buttons were made after the check boxes below them.
    QWidget* previous = m_maximize;
    // Each call places one widget straight after the previous one, so the chain has to be built
    // front to back.
    for (QAbstractButton* radio : m_tiling->buttons()) {
        setTabOrder(previous, radio);
        previous = radio;
    }
    setTabOrder(previous, m_spelling);
    // Comes last because the size hint counts only what the layout already holds.
    setFixedSize(sizeHint());
}

void COptionsDlg::SetValues(const StartupSettings& values)
{
    m_openLast->setChecked(values.openLastJournals != 0);
    // Only 1 checks this box: a value of 2 leaves it clear, and Values then returns 0.
    m_maximize->setChecked(values.maximized == 1);
    m_spelling->setChecked(values.checkSpellingAsYouType != 0);
    m_onThisDay->setChecked(values.onThisDayAtStart != 0);
    m_recovery->setChecked(values.recoveryCopies != 0);
    // An exclusive group cannot show no button at all; it is made exclusive again once one is chosen.
    m_tiling->setExclusive(false);
    for (QAbstractButton* b : m_tiling->buttons())
        b->setChecked(false);
    // button() returns null for an id the group lacks, so a value such as 7 must not get through;
    // it leaves all four buttons clear and Values gives -1.
    if (values.fileOpenTiling >= 0 && values.fileOpenTiling <= 3)
        m_tiling->button(values.fileOpenTiling)->setChecked(true);
    m_tiling->setExclusive(true);
}

StartupSettings COptionsDlg::Values() const
{
    StartupSettings s;
    s.openLastJournals = m_openLast->isChecked() ? 1 : 0;
    s.maximized = m_maximize->isChecked() ? 1 : 0;
    s.fileOpenTiling = m_tiling->checkedId(); // -1 with none chosen
    s.checkSpellingAsYouType = m_spelling->isChecked() ? 1 : 0;
    s.onThisDayAtStart = m_onThisDay->isChecked() ? 1 : 0;
    s.recoveryCopies = m_recovery->isChecked() ? 1 : 0;
    return s;
}
