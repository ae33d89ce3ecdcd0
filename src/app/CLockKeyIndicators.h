#pragma once

#include <QObject>

#include <optional>

class QLabel;
class QStatusBar;
class QTimer;

struct LockKeyStates
{
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// The lock keys as the display server reports them (X11 keyboard indicators); none where the platform tells
// nothing (Wayland, offscreen).
std::optional<LockKeyStates> QueryLockKeys();

// The CAP, NUM and SCRL panes of the status bar. A pane shows its text while its lock is on and stays blank
// while it is off or unknown.
class CLockKeyIndicators : public QObject
{
    Q_OBJECT

public:
    explicit CLockKeyIndicators(QStatusBar* bar);
    // Shows states; none blanks all three panes.
    void Show(const std::optional<LockKeyStates>& states);
    void Refresh() { Show(QueryLockKeys()); }
    QLabel* Pane(int index) const { return m_panes[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_panes[3] = {};
    QTimer* m_timer = nullptr;
};
