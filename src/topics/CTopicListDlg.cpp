/*
 * Runs the topic list dialog around a model that holds the entries. Buttons pass the highlighted
 * row to the model, which returns the row to highlight next, and the list is then refilled from
 * the model. Questions that need a further dialog go through an interface, which the caller can
 * supply; otherwise the Qt version at the end is used. LoadTopicFile fills the list and belongs
 * before the dialog is run.
 */
#include "topics/CTopicListDlg.h"

#include "base/CCaptionButton.h"
#include "base/DialogUnits.h"
#include "topics/CAddTopicDlg.h"
#include "topics/CTopicIdeasDlg.h"
#include "topics/CTopicListBox.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

CTopicListDlg::CTopicListDlg(CUserPrompts& prompts, const QString& programDirectory, CTopicListDialogs* dialogs,
                             QWidget* owner)
    : QDialog(owner), m_model(prompts), m_dialogs(dialogs)
{
    // Dialogs passed in stay the caller's and must outlive this object; the fallback is owned
    // here. It receives this dialog as owner during construction, which is fine because it only
    // stores the pointer until a question is asked.
    if (!m_dialogs) {
        m_ownDialogs = std::make_unique<CQtTopicListDialogs>(this, programDirectory);
        m_dialogs = m_ownDialogs.get();
    }
    setWindowTitle(QStringLiteral("Topic List"));
    m_echo = new QLabel(this);
    m_echo->setFrameShape(QFrame::StyledPanel);
    m_list = new CTopicListBox(this);
    m_list->setAccessibleName(QStringLiteral("Topics"));
    m_list->SetEcho(m_echo);

    const auto button = [this](const char* name, const char* description, const char* theme,
                               QStyle::StandardPixmap fallback) {
        return new CCaptionButton(QString::fromUtf8(name), QString::fromUtf8(description),
                                  CaptionButtonPicture(*this, theme, fallback), this);
    };
    m_select = button("&Select", "Use the highlighted topic", "dialog-ok", QStyle::SP_DialogApplyButton);
    m_add = button("&Add", "Add a new topic / subtopic", "list-add", QStyle::SP_FileDialogNewFolder);
    m_edit = button("&Edit", "Edit the highlighted topic", "document-edit", QStyle::SP_FileDialogDetailedView);
    m_delete = button("&Delete", "Delete the highlighted topic", "edit-delete", QStyle::SP_TrashIcon);
    m_ideas = button("&Ideas!", "Select from predefined topic lists", "help-hint", QStyle::SP_MessageBoxInformation);
    m_close = button("&Close", "Close the topic list", "window-close", QStyle::SP_DialogCloseButton);
    m_select->setDefault(true);

    // The call goes to the override of accept, so the button and the double click both record the
    // chosen topic.
    connect(m_select, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(m_add, &QPushButton::clicked, this, [this] {
        // The focus goes to the list first, so that the type-ahead has the keyboard again once the
        // change is done.
        m_list->setFocus();
        // With nothing highlighted the row is -1. The model also gets the dialogs, since the kind
        // and name of the new topic have to be asked for.
        Apply(m_model.Add(m_list->currentRow(), *m_dialogs));
    });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        m_list->setFocus();
        Apply(m_model.Edit(m_list->currentRow()));
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        m_list->setFocus();
        Apply(m_model.Delete(m_list->currentRow()));
    });
    connect(m_ideas, &QPushButton::clicked, this, [this] {
        m_list->setFocus();
        // Needs no row: the topics come from the list chosen in the ideas dialog, not from the
        // highlight.
        Apply(m_model.MergeIdeas(*m_dialogs));
    });

    auto* buttons = new QVBoxLayout;
    for (CCaptionButton* b : {m_select, m_add, m_edit, m_delete, m_ideas, m_close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_echo, 0, 0);
    layout->addWidget(m_list, 1, 0);
    layout->addLayout(buttons, 0, 1, 2, 1);
    layout->setColumnStretch(0, 1);
    resize(DialogUnitsSize(*this, 185, 216).expandedTo(sizeHint()));
}

CTopicListDlg::~CTopicListDlg() = default;

void CTopicListDlg::LoadTopicFile(const QString& path)
{
    m_model.Load(path);
    FillTopicList(0);
}

void CTopicListDlg::FillTopicList(int row)
{
    // The entries serve the type-ahead and the display texts are what the user sees. Both come
    // from the same model state, so a row number means the same entry in the list and in the
    // model.
    m_list->SetEntries(m_model.Entries(), TopicDisplayTexts(m_model.Entries()));
    // Guards against a row outside the refilled list, such as 0 when the file gave no topics.
    if (row >= 0 && row < m_list->count())
        m_list->setCurrentRow(row);
}

void CTopicListDlg::Apply(std::optional<int> row)
{
    // No row means the list stays as it is, highlight included.
    if (row)
        FillTopicList(*row);
}

void CTopicListDlg::accept()
{
    // Stored before the base class ends the dialog, so that the choice is there when the caller
    // regains control.
    m_chosen = m_model.Select(m_list->currentRow());
    QDialog::accept();
}

CQtTopicListDialogs::CQtTopicListDialogs(QWidget* owner, QString programDirectory)
    : m_owner(owner), m_programDirectory(std::move(programDirectory))
{}

std::optional<NewTopicAnswer> CQtTopicListDialogs::AskNewTopic(bool locked)
{
    // The dialog lives only for this call; its answer is returned by value, so nothing refers to
    // the widgets afterwards.
    CAddTopicDlg dialog(locked, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

std::optional<QString> CQtTopicListDialogs::ChooseTopicIdeas()
{
    CTopicIdeasDlg dialog(m_programDirectory, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // May be empty text, when OK was pressed with no list highlighted. That differs from the
    // nullopt of Cancel, and users of this result have to expect both.
    return dialog.ChosenPath();
}
