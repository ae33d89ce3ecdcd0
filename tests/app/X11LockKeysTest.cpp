/*
 * Starts a private Xvfb server, locks Caps Lock and Num Lock on it in turn and compares what
 * QueryX11LockKeys reports. The test is skipped where the server is not installed or gives no
 * display number in time.
 */
#include "app/X11LockKeys.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

// The lock keys as a real X server reports them, set through the keyboard extension.
TEST(X11LockKeysTest, ReadsTheIndicatorsOfTheServer)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    QProcess server;
    // With -displayfd the server picks a free display itself and writes its number to standard
    // output, so the first output also tells that it is ready.
    server.start(
        xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!server.waitForReadyRead(20000)) {
        server.kill();
        server.waitForFinished();
        GTEST_SKIP() << "Xvfb could not start: " << server.readAllStandardError().toStdString();
    }
    const QByteArray name = ":" + server.readLine().trimmed();
    Display* display = XOpenDisplay(name.constData());
    ASSERT_NE(display, nullptr);

    struct Case
    {
        unsigned int locked;
        bool caps, num;
    };
    for (const Case& c : {Case{LockMask, true, false}, Case{Mod2Mask, false, true},
                          Case{LockMask | Mod2Mask, true, true}, Case{0, false, false}}) {
        // The mask names both modifiers, so one missing from c.locked is released and nothing
        // carries over from the round before.
        XkbLockModifiers(display, XkbUseCoreKbd, LockMask | Mod2Mask, c.locked);
        // Waits until the server has handled the request.
        XSync(display, False);
        // Each flag starts opposite to the expected value, so a query that leaves one unwritten
        // fails.
        bool caps = !c.caps, num = !c.num, scroll = true;
        ASSERT_TRUE(QueryX11LockKeys(display, &caps, &num, &scroll));
        EXPECT_EQ(caps, c.caps) << c.locked;
        EXPECT_EQ(num, c.num) << c.locked;
        EXPECT_FALSE(scroll);
    }
    XCloseDisplay(display);
    server.terminate();
    server.waitForFinished();
}
