#pragma once

#include "doc/CDocDialogs.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class CUserPrompts;

// "Journal Name and Password": the journal's title, its optional password and whether its entries are encrypted.
// A new password must be typed twice. An encrypted journal's password is not shown (the program keeps none): the
// field starts empty, meaning unchanged, and a change, or ending the encryption, takes the current password.
class CJournalNameDlg : public QDialog
{
    Q_OBJECT

public:
    CJournalNameDlg(CUserPrompts& prompts, QWidget* parent = nullptr);

    // Caption, name and password as the dialog opens; the password given is also the previous password.
    void SetCaption(const QString& caption);
    void SetValues(const JournalNameValues& values);
    // The same, for a journal that may be encrypted.
    void SetSetup(const JournalNameSetup& setup);
    JournalNameValues Values() const;

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QLineEdit* CurrentPasswordEdit() const { return m_current; }
    QCheckBox* EncryptBox() const { return m_encrypt; }
    QCheckBox* RemoveBox() const { return m_remove; }

public slots:
    void accept() override;

private:
    void UpdateControls();

    CUserPrompts& m_prompts;
    JournalNameSetup m_setup;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QLabel* m_currentLabel;
    QLineEdit* m_current;
    QCheckBox* m_encrypt;
    QCheckBox* m_remove;
    bool m_encryptTouched = false; // the user set "Encrypt entries" himself
    bool m_removing = false;
    bool m_encryptBeforeRemove = true;
};
