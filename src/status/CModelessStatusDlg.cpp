#include "status/CModelessStatusDlg.h"

#include "base/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QVariant>
#include <QWindow>

namespace {

// How many status windows hold an owner disabled, kept on the owner itself: a window that opens while another
// one is up must not enable the main window when it closes first.
const char* const kDisableCount = "quilloraStatusWindows";

// Disabling a window takes the keyboard focus from the widget that had it, and enabling it again gives it back
// to nobody: the widget is kept here, so that typing goes on where it stopped once the window closes.
const char* const kFocusWidget = "quilloraStatusFocus";

void HoldOwnerDisabled(QWidget* owner)
{
    const int count = owner->property(kDisableCount).toInt();
    owner->setProperty(kDisableCount, count + 1);
    if (count == 0)
        owner->setProperty(kFocusWidget, QVariant::fromValue(QPointer<QWidget>(owner->focusWidget())));
    owner->setEnabled(false);
}

void ReleaseOwner(QWidget* owner)
{
    const int count = owner->property(kDisableCount).toInt() - 1;
    owner->setProperty(kDisableCount, count > 0 ? QVariant(count) : QVariant());
    if (count > 0)
        return;
    owner->setEnabled(true);
    const QPointer<QWidget> focus = owner->property(kFocusWidget).value<QPointer<QWidget>>();
    owner->setProperty(kFocusWidget, QVariant());
    if (focus && focus->isEnabled() && focus->window() == owner)
        focus->setFocus(Qt::OtherFocusReason);
}

int AverageCharWidth(const QFontMetrics& fm)
{
    // The average over the Latin letters, as dialog units have always been measured.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    return (fm.horizontalAdvance(letters) / 26 + 1) / 2;
}

} // namespace

// The window is deliberately not a child of its owner: it belongs to the operation that opened it, and an owner
// going away first must not destroy it behind the operation's back. It stays transient for the owner's window.
CModelessStatusDlg::CModelessStatusDlg(QWidget* owner, Qt::WindowFlags flags)
    : QDialog(nullptr, flags), m_owner(owner ? owner->window() : nullptr)
{
    setModal(false);
}

CModelessStatusDlg::~CModelessStatusDlg()
{
    CloseModelessWindow();
}

void CModelessStatusDlg::CloseModelessWindow()
{
    if (m_ownerDisabled) {
        m_ownerDisabled = false;
        if (m_owner)
            ReleaseOwner(m_owner);
    }
    if (m_waitCursor) {
        m_waitCursor = false;
        QApplication::restoreOverrideCursor();
    }
    m_open = false;
    hide();
}

void CModelessStatusDlg::SetDialogSize(int widthUnits, int heightUnits)
{
    setFixedSize(DialogRect(0, 0, widthUnits, heightUnits).size());
}

QRect CModelessStatusDlg::DialogRect(int x, int y, int width, int height) const
{
    const QFontMetrics fm(font());
    const int cx = AverageCharWidth(fm);
    const int cy = fm.height();
    const int left = DialogUnitsToPixelsX(x, cx);
    const int top = DialogUnitsToPixelsY(y, cy);
    return QRect(left, top, DialogUnitsToPixelsX(x + width, cx) - left, DialogUnitsToPixelsY(y + height, cy) - top);
}

void CModelessStatusDlg::OpenModeless(bool activate)
{
    if (m_owner && !m_ownerDisabled) {
        HoldOwnerDisabled(m_owner);
        m_ownerDisabled = true;
    }
    setEnabled(true);
    setAttribute(Qt::WA_ShowWithoutActivating, !activate);

    QRect area;
    if (m_owner && m_owner->isVisible())
        area = m_owner->frameGeometry();
    else if (QScreen* screen = m_owner ? m_owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid()) {
        QRect r(QPoint(0, 0), size());
        r.moveCenter(area.center());
        move(r.topLeft());
    }

    if (m_owner && m_owner->windowHandle()) {
        winId();
        if (QWindow* w = windowHandle())
            w->setTransientParent(m_owner->windowHandle());
    }
    m_open = true;
    show();
    if (activate) {
        raise();
        activateWindow();
    }
}

void CModelessStatusDlg::BeginWaitCursor()
{
    if (m_waitCursor)
        return;
    m_waitCursor = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CloseModelessWindow(CModelessStatusDlg* window)
{
    if (!window)
        return;
    window->CloseModelessWindow();
    delete window;
}
