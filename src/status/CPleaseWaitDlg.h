#pragma once

#include "status/CModelessStatusDlg.h"
#include "status/CWaitState.h"

#include <QElapsedTimer>

class CUserPrompts;
class QLabel;
class QPushButton;

// The "Please Wait..." window of scans whose length is not shown: two centred lines and a Cancel button. The wait
// cursor is shown from opening to closing. Input reaches the program only inside UpdateWaitText.
class CPleaseWaitDlg : public CModelessStatusDlg
{
    Q_OBJECT

public:
    // Opens the window, visible, owned by owner. The cancel is reported through prompts, or with a message box of
    // its own when there are none.
    explicit CPleaseWaitDlg(QWidget* owner = nullptr, CUserPrompts* prompts = nullptr);

    void SetLine1(const QString& text);
    QString Line1() const;
    QString Line2() const;

    // Shows text in line 2 (when the one there has been shown for 100 ms), lets every pending event through, reports a
    // cancel once with "Operation cancelled." and returns whether the user has cancelled.
    bool UpdateWaitText(const QString& text);
    bool Cancelled() const { return m_state.Cancelled(); }
    QPushButton* CancelButton() const { return m_cancel; }

    // Cancel and Escape: the window stays open until its user closes it.
    void reject() override;

private:
    void ReportCancel();

    static constexpr qint64 kTextEveryMs = 100;
    static constexpr qint64 kInputEveryNs = 1'000'000;

    CUserPrompts* m_prompts;
    CWaitState m_state;
    QElapsedTimer m_shown;     // since the text in line 2 was shown
    QElapsedTimer m_inputSeen; // since input was last let through
    QLabel* m_line1;
    QLabel* m_line2;
    QPushButton* m_cancel;
};
