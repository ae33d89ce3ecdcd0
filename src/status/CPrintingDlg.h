#pragma once

#include "status/CModelessStatusDlg.h"

#include <array>

class QLabel;
class QPushButton;

// The status window of printing: six centred lines ("Printing", what, "to", where, where more, the day being
// printed) and a Cancel button. Cancel, Escape and the close box only set the cancelled flag, which the print
// engine reads between entries; the window stays open until printing ends.
class CPrintingDlg : public CModelessStatusDlg
{
    Q_OBJECT

public:
    // Opens the window, visible, owned by owner.
    explicit CPrintingDlg(QWidget* owner = nullptr);

    // line 0 to 3: the lines below "Printing" and "to", top to bottom. Other numbers are ignored.
    void SetLine(int line, const QString& text);
    QString Line(int line) const;
    bool Cancelled() const { return m_cancelled; }
    // Lets pending input through, so that the Cancel button can be pressed.
    void ProcessInput();
    QPushButton* CancelButton() const { return m_cancel; }

    void reject() override;

private:
    std::array<QLabel*, 4> m_lines{};
    QPushButton* m_cancel;
    bool m_cancelled = false;
};
