#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// The one-line text prompt "Enter Text": an edit line across the top that scrolls horizontally, OK (the default
// button) and Cancel below it at the right. Before showing it the caller sets the caption (empty keeps
// "Enter Text"), the maximum length in characters (0 keeps the edit line's own limit) and, optionally, the
// initial text; the dialog opens centred over its owner. After OK, EnteredText() holds the text; after Cancel it
// holds nothing.
class CEnterTextDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CEnterTextDlg(QWidget* owner = nullptr);

    void SetCaption(const QString& caption);
    void SetMaxLength(int maxLength);
    void SetInitialText(const QString& text);
    // A line under the edit line that tells what may be typed; empty shows none.
    void SetHint(const QString& hint);
    QLabel* HintLabel() const { return m_hint; }

    // The text stored by OK; nothing before OK or after Cancel.
    const std::optional<QString>& EnteredText() const { return m_entered; }

    // Shows the dialog modally and returns the text on OK, nothing on Cancel.
    static std::optional<QString> Ask(QWidget* owner, const QString& caption, int maxLength,
                                      const QString& initialText = QString(), const QString& hint = QString());

    QLineEdit* Edit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

    // OK stores the edit line's text; Cancel (or closing the window) stores nothing.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    std::optional<QString> m_entered;
    int m_maxChars = 0; // 0: the edit line's own limit
};
