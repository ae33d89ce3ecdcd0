/*
 * Shows local help pages in a window with history buttons and a find line. Topics, followed local
 * links and the Contents button all go through ShowTopic, which loads the page, scrolls to the
 * topic and brings the window forward. Back and Forward work on the browser's own history instead.
 * The first page that ShowTopic accepts is remembered as the contents page.
 */
#include "app/CHelpWnd.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

CHelpWnd::CHelpWnd(QWidget* owner)
    : QWidget(owner, Qt::Window), m_browser(new QTextBrowser(this)),
      m_back(new QPushButton(QStringLiteral("&Back"), this)),
      m_forward(new QPushButton(QStringLiteral("&Forward"), this)),
      m_contents(new QPushButton(QStringLiteral("&Contents"), this)), m_find(new QLineEdit(this))
{
    setObjectName(QStringLiteral("CHelpWnd"));
    setWindowTitle(QStringLiteral("Quillora Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The browser must not follow links itself, so that the handler below can choose between help
    // and web.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A relative link is resolved against the page in view: "#find" on guide.html becomes
        // guide.html#find.
        if (link.isLocalFile() || link.isRelative())
            ShowTopic(m_browser->source().resolved(link));
        else
            QDesktopServices::openUrl(link);
    });
    for (QPushButton* b : {m_back, m_forward, m_contents}) {
        b->setAutoDefault(false);
        // Tab reaches the buttons, but a click leaves the focus where it was, so the keys still go
        // to the page.
        b->setFocusPolicy(Qt::TabFocus);
    }
    // Both stay off until the browser reports that there is history to move through.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    connect(m_contents, &QPushButton::clicked, this, [this] {
        if (m_home.isValid())
            ShowTopic(m_home);
    });
    m_find->setPlaceholderText(QStringLiteral("Find"));
    m_find->setClearButtonEnabled(true);
    m_find->hide();
    connect(m_find, &QLineEdit::returnPressed, this, &CHelpWnd::FindNext);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 6, 0);
    top->addWidget(m_back);
    top->addWidget(m_forward);
    top->addWidget(m_contents);
    top->addStretch(1);
    top->addWidget(m_find, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_browser);
    resize(720, 640);
}

void CHelpWnd::keyPressEvent(QKeyEvent* event)
{
    // The keys the page and the find line leave to the window.
    if (event->matches(QKeySequence::Find)) {
        m_find->show();
        m_find->setFocus();
        m_find->selectAll();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_find->isVisible()) {
            m_find->hide();
            m_browser->setFocus();
        } else {
            // Closing also deletes the window, because of WA_DeleteOnClose, so a plain pointer to
            // it must not be used afterwards.
            close();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CHelpWnd::FindNext()
{
    const QString text = m_find->text();
    if (text.isEmpty())
        return;
    // The search starts at the cursor, which the last match moved, so repeated calls step through
    // the matches.
    if (!m_browser->find(text)) {
        // From the top again once the end is reached.
        QTextCursor start = m_browser->textCursor();
        start.movePosition(QTextCursor::Start);
        m_browser->setTextCursor(start);
        (void)m_browser->find(text);
    }
}

bool CHelpWnd::ShowTopic(const QUrl& url)
{
    // Refused before anything changes: the window is not raised and m_home is not set.
    if (!url.isLocalFile() || !QFileInfo(url.toLocalFile()).isReadable())
        return false;
    QUrl page = url;
    page.setFragment(QString());
    if (!m_home.isValid())
        m_home = page; // the first page opened is the help's contents
    // Compared without fragments, so going from guide.html to guide.html#find only scrolls and
    // does not load the page again.
    if (m_browser->source().adjusted(QUrl::RemoveFragment) != page)
        m_browser->setSource(page);
    if (!url.fragment().isEmpty())
        m_browser->scrollToAnchor(url.fragment());
    else
        m_browser->moveCursor(QTextCursor::Start);
    if (!isVisible() && parentWidget()) {
        // First shown centred over the window that asked.
        QRect r(QPoint(0, 0), size());
        // A window of 720 by 640 over an owner centred at (960, 540) gets its top left corner at
        // (601, 221).
        r.moveCenter(parentWidget()->window()->frameGeometry().center());
        move(r.topLeft());
    }
    show();
    raise();
    activateWindow();
    m_browser->setFocus();
    // A page that loaded as empty also gives false, though the window is already on screen by
    // then.
    return !m_browser->document()->isEmpty();
}
