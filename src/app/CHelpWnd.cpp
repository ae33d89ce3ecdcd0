/*
 * Shows local help pages in one reusable top-level window: clicks on local links come back through
 * ShowTopic, which loads the page, scrolls and raises the window, while other links go to the
 * desktop.
 */
#include "app/CHelpWnd.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QTextBrowser>
#include <QVBoxLayout>

CHelpWnd::CHelpWnd(QWidget* owner) : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("CHelpWnd"));
    setWindowTitle(QStringLiteral("Quillora Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    // With the browser's own link handling off, the handler below decides each click.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        if (link.isLocalFile() || link.isRelative())
            ShowTopic(m_browser->source().resolved(link));
        else
            QDesktopServices::openUrl(link);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 640);
}

bool CHelpWnd::ShowTopic(const QUrl& url)
{
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable())
        return false;
    QUrl page = url;
    // The fragment is left out of the comparison, so moving from page.html#a to page.html#b only
    // scrolls and does not reload.
    page.setFragment(QString());
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != page)
        m_browser->setSource(page);
    if (!url.fragment().isEmpty())
        m_browser->scrollToAnchor(url.fragment());
    else
        m_browser->moveCursor(QTextCursor::Start);
    // A window already on screen stays where the user put it.
    if (!isVisible() && parentWidget()) {
        // First shown centred over the main window.
        QRect r(QPoint(0, 0), size());
        r.moveCenter(parentWidget()->window()->frameGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
    activateWindow();
    return !m_browser->document()->isEmpty();
}
