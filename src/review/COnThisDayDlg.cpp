/*
 * Lists the entries it is given in three columns and hands back the date of the one picked. Each
 * row carries its own date as a day number, so Open can rebuild it without the entries, which are
 * needed only during construction. Activating a row and pressing the Open button both lead to
 * Open, which sets m_chosen and accepts; Close leaves m_chosen empty.
 */
#include "review/COnThisDayDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

COnThisDayDlg::COnThisDayDlg(const JournalDate& inView, const std::vector<OnThisDayEntry>& entries, QWidget* parent)
    : QDialog(parent), m_list(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("OnThisDay"));
    setWindowTitle(QStringLiteral("On this day"));
    const QString monthDay = QStringLiteral("%1 %2").arg(QLocale::c().monthName(inView.Month())).arg(inView.Day());
    auto* caption = new QLabel(QStringLiteral("&Entries of %1 in earlier years:").arg(monthDay), this);
    caption->setBuddy(m_list);

    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Year"), QStringLiteral("First line"), QStringLiteral("Words")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    for (const OnThisDayEntry& e : entries) {
        // A 29 February shown on the 28th says so.
        QString year = QString::number(e.day.Year());
        // With 28 February in view, an entry of 29 February 2020 reads "2020 (Feb 29)".
        if (e.day.Day() != inView.Day())
            year += QStringLiteral(" (%1 %2)")
                        .arg(QLocale::c().monthName(e.day.Month(), QLocale::ShortFormat))
                        .arg(e.day.Day());
        // A damaged entry keeps its row and can still be chosen; its word count is left blank, not
        // shown as 0.
        auto* item =
            new QTreeWidgetItem(m_list, {year, e.damaged ? QStringLiteral("(the entry is damaged)") : e.firstLine,
                                         e.damaged ? QString() : QLocale().toString(e.words)});
        // Stored as days since 1 January of year 1, which itself is 0. Open adds the number to the
        // same base date, so the two must change together.
        item->setData(0, Qt::UserRole, QVariant::fromValue(JournalDate::DaysBetween(JournalDate(1, 1, 1), e.day)));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, e.firstLine);
    }
    // Otherwise the Words column would stretch as well; the spare width is meant for the first
    // line alone.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // With a current row from the start, Open works without a selection being made first.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    connect(m_list, &QTreeWidget::itemActivated, this, &COnThisDayDlg::Open);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Open)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &COnThisDayDlg::Open);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(560, 320);
    m_list->setFocus();
}

// Without a current row, as in an empty list, nothing happens and the dialog stays open.
void COnThisDayDlg::Open()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_chosen = JournalDate(1, 1, 1) + item->data(0, Qt::UserRole).toLongLong();
    accept();
}
