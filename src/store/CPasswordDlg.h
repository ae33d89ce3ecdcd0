#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;

// The password prompt: one masked field, OK and Cancel. It takes as many characters as an encrypted journal's
// password may have; a plain journal's password is shorter, and a longer one is simply not it. A caption given before
// the dialog opens replaces its own, "Re-enter password to verify...".
class CPasswordDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPasswordDlg(QWidget* parent = nullptr);

    // Empty keeps the dialog's own caption.
    void SetCaption(const QString& caption);
    QString Password() const;
    QLineEdit* PasswordEdit() const { return m_password; }
    QLabel* PromptLabel() const { return m_prompt; }

    // Shows the dialog modally; the typed password, or nothing when cancelled.
    static std::optional<QString> Ask(const QString& caption, QWidget* parent = nullptr);

private:
    QLabel* m_prompt;
    QLineEdit* m_password;
};
