#pragma once

#include "status/CModelessStatusDlg.h"
#include "status/CProgressState.h"

#include <QRect>

// The percentage window of operations whose total is known. Its caption is set by its user (setWindowTitle).
// It takes no focus, and the bar is painted at once whenever the whole percentage changes, so that it moves
// although the operation does not return to the event loop.
class CProgressDlg : public CModelessStatusDlg
{
    Q_OBJECT

public:
    // Opens the window, visible, owned by owner (disabled until the window is closed).
    explicit CProgressDlg(QWidget* owner = nullptr);

    // Total becomes the value that means 100 per cent; the bar is painted at 0 per cent.
    void SetProgressRange(long long total);
    // Paints the bar again only when the whole percentage changes.
    void SetProgressPos(long long position);

    const CProgressState& State() const { return m_state; }
    // The bar's area, inside its black frame, in client coordinates.
    QRect Bar() const { return m_bar; }
    // Set by Escape. Nothing stops for it: the operation runs to its end.
    bool CancelRequested() const { return m_cancelRequested; }
    // How often the bar has been painted (for the tests that check it moves only when it must).
    int BarPaintCount() const { return m_barPaints; }

    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    CProgressState m_state;
    QRect m_frame;
    QRect m_bar;
    bool m_cancelRequested = false;
    int m_barPaints = 0;
};
