/*
 * Turns key presses in a list into a search: keyPressEvent feeds typed characters one by one to
 * m_typeAhead, which may supply a row to highlight, and ShowEcho copies the search text to the
 * label. Keys the search does not take go on to QListWidget. Both lists given to SetEntries must
 * be in the same order, since a row number indexes either.
 */
#include "topics/CTopicListBox.h"

#include <QKeyEvent>
#include <QLabel>

CTypeAheadListBox::CTypeAheadListBox(bool colonJump, QWidget* parent) : QListWidget(parent), m_typeAhead(colonJump)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        // Row changes from arrows, mouse or a refill end the search; m_typing exempts those that
        // typing itself causes.
        if (m_typing)
            return;
        m_typeAhead.Reset();
        ShowEcho();
    });
}

void CTypeAheadListBox::SetEntries(const QStringList& entries, const QStringList& shown)
{
    m_entries = entries;
    clear();
    addItems(shown);
}

void CTypeAheadListBox::SetEcho(QLabel* echo)
{
    m_echo = echo;
    ShowEcho();
}

void CTypeAheadListBox::ShowEcho()
{
    if (m_echo)
        m_echo->setText(m_typeAhead.EchoText());
}

void CTypeAheadListBox::keyPressEvent(QKeyEvent* event)
{
    QString typed = event->key() == Qt::Key_Backspace ? QString(QChar(8)) : event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (typed.isEmpty() || command) {
        QListWidget::keyPressEvent(event);
        return;
    }
    bool handled = false;
    for (QChar c : typed) {
        int row = currentRow();
        if (!m_typeAhead.Type(c, m_entries, row, &row))
            continue;
        handled = true;
        m_typing = true;
        if (row >= 0 && row != currentRow())
            setCurrentRow(row);
        m_typing = false;
    }
    if (!handled) {
        QListWidget::keyPressEvent(event);
        return;
    }
    if (currentItem())
        scrollToItem(currentItem());
    ShowEcho();
}
