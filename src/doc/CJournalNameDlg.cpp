/*
 * Edits a journal's name, password and encryption choice, for a new journal as well as an existing
 * one. SetSetup stores the starting state and fills the controls, and UpdateControls then derives
 * which of them are enabled and how the encryption box stands, again after each change to the
 * password or the Remove box. Values turns the controls back into a result, and accept has that
 * result checked before the dialog may close. The controls for the current password and for
 * removal are shown only when the journal is already encrypted.
 */
#include "doc/CJournalNameDlg.h"

#include "base/CharacterLimit.h"
#include "store/JournalHeader.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CJournalNameDlg::CJournalNameDlg(CUserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_name(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_currentLabel(new QLabel(QStringLiteral("Enter the &current password"), this)), m_current(new QLineEdit(this)),
      m_encrypt(new QCheckBox(QStringLiteral("&Encrypt entries"), this)),
      m_remove(new QCheckBox(QStringLiteral("&Remove password and encryption"), this))
{
    setWindowTitle(QStringLiteral("Journal Name and Password"));
    m_name->setObjectName(QStringLiteral("name"));
    // Counted in characters, and refused when the stored form would not fit the header's field, so nothing is
    // ever cut silently.
    LimitCharacters(m_name, JournalHeader::kMaxNameChars,
                    [](const QString& text) { return HeaderTextBytes(text) <= JournalHeader::kNameBytes; });
    m_password->setObjectName(QStringLiteral("password"));
    // The longer limit holds while the entries are to be encrypted; unticking the box keeps what was typed, and
    // OK then says that it is too long, rather than cutting it.
    LimitCharacters(m_password, JournalHeader::kMaxEncryptedPasswordChars, [this](const QString& text) {
        // Reads the box at the moment of the check, so the same field takes longer text as soon as
        // the box is ticked.
        return m_encrypt->isChecked() || CharacterCount(text) <= JournalHeader::kMaxPasswordChars;
    });
    m_password->setEchoMode(QLineEdit::Password);
    m_current->setObjectName(QStringLiteral("currentPassword"));
    LimitCharacters(m_current, JournalHeader::kMaxEncryptedPasswordChars);
    m_current->setEchoMode(QLineEdit::Password);
    m_currentLabel->setBuddy(m_current);
    m_encrypt->setObjectName(QStringLiteral("encrypt"));
    m_remove->setObjectName(QStringLiteral("remove"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CJournalNameDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CJournalNameDlg::reject);

    auto* layout = new QVBoxLayout(this);
    auto* nameLabel = new QLabel(QStringLiteral("&Title of journal:"), this);
    nameLabel->setBuddy(m_name);
    auto* passwordLabel = new QLabel(QStringLiteral("&Password for this journal (optional):"), this);
    passwordLabel->setBuddy(m_password);
    layout->addWidget(nameLabel);
    layout->addWidget(m_name);
    layout->addWidget(passwordLabel);
    layout->addWidget(m_password);
    layout->addWidget(m_currentLabel);
    layout->addWidget(m_current);
    layout->addWidget(m_encrypt);
    layout->addWidget(m_remove);
    layout->addWidget(buttons);
    setMinimumWidth(360);

    setTabOrder(m_name, m_password);
    setTabOrder(m_password, m_current);
    setTabOrder(m_current, m_encrypt);
    setTabOrder(m_encrypt, m_remove);
    setTabOrder(m_remove, buttons->button(QDialogButtonBox::Ok));
    setTabOrder(buttons->button(QDialogButtonBox::Ok), buttons->button(QDialogButtonBox::Cancel));

    connect(m_password, &QLineEdit::textChanged, this, &CJournalNameDlg::UpdateControls);
    connect(m_remove, &QCheckBox::toggled, this, &CJournalNameDlg::UpdateControls);
    // Qt emits clicked for a user's action but not for setChecked, so the ticks that
    // UpdateControls sets itself don't count as the user's choice.
    connect(m_encrypt, &QCheckBox::clicked, this, [this] { m_encryptTouched = true; });
    // Comes last because it runs UpdateControls, which needs the controls in place; the default
    // setup also hides the three controls meant for encrypted journals.
    SetSetup(JournalNameSetup{});
}

void CJournalNameDlg::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void CJournalNameDlg::SetValues(const JournalNameValues& values)
{
    // Starts from the stored setup so that the encrypted state and the password check given
    // earlier survive; only the values are replaced.
    JournalNameSetup setup = m_setup;
    setup.values = values;
    SetSetup(setup);
}

void CJournalNameDlg::SetSetup(const JournalNameSetup& setup)
{
    // Both members are set before any control is filled, because setText and setChecked below can
    // fire the connected signals and run UpdateControls, which reads them.
    m_setup = setup;
    m_encryptTouched = false;
    const bool encrypted = setup.encrypted;
    m_name->setText(setup.values.name);
    // Checked first, so that the password's limit is the journal's.
    m_encrypt->setChecked(encrypted || setup.values.encrypt);
    // An encrypted journal's password is not put in the field; leaving the field empty stands for
    // keeping it, as the placeholder tells the user.
    m_password->setText(encrypted ? QString() : setup.values.password);
    m_password->setPlaceholderText(encrypted ? QStringLiteral("(unchanged)") : QString());
    m_current->clear();
    m_remove->setChecked(false);
    m_removing = false;
    m_currentLabel->setVisible(encrypted);
    m_current->setVisible(encrypted);
    m_remove->setVisible(encrypted);
    UpdateControls();
}

// Safe to run repeatedly: it works from the stored setup and the present state of the controls,
// and acts on the Remove box only when that has changed.
void CJournalNameDlg::UpdateControls()
{
    const bool removing = m_setup.encrypted && m_remove->isChecked();
    const bool hasPassword = m_setup.encrypted || !m_password->text().isEmpty();
    // A journal that had no password gets its entries encrypted with the first one, unless the user says not.
    const bool firstPassword = !m_setup.encrypted && m_setup.values.password.isEmpty();
    // For a journal without a password, typing the first character ticks the box and clearing the
    // field unticks it. Once the user has clicked the box, it stays as they left it until the next
    // SetSetup.
    if (!m_encryptTouched && firstPassword)
        m_encrypt->setChecked(!m_password->text().isEmpty());
    // Removing ends the encryption: the box says so while Remove is ticked, and has its tick back after.
    if (m_setup.encrypted && removing != m_removing) {
        // m_removing remembers the state last handled, so the tick is saved once per change. A
        // further run with Remove still ticked would otherwise save the box already cleared, and
        // the user's tick would be lost. Example: box ticked, Remove ticked: true is saved and the
        // box clears; Remove unticked: the box is ticked again.
        m_removing = removing;
        if (removing)
            m_encryptBeforeRemove = m_encrypt->isChecked();
        m_encrypt->setChecked(removing ? false : m_encryptBeforeRemove);
    }
    m_encrypt->setEnabled(hasPassword && !removing);
    m_password->setEnabled(!removing);
    m_current->setEnabled(!removing);
    m_currentLabel->setEnabled(!removing);
}

JournalNameValues CJournalNameDlg::Values() const
{
    JournalNameValues values;
    values.name = m_name->text();
    values.password = m_password->text();
    values.removePassword = m_setup.encrypted && m_remove->isChecked();
    // Removal wins over the box. A journal not yet encrypted also needs a password typed here, so
    // a ticked box with an empty field gives false; an encrypted one may leave the field empty and
    // stay encrypted.
    values.encrypt =
        m_encrypt->isChecked() && !values.removePassword && (m_setup.encrypted || !values.password.isEmpty());
    if (m_setup.encrypted)
        values.currentPassword = m_current->text();
    return values;
}

void CJournalNameDlg::accept()
{
    JournalNameSetup setup = m_setup;
    // The check is wrapped only when there is one, so an absent check still reaches
    // CheckJournalNameOk as absent. The wrapper calls the function in m_setup, not the one in the
    // local copy, which by then is the wrapper itself.
    if (m_setup.checkCurrentPassword)
        setup.checkCurrentPassword = [this](const QString& password) {
            QApplication::setOverrideCursor(Qt::WaitCursor); // checking the current password takes a moment
            const bool right = m_setup.checkCurrentPassword(password);
            QApplication::restoreOverrideCursor();
            return right;
        };
    JournalNameField focus = JournalNameField::None;
    const bool ok = CheckJournalNameOk(Values(), setup, m_prompts, &focus);
    if (ok) {
        // The base class is named explicitly, since a plain accept() would call this override
        // again.
        QDialog::accept();
        return;
    }
    // After a refusal the dialog stays open. The field at fault gets the focus with its text
    // selected, ready to be typed over; for any other value of focus nothing moves.
    QLineEdit* field = focus == JournalNameField::Password          ? m_password
                       : focus == JournalNameField::CurrentPassword ? m_current
                                                                    : nullptr;
    if (field) {
        field->setFocus();
        field->selectAll();
    }
}
