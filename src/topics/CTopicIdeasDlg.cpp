/*
 * Offers the predefined topic lists of a folder with a preview of their topics. The rows at the
 * left follow the order of the lists found at construction, so a row number leads to a file name
 * and from there to a path. Each change of row reads that file anew for the preview, and accepting
 * keeps the path of the highlighted row.
 */
#include "topics/CTopicIdeasDlg.h"

#include "base/DialogUnits.h"
#include "topics/ListFileEntries.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

CTopicIdeasDlg::CTopicIdeasDlg(const QString& programDirectory, QWidget* owner)
    : QDialog(owner), m_folder(programDirectory), m_available(FindPredefinedTopicLists(programDirectory))
{
    setWindowTitle(QStringLiteral("Topic Ideas"));
    m_lists = new QListWidget(this);
    m_lists->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const PredefinedTopicList& list : m_available)
        m_lists->addItem(list.title);
    m_topics = new QListWidget(this);
    // The right list is for reading only: it takes neither selection nor focus, so the keyboard
    // stays with the lists at the left.
    m_topics->setSelectionMode(QAbstractItemView::NoSelection);
    m_topics->setFocusPolicy(Qt::NoFocus);
    auto* listsLabel = new QLabel(QStringLiteral("&Predefined topic lists"), this);
    listsLabel->setBuddy(m_lists);
    m_topicsLabel = new QLabel(this);
    m_ok = new QPushButton(QStringLiteral("&Add topics above to your topic list"), this);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_lists, &QListWidget::currentRowChanged, this, [this] { ShowTopics(); });

    auto* layout = new QGridLayout(this);
    layout->addWidget(listsLabel, 0, 0);
    layout->addWidget(m_lists, 1, 0);
    layout->addWidget(m_topicsLabel, 0, 1);
    layout->addWidget(m_topics, 1, 1);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    resize(DialogUnitsSize(*this, 267, 180).expandedTo(sizeHint()));

    // Highlighting the first row fills the preview through currentRowChanged, which is why the
    // signal is connected earlier. An empty list sends no such signal, so the preview is set
    // directly.
    if (m_lists->count() > 0)
        m_lists->setCurrentRow(0);
    else
        ShowTopics();
}

QString CTopicIdeasDlg::PathOf(int row) const
{
    // The current row is -1 when nothing is highlighted; the empty path stands for that case.
    if (row < 0 || row >= int(m_available.size()))
        return {};
    return QDir(m_folder).filePath(m_available[std::size_t(row)].fileName);
}

void CTopicIdeasDlg::ShowTopics()
{
    m_topics->clear();
    QString title;
    const QString path = PathOf(m_lists->currentRow());
    if (!path.isEmpty()) {
        const PredefinedTopicListContent content = ReadPredefinedTopicList(path);
        title = content.title;
        m_topics->addItems(TopicDisplayTexts(content.entries));
    }
    // The title comes from the file just read. With no list highlighted the label is only "
    // topics".
    m_topicsLabel->setText(title + QStringLiteral(" topics"));
}

void CTopicIdeasDlg::accept()
{
    // Taken before the dialog closes, so that ChosenPath is ready for whoever reacts to the
    // acceptance.
    m_chosenPath = PathOf(m_lists->currentRow());
    QDialog::accept();
}
