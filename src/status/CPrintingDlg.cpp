/*
 * Builds the printing window once, then leaves it to be driven by its caller. SetLine changes a
 * label, and ProcessInput runs the event loop so that the text is painted and clicks arrive. A
 * click ends in reject, whose flag stays set for Cancelled to read.
 */
#include "status/CPrintingDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

CPrintingDlg::CPrintingDlg(QWidget* owner)
    : CModelessStatusDlg(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Printing..."));
    SetDialogSize(157, 89);
    // Rows top to bottom: "Printing", line 0, "to", lines 1, 2 and 3.
    int lineIndex = 0;
    // Rows 1, 3, 4 and 5 fill m_lines 0 to 3, exactly its four slots.
    for (int row = 0; row < 6; ++row) {
        auto* label = new QLabel(this);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setGeometry(DialogRect(7, 6 + row * 10, 143, 8));
        if (row == 0)
            label->setText(QStringLiteral("Printing"));
        else if (row == 2)
            label->setText(QStringLiteral("to"));
        else
            m_lines[static_cast<std::size_t>(lineIndex++)] = label;
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(DialogRect(53, 69, 50, 14));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &CPrintingDlg::reject);

    // Comes last: children created after their window is shown stay hidden until shown themselves.
    OpenModeless(true);
}

void CPrintingDlg::SetLine(int line, const QString& text)
{
    if (line >= 0 && line < static_cast<int>(m_lines.size()))
        m_lines[static_cast<std::size_t>(line)]->setText(text);
}

QString CPrintingDlg::Line(int line) const
{
    if (line >= 0 && line < static_cast<int>(m_lines.size()))
        return m_lines[static_cast<std::size_t>(line)]->text();
    return {};
}

void CPrintingDlg::ProcessInput()
{
    QApplication::processEvents();
}

void CPrintingDlg::reject()
{
    // QDialog::reject is not called, as it would hide the window.
    m_cancelled = true;
}
