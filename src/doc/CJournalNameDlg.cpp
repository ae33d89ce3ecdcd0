#include "doc/CJournalNameDlg.h"

#include "base/CharacterLimit.h"
#include "store/JournalHeader.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

CJournalNameDlg::CJournalNameDlg(CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_name(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Journal Name and Password"));
    m_name->setObjectName(QStringLiteral("name"));
    // Counted in characters, and refused when the stored form would not fit the header's field, so nothing is
    // ever cut silently.
    LimitCharacters(m_name, JournalHeader::kMaxNameChars,
                    [](const QString& text) { return HeaderTextBytes(text) <= JournalHeader::kNameBytes; });
    m_password->setObjectName(QStringLiteral("password"));
    LimitCharacters(m_password, JournalHeader::kMaxPasswordChars);
    m_password->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CJournalNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CJournalNameDlg::reject);

    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("Title of journal:"), this);
    nameLabel->setBuddy(m_name);
    auto* passwordLabel = new QLabel(QStringLiteral("Password for this journal (optional):"), this);
    passwordLabel->setBuddy(m_password);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addWidget(passwordLabel);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}

void CJournalNameDlg::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void CJournalNameDlg::SetValues(const JournalNameValues& values)
{
    m_name->setText(values.name);
    m_password->setText(values.password);
    m_previousPassword = values.password;
}

JournalNameValues CJournalNameDlg::Values() const
{
    return {m_name->text(), m_password->text()};
}

void CJournalNameDlg::accept()
{
    if (CheckJournalNameOk(m_password->text(), m_previousPassword, m_prompts))
        QDialog::accept();
}
