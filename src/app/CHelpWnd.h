#pragma once

#include <QUrl>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTextBrowser;

// The help window: the installed help pages in a browser of the program's own, so that help opens on every
// desktop, with or without a web browser set up. Links inside the help are followed in the window; links to the
// web go to the user's browser. Back, Forward and Contents sit at the top; Ctrl+F finds text (Return finds the
// next); Escape closes the find line when it is open, else the window.
class CHelpWnd : public QWidget
{
    Q_OBJECT

public:
    explicit CHelpWnd(QWidget* owner = nullptr);

    // Shows the page of url at its fragment (the topic), raised and focused above the window that owns it. False
    // when the page cannot be read.
    bool ShowTopic(const QUrl& url);
    QTextBrowser* Browser() const { return m_browser; }
    QLineEdit* FindLine() const { return m_find; }
    QPushButton* BackButton() const { return m_back; }
    QPushButton* ForwardButton() const { return m_forward; }
    QPushButton* ContentsButton() const { return m_contents; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FindNext();

    QTextBrowser* m_browser;
    QPushButton* m_back;
    QPushButton* m_forward;
    QPushButton* m_contents;
    QLineEdit* m_find;
    QUrl m_home;
};
