#include "topics/CMarkTopicsDlg.h"

#include "base/DialogUnits.h"
#include "topics/EntryList.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CMarkTopicsDlg::CMarkTopicsDlg(const QStringList& entries, QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Mark Topics"));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const QString& entry : entries)
        m_list->addItem(TopicDisplayText(entry));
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
}

void CMarkTopicsDlg::accept()
{
    m_marked.clear();
    for (int row = 0; row < m_list->count() && m_marked.size() < kMaxEntries; ++row)
        if (m_list->item(row)->isSelected())
            m_marked.append(row);
    QDialog::accept();
}

MarkTopicsChooser MarkTopicsDialogChooser(QWidget* owner)
{
    return [owner](const QStringList& entries) -> std::optional<QList<int>> {
        CMarkTopicsDlg dialog(entries, owner);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.MarkedIndexes();
    };
}
