/*
 * Mirrors the three lock keys in status bar panes by asking the X server for their state. The
 * constructor's first query decides everything: with an answer, a timer and an application-wide
 * event filter keep calling Refresh; without one, neither is set up and the panes start blank.
 * Show does all the drawing and takes each pane's text and key name from properties stored on its
 * label.
 */
#include "app/CLockKeyIndicators.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#ifdef QUILLORA_HAVE_X11
#include <QGuiApplication>

#include "app/X11LockKeys.h"
#endif

std::optional<LockKeyStates> QueryLockKeys()
{
#ifdef QUILLORA_HAVE_X11
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    void* display = x11 ? x11->display() : nullptr;
    LockKeyStates s;
    if (!display || !QueryX11LockKeys(display, &s.caps, &s.num, &s.scroll))
        return std::nullopt;
    return s;
#else
    return std::nullopt;
#endif
}

CLockKeyIndicators::CLockKeyIndicators(QStatusBar* bar) : QObject(bar)
{
    static const char* const texts[] = {"CAP", "NUM", "SCRL"};
    static const char* const keys[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Room for the text plus 12 pixels, reserved while the pane is blank, so the status bar
        // does not shift when a lock goes on.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QLatin1String(texts[i])) + 12);
        label->setProperty("indicatorText", QLatin1String(texts[i]));
        label->setProperty("indicatorKey", QLatin1String(keys[i]));
        bar->addPermanentWidget(label);
        m_panes[i] = label;
    }
    const std::optional<LockKeyStates> states = QueryLockKeys();
    if (states) {
        // The server can change the locks while another program has the keyboard.
        m_timer = new QTimer(this);
        m_timer->setInterval(500);
        connect(m_timer, &QTimer::timeout, this, &CLockKeyIndicators::Refresh);
        m_timer->start();
        qApp->installEventFilter(this);
    }
    Show(states);
}

void CLockKeyIndicators::Show(const std::optional<LockKeyStates>& states)
{
    const bool on[] = {states && states->caps, states && states->num, states && states->scroll};
    for (int i = 0; i < 3; ++i) {
        m_panes[i]->setText(on[i] ? m_panes[i]->property("indicatorText").toString() : QString());
        // An empty pane still says which key it watches and that it is off.
        m_panes[i]->setAccessibleName(m_panes[i]->property("indicatorKey").toString() +
                                      (on[i] ? QStringLiteral(" on") : QStringLiteral(" off")));
    }
}

bool CLockKeyIndicators::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before the key event is delivered; the zero timer puts the query after it,
    // sooner than the next half-second tick.
    if (event->type() == QEvent::KeyRelease)
        QTimer::singleShot(0, this, &CLockKeyIndicators::Refresh);
    return QObject::eventFilter(watched, event);
}
