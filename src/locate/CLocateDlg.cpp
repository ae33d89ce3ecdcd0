/*
 * Builds the dialog in which the user enters what to search for, and turns its fields into a
 * LocateCriteria. OK runs accept, which copies the widgets into m_criteria and passes it to
 * CheckLocateCriteria. That check fills in the range's days or reports a bad date, and only a
 * passed check closes the dialog. Criteria is therefore meant to be read after the dialog was
 * accepted: a refused OK followed by Cancel leaves the refused values in it.
 */
#include "locate/CLocateDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* NamedEdit(const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 32);
    return edit;
}

} // namespace

CLocateDlg::CLocateDlg(CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_all(NamedEdit("allWords", this)), m_any(NamedEdit("anyWords", this)),
      m_none(NamedEdit("noneWords", this)), m_phrase(NamedEdit("phrase", this)),
      m_entire(new QRadioButton(QStringLiteral("Search &entire journal"), this)),
      m_rangeRadio(new QRadioButton(QStringLiteral("Search &range of dates"), this)),
      m_startLabel(new QLabel(QStringLiteral("&Start date"), this)), m_start(NamedEdit("startDate", this)),
      m_endLabel(new QLabel(QStringLiteral("En&d date"), this)), m_end(NamedEdit("endDate", this)),
      m_matchCase(new QCheckBox(QStringLiteral("&Match case?"), this))
{
    setWindowTitle(QStringLiteral("Locate text in journal"));

    auto* words = new QGroupBox(QStringLiteral("Find journal entries that:"), this);
    auto* form = new QFormLayout(words);
    form->addRow(QStringLiteral("contains &ALL of these words"), m_all);
    form->addRow(QStringLiteral("contains &one or more of these words"), m_any);
    form->addRow(QStringLiteral("does &NOT contain any of these words"), m_none);
    form->addRow(QStringLiteral("contains this e&xact phrase"), m_phrase);

    // Narrows the two date fields to 16 average characters from the 32 that NamedEdit gave them.
    for (QLineEdit* date : {m_start, m_end})
        date->setMinimumWidth(date->fontMetrics().averageCharWidth() * 16);
    m_startLabel->setBuddy(m_start);
    m_endLabel->setBuddy(m_end);
    m_entire->setChecked(true);
    // Sibling radio buttons exclude each other, so choosing either one toggles m_entire and this
    // one connection covers both directions.
    connect(m_entire, &QRadioButton::toggled, this, &CLocateDlg::EnableDates);

    auto* dates = new QHBoxLayout;
    dates->addWidget(m_startLabel);
    dates->addWidget(m_start);
    dates->addWidget(m_endLabel);
    dates->addWidget(m_end);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CLocateDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CLocateDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(words);
    layout->addWidget(m_entire);
    layout->addWidget(m_rangeRadio);
    layout->addLayout(dates);
    layout->addWidget(m_matchCase);
    layout->addWidget(buttons);
    // The default choice was checked before the connection was made, so the date fields get their
    // first, disabled state here.
    EnableDates();
    m_all->setFocus();
}

void CLocateDlg::EnableDates()
{
    const bool range = m_rangeRadio->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_startLabel), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_endLabel), static_cast<QWidget*>(m_end)})
        w->setEnabled(range);
}

void CLocateDlg::ReadFields()
{
    // Starting afresh drops days filled in by an earlier refused OK, such as a good start date
    // beside a bad end date.
    m_criteria = LocateCriteria{};
    m_criteria.allWords = m_all->text();
    m_criteria.anyWords = m_any->text();
    m_criteria.noneWords = m_none->text();
    m_criteria.phrase = m_phrase->text();
    m_criteria.range = m_rangeRadio->isChecked() ? 1 : 0;
    // The date texts are copied even when their fields are disabled; with range 0 the check
    // ignores them.
    m_criteria.startText = m_start->text();
    m_criteria.endText = m_end->text();
    m_criteria.matchCase = m_matchCase->isChecked();
}

// The check has already shown its message when it returns a bad date. The dialog then stays open
// with that text selected, so that typing replaces it.
void CLocateDlg::accept()
{
    ReadFields();
    switch (CheckLocateCriteria(m_criteria, m_prompts)) {
    case LocateCriteriaCheck::Ok:
        QDialog::accept();
        break;
    case LocateCriteriaCheck::BadStart:
        m_start->setFocus();
        m_start->selectAll();
        break;
    case LocateCriteriaCheck::BadEnd:
        m_end->setFocus();
        m_end->selectAll();
        break;
    }
}
