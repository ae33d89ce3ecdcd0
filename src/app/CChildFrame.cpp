/*
 * Joins one journal's content to the main frame. A toolbar button sends its command id to the
 * frame together with this window, so the command acts on this journal even from a shared handler.
 * News from the content comes back through the notifiers, which refresh the title, the command
 * states or dispatch a command.
 */
#include "app/CChildFrame.h"

#include "app/CMainFrame.h"
#include "app/CommandIcons.h"
#include "app/CommandTable.h"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QToolBar>

// The toolbar is made with m_inner as its parent, so m_inner must stay declared before m_toolBar
// in the class.
CChildFrame::CChildFrame(CMainFrame* frame, std::unique_ptr<CJournalWindowContent> content)
    : m_frame(frame), m_content(std::move(content)), m_inner(new QMainWindow), m_toolBar(new QToolBar(m_inner))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(frame->windowIcon());
    m_inner->setCentralWidget(m_content->Widget());

    int w = 0;
    int h = 0;
    ToolbarImageSize(ToolbarKind::Navigation, &w, &h);
    m_toolBar->setObjectName(QStringLiteral("NavigationToolBar"));
    m_toolBar->setWindowTitle(QStringLiteral("Navigation"));
    m_toolBar->setIconSize(QSize(w, h));
    m_toolBar->setFloatable(true);
    m_toolBar->setMovable(true);
    m_toolBar->setAllowedAreas(Qt::TopToolBarArea);
    for (int id : ToolbarButtons(ToolbarKind::Navigation)) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        // Each nonzero id in the navigation list must be in the command table, as info is used
        // directly.
        const CommandInfo* info = FindCommand(id);
        auto* action = new QAction(CommandIcon(id), info->tooltip, this);
        // UpdateCommandStates reads the id back from here to match buttons to commands.
        action->setData(id);
        action->setToolTip(info->tooltip);
        action->setStatusTip(info->prompt);
        connect(action, &QAction::triggered, this, [this, id] { m_frame->DispatchTo(this, id); });
        m_toolBar->addAction(action);
        m_actions.push_back(action);
    }
    m_inner->addToolBar(Qt::TopToolBarArea, m_toolBar);
    setWidget(m_inner);

    m_content->SetNotifiers([this] { UpdateTitle(); }, [this] { m_frame->UpdateCommandStates(); },
                            [this](int id) { m_frame->DispatchTo(this, id); });
    // No title yet: the frame gives it once the window is in the area, as a titled window re-measures its title
    // bar on every step of being put there.
    UpdateCommandStates();
}

CChildFrame::~CChildFrame()
{
    // The content goes first: its widget, owned by the inner window, is still alive for it.
    m_content->SetNotifiers({}, {});
    m_content.reset();
}

// The window's own title is set before the frame is told to update its own.
void CChildFrame::UpdateTitle()
{
    setWindowTitle(m_content->Title());
    m_inner->setAccessibleName(m_content->Title());
    m_frame->UpdateWindowTitle();
}

void CChildFrame::UpdateCommandStates(std::optional<int> only)
{
    for (QAction* action : m_actions) {
        const int id = action->data().toInt();
        if (!only || *only == id)
            m_frame->UpdateActionFor(this, *action, id);
    }
}

// The content has the first say: when CloseJournal returns false, the window stays open. The frame
// forgets the window only once the close is accepted, as WA_DeleteOnClose then deletes it.
void CChildFrame::closeEvent(QCloseEvent* event)
{
    if (!m_content->CloseJournal()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (event->isAccepted())
        m_frame->ForgetJournalWindow(this);
}
