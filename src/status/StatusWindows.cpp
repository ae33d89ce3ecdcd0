/*
 * Forwards the progress, wait and printing calls to Qt dialogs, each held through a QPointer that
 * turns null when its dialog is destroyed. The forwarding calls therefore test the pointer first,
 * and the destructors pass it to CloseModelessWindow.
 */
#include "status/StatusWindows.h"

#include "status/CPleaseWaitDlg.h"
#include "status/CPrintingDlg.h"
#include "status/CProgressDlg.h"

QtProgressWindow::QtProgressWindow(QWidget* owner, const QString& caption) : m_dlg(new CProgressDlg(owner))
{
    // An empty caption keeps the title the dialog's constructor left.
    if (!caption.isEmpty())
        m_dlg->setWindowTitle(caption);
}

QtProgressWindow::~QtProgressWindow()
{
    CloseModelessWindow(m_dlg.data());
}

CProgressDlg* QtProgressWindow::Dialog() const
{
    return m_dlg;
}

void QtProgressWindow::SetCaption(const QString& caption)
{
    if (m_dlg)
        m_dlg->setWindowTitle(caption);
}

void QtProgressWindow::SetProgressRange(long long total)
{
    if (m_dlg)
        m_dlg->SetProgressRange(total);
}

void QtProgressWindow::SetProgressPos(long long position)
{
    if (m_dlg)
        m_dlg->SetProgressPos(position);
}

QtWaitWindow::QtWaitWindow(QWidget* owner, const QString& line1, CUserPrompts* prompts)
    : m_dlg(new CPleaseWaitDlg(owner, prompts))
{
    m_dlg->SetLine1(line1);
}

QtWaitWindow::~QtWaitWindow()
{
    CloseModelessWindow(m_dlg.data());
}

CPleaseWaitDlg* QtWaitWindow::Dialog() const
{
    return m_dlg;
}

void QtWaitWindow::SetLine1(const QString& text)
{
    if (m_dlg)
        m_dlg->SetLine1(text);
}

bool QtWaitWindow::UpdateWaitText(const QString& text)
{
    return m_dlg && m_dlg->UpdateWaitText(text);
}

QtPrintingWindow::QtPrintingWindow(QWidget* owner) : m_dlg(new CPrintingDlg(owner)) {}

QtPrintingWindow::~QtPrintingWindow()
{
    CloseModelessWindow(m_dlg.data());
}

CPrintingDlg* QtPrintingWindow::Dialog() const
{
    return m_dlg;
}

void QtPrintingWindow::SetLine(int line, const QString& text)
{
    if (m_dlg)
        m_dlg->SetLine(line, text);
}

void QtPrintingWindow::ProcessInput()
{
    if (m_dlg)
        m_dlg->ProcessInput();
}

bool QtPrintingWindow::Cancelled() const
{
    // Without a dialog the answer is false, whatever it was before.
    return m_dlg && m_dlg->Cancelled();
}

QWidget* StatusWindowOwner(QWidget* owner)
{
    // Climbs through nested status windows: if B is owned by A and A by the main window, B leads
    // to A, then to the main window, where the cast gives null and the loop ends. A null owner is
    // returned as null.
    while (auto* status = qobject_cast<CModelessStatusDlg*>(owner))
        owner = status->Owner();
    return owner;
}
