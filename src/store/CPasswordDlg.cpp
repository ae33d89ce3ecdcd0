#include "store/CPasswordDlg.h"

#include "base/CharacterLimit.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include <optional>

CPasswordDlg::CPasswordDlg(QWidget* parent) : QDialog(parent), m_password(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Re-enter password to verify..."));
    m_password->setObjectName(QStringLiteral("password"));
    LimitCharacters(m_password, kMaxPasswordChars);
    m_password->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    setMinimumWidth(280);
}

void CPasswordDlg::SetCaption(const QString& caption)
{
    if (!caption.isEmpty())
        setWindowTitle(caption);
}

QString CPasswordDlg::Password() const
{
    return m_password->text();
}

std::optional<QString> CPasswordDlg::Ask(const QString& caption, QWidget* parent)
{
    CPasswordDlg dlg(parent);
    dlg.SetCaption(caption);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.Password();
}
