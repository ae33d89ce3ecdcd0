#include "status/CPleaseWaitDlg.h"

#include "base/CUserPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

const QString kCancelled = QStringLiteral("Operation cancelled.");

} // namespace

CPleaseWaitDlg::CPleaseWaitDlg(QWidget* owner, CUserPrompts* prompts)
    : CModelessStatusDlg(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_prompts(prompts)
{
    setWindowTitle(QStringLiteral("Please Wait..."));
    SetDialogSize(188, 48);
    m_line1 = new QLabel(QStringLiteral("Generating Printout"), this);
    m_line1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_line1->setGeometry(DialogRect(7, 6, 174, 8));
    m_line2 = new QLabel(this);
    m_line2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_line2->setGeometry(DialogRect(7, 16, 174, 8));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(DialogRect(69, 29, 50, 14));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &CPleaseWaitDlg::reject);

    BeginWaitCursor();
    OpenModeless(true);
}

void CPleaseWaitDlg::SetLine1(const QString& text)
{
    m_line1->setText(text);
}

QString CPleaseWaitDlg::Line1() const
{
    return m_line1->text();
}

QString CPleaseWaitDlg::Line2() const
{
    return m_line2->text();
}

bool CPleaseWaitDlg::UpdateWaitText(const QString& text)
{
    // Painting a new text costs a trip to the display: it is shown when the last one has been up a while, often
    // enough to read. Input goes through at a call a millisecond or more after the last that let it through, so
    // that a cancel counts at once, while a scan calling thousands of times a second does not spend its time in
    // the event loop.
    if ((!m_shown.isValid() || m_shown.elapsed() >= kTextEveryMs) && m_state.SetText(text)) {
        m_line2->setText(text);
        m_shown.start();
    }
    if (!m_inputSeen.isValid() || m_inputSeen.nsecsElapsed() >= kInputEveryNs) {
        QApplication::processEvents();
        m_inputSeen.start();
    }
    if (m_state.TakeCancelReport())
        ReportCancel();
    return m_state.Cancelled();
}

void CPleaseWaitDlg::reject()
{
    m_state.Cancel();
}

void CPleaseWaitDlg::ReportCancel()
{
    // The message wants a click: a plain pointer over it, the hourglass again after.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    if (m_prompts)
        m_prompts->ShowMessage(kCancelled, CUserPrompts::Icon::Information);
    else
        QMessageBox::information(this, QStringLiteral("Quillora"), kCancelled, QMessageBox::Ok);
    QApplication::restoreOverrideCursor();
}
