/*
 * Shows the bookmarks held by the model and passes the button clicks on to it with the highlighted
 * row. The model answers with the row to highlight, and the list is then refilled from its
 * entries. One day key serves both ways: it brings in the day for new bookmarks and, once the
 * dialog is accepted, carries out the day to go to.
 */
#include "topics/CBookmarksDlg.h"

#include "base/CCaptionButton.h"
#include "base/DialogUnits.h"
#include "topics/CTopicListBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CBookmarksDlg::CBookmarksDlg(CUserPrompts& prompts, QWidget* owner) : QDialog(owner), m_model(prompts)
{
    setWindowTitle(QStringLiteral("Bookmarks"));
    m_echo = new QLabel(this);
    m_echo->setFrameShape(QFrame::StyledPanel);
    m_list = new CBookmarkListBox(this);
    m_list->setAccessibleName(QStringLiteral("Bookmarks"));
    m_list->SetEcho(m_echo);

    const auto button = [this](const char* name, const char* description, const char* theme,
                               QStyle::StandardPixmap fallback) {
        return new CCaptionButton(QString::fromUtf8(name), QString::fromUtf8(description),
                                  CaptionButtonPicture(*this, theme, fallback), this);
    };
    m_goTo = button("&Go To", "Go to the highlighted bookmark", "go-jump", QStyle::SP_ArrowRight);
    m_add = button("&Add", "Add a bookmark for the current entry", "bookmark-new", QStyle::SP_FileDialogNewFolder);
    m_edit = button("&Edit", "Edit the highlighted bookmark", "document-edit", QStyle::SP_FileDialogDetailedView);
    m_delete = button("&Delete", "Delete the highlighted bookmark", "edit-delete", QStyle::SP_TrashIcon);
    m_close = button("&Close", "Close the bookmark list", "window-close", QStyle::SP_DialogCloseButton);
    m_goTo->setDefault(true);

    // accept is virtual, so the button and the double click both run the override below, which
    // sets the day key.
    connect(m_goTo, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Takes the focus off the button, so that typing afterwards reaches the type-ahead of the
        // list.
        m_list->setFocus();
        // Still the day in view, because only accept replaces it and that closes the dialog.
        Apply(m_model.Add(m_dayKey));
    });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        m_list->setFocus();
        Apply(m_model.Edit(m_list->currentRow()));
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_list->setFocus();
        Apply(m_model.Delete(m_list->currentRow()));
    });

    auto* buttons = new QVBoxLayout;
    for (CCaptionButton* b : {m_goTo, m_add, m_edit, m_delete, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_echo, 0, 0);
    layout->addWidget(m_list, 1, 0);
    layout->addLayout(buttons, 0, 1, 2, 1);
    layout->setColumnStretch(0, 1);
    resize(DialogUnitsSize(*this, 275, 170).expandedTo(sizeHint()));
}

void CBookmarksDlg::LoadBookmarkFile(const QString& path)
{
    m_model.Load(path);
    FillList(0);
}

void CBookmarksDlg::FillList(int row)
{
    QStringList shown;
    for (const QString& bookmark : m_model.Entries())
        shown << CBookmarkList::DisplayText(bookmark);
    // Entries and shown texts go in together in the same order: a list row is used as the index
    // into the model.
    m_list->SetEntries(m_model.Entries(), shown);
    // Row 0 of an empty list fails this test, and nothing is highlighted.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
}

void CBookmarksDlg::Apply(std::optional<int> row)
{
    // Without a row the list is not refilled and keeps its highlight.
    if (row)
        FillList(*row);
}

void CBookmarksDlg::accept()
{
    // Has to run before the base class closes the dialog and signals acceptance. Closing by reject
    // leaves the key as it was.
    m_dayKey = m_model.GoTo(m_list->currentRow(), m_dayKey);
    QDialog::accept();
}
