#include "status/CProgressDlg.h"

#include <QCloseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor kBlue(0, 0, 255);
const QColor kWhite(255, 255, 255);

} // namespace

CProgressDlg::CProgressDlg(QWidget* owner)
    : CModelessStatusDlg(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Progress"));
    setFocusPolicy(Qt::NoFocus);
    // Every paint covers what it is asked to: the bar is painted again without erasing it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    SetDialogSize(144, 26);
    m_frame = DialogRect(4, 4, 136, 18);
    m_bar = m_frame.adjusted(1, 1, -1, -1);
    OpenModeless(false);
}

void CProgressDlg::SetProgressRange(long long total)
{
    if (m_state.SetProgressRange(total))
        repaint(m_bar);
}

void CProgressDlg::SetProgressPos(long long position)
{
    if (m_state.SetProgressPos(position))
        repaint(m_bar);
}

void CProgressDlg::reject()
{
    m_cancelRequested = true;
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    // A close request addressed to the window itself ends it; its user may still call it, harmlessly.
    event->accept();
    CloseModelessWindow();
}

void CProgressDlg::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    p.setPen(Qt::black);
    p.drawRect(m_frame.adjusted(0, 0, -1, -1));
    if (!event->rect().intersects(m_bar))
        return;
    ++m_barPaints;

    const int percentage = m_state.Percentage();
    if (percentage < 0) {
        p.fillRect(m_bar, kWhite);
        return;
    }
    const QString label = ProgressLabel(percentage);
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(label);
    const int x = m_bar.left() + (m_bar.width() - textWidth) / 2;
    const int y = m_bar.top() + (m_bar.height() - fm.height()) / 2 + fm.ascent();

    const int split = ProgressSplitPoint(m_bar.left(), m_bar.width(), m_state.Position(), m_state.Total());
    const QRect done(m_bar.left(), m_bar.top(), split - m_bar.left(), m_bar.height());
    const QRect rest(split, m_bar.top(), m_bar.right() + 1 - split, m_bar.height());

    // Each part is the label clipped to that part over its own background, so the label changes colour exactly
    // where the bar ends.
    p.setFont(font());
    const struct
    {
        QRect part;
        QColor background;
        QColor text;
    } parts[] = {{done, kBlue, kWhite}, {rest, kWhite, kBlue}};
    for (const auto& part : parts) {
        if (part.part.isEmpty())
            continue;
        p.setClipRect(part.part);
        p.fillRect(part.part, part.background);
        p.setPen(part.text);
        p.drawText(x, y, label);
    }
}
