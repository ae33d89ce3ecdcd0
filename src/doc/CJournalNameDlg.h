#pragma once

#include "doc/CDocDialogs.h"

#include <QDialog>

class QLineEdit;
class CUserPrompts;

// "Journal Name and Password": the journal's title and its optional password. A new password must be typed twice.
class CJournalNameDlg : public QDialog
{
    Q_OBJECT

public:
    CJournalNameDlg(CUserPrompts& prompts, QWidget* parent = nullptr);

    // Caption, name and password as the dialog opens; the password given is also the previous password.
    void SetCaption(const QString& caption);
    void SetValues(const JournalNameValues& values);
    JournalNameValues Values() const;

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* PasswordEdit() const { return m_password; }

public slots:
    void accept() override;

private:
    CUserPrompts& m_prompts;
    QLineEdit* m_name;
    QLineEdit* m_password;
    QString m_previousPassword;
};
