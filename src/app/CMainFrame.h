#pragma once

#include <QMainWindow>

class QMdiArea;

// The program's main window: an MDI area that holds one window per open journal.
class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    QMdiArea* MdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi;
};
