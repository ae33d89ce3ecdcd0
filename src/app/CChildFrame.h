#pragma once

#include "app/CJournalWindowContent.h"

#include <QMdiSubWindow>

#include <memory>
#include <optional>
#include <vector>

class CMainFrame;
class QAction;
class QMainWindow;
class QToolBar;

// One open journal's window: its entry view and its own navigation toolbar, whose buttons act on this window's
// journal. Closing the window closes the journal, which saves the entry in view.
class CChildFrame : public QMdiSubWindow
{
    Q_OBJECT

public:
    CChildFrame(CMainFrame* frame, std::unique_ptr<CJournalWindowContent> content);
    ~CChildFrame() override;

    CJournalWindowContent* Content() const { return m_content.get(); }
    QToolBar* NavigationToolBar() const { return m_toolBar; }
    QMainWindow* Inner() const { return m_inner; }
    QString HeaderPath() const { return m_content->HeaderPath(); }
    void UpdateTitle();
    // Every button of its toolbar, or those of one command.
    void UpdateCommandStates(std::optional<int> only = std::nullopt);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CMainFrame* m_frame;
    std::unique_ptr<CJournalWindowContent> m_content;
    QMainWindow* m_inner;
    QToolBar* m_toolBar;
    std::vector<QAction*> m_actions;
};
