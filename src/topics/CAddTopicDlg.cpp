/*
 * Asks for the name of a new topic or subtopic. The radio buttons hold the choice, Choose keeps
 * the label in step with it, and Answer reads both straight from the widgets, so it must be called
 * while the dialog still exists.
 */
#include "topics/CAddTopicDlg.h"

#include "base/CharacterLimit.h"
#include "base/DialogUnits.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CAddTopicDlg::CAddTopicDlg(bool locked, QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Add a new topic"));
    m_topic = new QRadioButton(QStringLiteral("New &topic"), this);
    m_subtopic = new QRadioButton(QStringLiteral("New &subtopic"), this);
    m_topic->setChecked(true);
    // Disabled after New topic is checked, so a locked dialog keeps that choice and Answer reports
    // no subtopic.
    m_topic->setEnabled(!locked);
    m_subtopic->setEnabled(!locked);
    m_label = new QLabel(QStringLiteral("Topic &name"), this);
    m_name = new QLineEdit(this);
    LimitCharacters(m_name, kTopicNameMaxLength);
    m_label->setBuddy(m_name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The clicked signal comes from the user only; setting a button with setChecked would leave
    // the label as it is.
    connect(m_topic, &QRadioButton::clicked, this, [this] { Choose(false); });
    connect(m_subtopic, &QRadioButton::clicked, this, [this] { Choose(true); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_topic, 0, 0);
    layout->addWidget(m_subtopic, 0, 1);
    layout->addWidget(m_label, 1, 0, 1, 2);
    layout->addWidget(m_name, 2, 0, 1, 2);
    layout->addWidget(buttons, 0, 2, 3, 1);
    resize(DialogUnitsSize(*this, 187, 72).expandedTo(sizeHint()));
    m_name->setFocus();
}

void CAddTopicDlg::Choose(bool subtopic)
{
    // Both texts keep N as the shortcut, which reaches the name field through the label's buddy.
    m_label->setText(subtopic ? QStringLiteral("Subtopic &name") : QStringLiteral("Topic &name"));
    m_name->setFocus();
}

NewTopicAnswer CAddTopicDlg::Answer() const
{
    return {m_subtopic->isChecked(), m_name->text()};
}
