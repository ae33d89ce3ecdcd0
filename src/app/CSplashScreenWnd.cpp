#include "app/CSplashScreenWnd.h"

#include "base/ProgramDirectory.h"

#include <QApplication>
#include <QDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <future>

namespace {

bool g_enabled = true;
QPointer<CSplashScreenWnd> g_current;

// Offers every application event to the splash screen while it is up.
class SplashFilter : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The first dialog (a password, the tip of the day, a message) takes the splash screen's place: it must
        // not stay above it.
        if (event->type() == QEvent::Show && g_current) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow()) {
                g_current->HideSplashScreen();
                return false;
            }
        }
        return CSplashScreenWnd::PreTranslateAppEvent(event);
    }
};

SplashFilter* g_filter = nullptr;
std::future<QImage> g_preloaded;

QString PicturePath()
{
    return ProgramDirectory() + QStringLiteral("splash.png");
}

// Reading it as PNG without probing keeps Qt from loading every image plugin to find out what the file is.
QImage ReadPicture(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

} // namespace

void CSplashScreenWnd::EnableSplashScreen(bool enable)
{
    g_enabled = enable;
}

bool CSplashScreenWnd::IsEnabled()
{
    return g_enabled;
}

void CSplashScreenWnd::PreloadPicture()
{
    if (!g_enabled || g_current || g_preloaded.valid())
        return;
    g_preloaded = std::async(std::launch::async, [path = PicturePath()] { return ReadPicture(path); });
}

CSplashScreenWnd* CSplashScreenWnd::Current()
{
    return g_current.data();
}

void CSplashScreenWnd::ShowSplashScreen(QWidget* owner)
{
    if (!g_enabled || g_current)
        return;
    const QPixmap picture = QPixmap::fromImage(g_preloaded.valid() ? g_preloaded.get() : ReadPicture(PicturePath()));
    if (picture.isNull())
        return;
    g_current = new CSplashScreenWnd(owner, picture);
    if (!g_filter) {
        g_filter = new SplashFilter;
        qApp->installEventFilter(g_filter);
    }
    g_current->show();
    g_current->repaint();
}

CSplashScreenWnd::CSplashScreenWnd(QWidget* owner, const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture),
      m_owner(owner), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("SplashScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_picture.size() / m_picture.devicePixelRatio());
    QRect area;
    if (m_owner && m_owner->isVisible())
        area = m_owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - rect().center());
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &CSplashScreenWnd::HideSplashScreen);
    m_timer->start(kShowMs);
}

CSplashScreenWnd::~CSplashScreenWnd()
{
    // Destroyed while still up (the program quit first): no application event may reach a half-destroyed window.
    StopTakingEvents();
}

void CSplashScreenWnd::StopTakingEvents()
{
    if (g_current == this)
        g_current = nullptr;
    if (g_filter && !g_current) {
        qApp->removeEventFilter(g_filter);
        delete g_filter;
        g_filter = nullptr;
    }
}

void CSplashScreenWnd::HideSplashScreen()
{
    StopTakingEvents();
    m_timer->stop();
    QPointer<QWidget> owner = m_owner;
    close();
    if (owner)
        owner->repaint();
}

bool CSplashScreenWnd::PreTranslateAppEvent(QEvent* event)
{
    if (!g_current)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Keeps a shortcut from acting on the key: the key press that follows hides the splash screen.
        event->accept();
        return true;
    case QEvent::KeyPress:
        g_current->HideSplashScreen();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress: {
        const Qt::MouseButton b = static_cast<QMouseEvent*>(event)->button();
        if (b != Qt::LeftButton && b != Qt::RightButton && b != Qt::MiddleButton)
            return false;
        g_current->HideSplashScreen();
        return true;
    }
    default:
        return false;
    }
}

void CSplashScreenWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}
