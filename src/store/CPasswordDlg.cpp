/*
 * Builds a small modal form whose label and field belong to the dialog through Qt parenting. A
 * caption goes to both the window title and the prompt label. Ask runs the whole cycle on a dialog
 * of its own and copies the typed text out before that dialog is destroyed.
 */
#include "store/CPasswordDlg.h"

#include "base/CaptionWidth.h"
#include "base/CharacterLimit.h"
#include "store/JournalHeader.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <optional>

CPasswordDlg::CPasswordDlg(QWidget* parent)
    : QDialog(parent), m_prompt(new QLabel(this)), m_password(new QLineEdit(this))
{
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setBuddy(m_password);
    SetCaption(QStringLiteral("Re-enter password to verify..."));
    m_password->setObjectName(QStringLiteral("password"));
    LimitCharacters(m_password, JournalHeader::kMaxEncryptedPasswordChars);
    m_password->setEchoMode(QLineEdit::Password);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_prompt);
    layout->addWidget(m_password);
    layout->addWidget(buttons);
    setMinimumWidth(280);
    FitCaption(this, windowTitle());
}

void CPasswordDlg::SetCaption(const QString& caption)
{
    if (caption.isEmpty())
        return;
    // The prompt is shown in the dialog too: a window manager may cut the caption, or show none.
    setWindowTitle(caption);
    // The leading & makes the first character a shortcut that moves focus to the label's buddy,
    // the password field. An & in the caption is doubled so that it shows as text: "R&D" becomes
    // "&R&&D".
    m_prompt->setText(QLatin1Char('&') + QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    FitCaption(this, caption);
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
