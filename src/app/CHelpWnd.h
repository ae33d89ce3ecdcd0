#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The help window: the installed help pages in a browser of the program's own, so that help opens on every
// desktop, with or without a web browser set up. Links inside the help are followed in the window; links to the
// web go to the user's browser.
class CHelpWnd : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpWnd(QWidget* owner = nullptr);

    // Shows the page of url at its fragment (the topic). False when the page cannot be read.
    bool ShowTopic(const QUrl& url);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
