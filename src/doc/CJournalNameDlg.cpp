#include "doc/CJournalNameDlg.h"

#include "store/JournalHeader.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Refuses a name whose stored form would not fit the header's field, so nothing is ever cut silently.
class HeaderTextValidator : public QValidator
{
public:
    HeaderTextValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}
    State validate(QString& input, int&) const override
    {
        return HeaderTextBytes(input) <= m_maxBytes ? Acceptable : Invalid;
    }

private:
    int m_maxBytes;
};

} // namespace

CJournalNameDlg::CJournalNameDlg(CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_name(new QLineEdit(this)), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Journal Name and Password"));
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setMaxLength(JournalHeader::kMaxNameChars);
    m_name->setValidator(new HeaderTextValidator(JournalHeader::kNameBytes, m_name));
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setMaxLength(JournalHeader::kMaxPasswordChars);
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
