#pragma once

#include <QString>

// What the "Please Wait..." window remembers between calls of its user: the text in its second line and whether
// the user has cancelled, and whether that cancel has been reported yet.
class CWaitState
{
public:
    // Returns true when the text differs from the one shown and must be shown now.
    [[nodiscard]] bool SetText(const QString& text);
    const QString& LastText() const { return m_lastText; }

    // The Cancel button or Escape.
    void Cancel() { m_cancelled = true; }
    bool Cancelled() const { return m_cancelled; }
    // True exactly once after a cancel: that is when "Operation cancelled." is to be shown.
    [[nodiscard]] bool TakeCancelReport();

private:
    QString m_lastText;
    bool m_cancelled = false;
    bool m_cancelReported = false;
};
