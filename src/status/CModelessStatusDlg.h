#pragma once

#include <QDialog>
#include <QPointer>

// Common ground of the three status windows of long operations. Such a window is modeless and has no message
// loop of its own: the operation that opened it drives it by calls. While it is open its owner (normally the main
// window) is disabled, so that no other command can start; closing it enables the owner again.
class CModelessStatusDlg : public QDialog
{
    Q_OBJECT

public:
    ~CModelessStatusDlg() override;

    // Enables the owner again (when no other status window holds it disabled), ends the wait cursor if this
    // window started one, and hides the window. Safe to call more than once.
    void CloseModelessWindow();

    QWidget* Owner() const { return m_owner; }
    bool IsOpen() const { return m_open; }

    // Only the operation closes a status window: Enter does nothing. Each window says what Escape does.
    void accept() override {}

protected:
    CModelessStatusDlg(QWidget* owner, Qt::WindowFlags flags);

    // Sizes the window's client area in dialog units of its font.
    void SetDialogSize(int widthUnits, int heightUnits);
    QRect DialogRect(int x, int y, int width, int height) const;

    // Disables the owner, centres the window over it (or the screen) and shows it; activate = false leaves the
    // focus where it is.
    void OpenModeless(bool activate);
    void BeginWaitCursor();

private:
    QPointer<QWidget> m_owner;
    bool m_open = false;
    bool m_ownerDisabled = false;
    bool m_waitCursor = false;
};

// Closes the window (see CModelessStatusDlg::CloseModelessWindow) and destroys it. Accepts null.
void CloseModelessWindow(CModelessStatusDlg* window);
