/*
 * Lets the user mark several topics and gives back their positions in the entry list. The marks
 * are collected when the dialog is accepted, and the chooser function wraps the whole run, from
 * construction to result, in one call.
 */
#include "topics/CMarkTopicsDlg.h"

#include "base/DialogUnits.h"
#include "topics/ListFileEntries.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

CMarkTopicsDlg::CMarkTopicsDlg(const QStringList& entries, QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Mark Topics"));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->addItems(TopicDisplayTexts(entries));
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(DialogUnitsSize(*this, 180, 199));
    // The list is as wide as its longest entry, so that no name is cut; past two thirds of the screen it scrolls.
    const int longest =
        m_list->sizeHintForColumn(0) + 2 * m_list->frameWidth() + m_list->verticalScrollBar()->sizeHint().width() + 4;
    // Without an owner the primary screen counts, and without a screen there is no cap. On a
    // screen with 1920 usable pixels the list's minimum width is at most 1280.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().width() * 2 / 3 : longest;
    m_list->setMinimumWidth(std::min(longest, most));
    // The size hint is asked for only now, so that it takes in the minimum width just set.
    resize(size().expandedTo(sizeHint()));
}

void CMarkTopicsDlg::accept()
{
    // Rows are gathered from the top, which gives ascending order. Once kMaxEntries are collected
    // the loop ends, and marks further down are not included.
    m_marked.clear();
    for (int row = 0; row < m_list->count() && m_marked.size() < kMaxEntries; ++row)
        if (m_list->item(row)->isSelected())
            m_marked.append(row);
    QDialog::accept();
}

MarkTopicsChooser MarkTopicsDialogChooser(QWidget* owner)
{
    // The owner is captured as a plain pointer and must outlive the chooser. Cancel gives nullopt,
    // while OK with nothing marked gives an empty list.
    return [owner](const QStringList& entries) -> std::optional<QList<int>> {
        CMarkTopicsDlg dialog(entries, owner);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.MarkedIndexes();
    };
}
