#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QTimer;

// The picture shown for a moment while the program starts. A key or mouse press while it is up hides it and is
// used up; otherwise it goes after 750 milliseconds. It appears at most once per run.
class CSplashScreenWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kShowMs = 750;

    static void EnableSplashScreen(bool enable);
    static bool IsEnabled();
    // Starts reading the picture on another thread, for ShowSplashScreen to find it decoded; nothing when disabled.
    static void PreloadPicture();
    // Shows splash.png of the program directory centred over owner (or the screen while owner is hidden), unless
    // disabled, already up or the picture is missing.
    static void ShowSplashScreen(QWidget* owner);
    // The splash screen that is up, or null.
    static CSplashScreenWnd* Current();
    // Offers an application event: true when it hid the splash screen and is used up.
    static bool PreTranslateAppEvent(QEvent* event);
    void HideSplashScreen();
    ~CSplashScreenWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashScreenWnd(QWidget* owner, const QPixmap& picture);
    void StopTakingEvents();

    QPixmap m_picture;
    QPointer<QWidget> m_owner;
    QTimer* m_timer;
};
