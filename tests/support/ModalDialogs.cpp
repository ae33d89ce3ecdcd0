/*
 * Handles test windows from timers, because a modal dialog's exec() holds up the test while its
 * event loop still delivers timeouts. WhenModal must therefore be called before the dialog opens,
 * and a MessageBoxCloser must be alive while boxes show. ModalWatchdog is the fallback for a
 * dialog left open too long.
 */
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace testgui {

QTimer* WhenModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before answer runs, since answer may spin an event loop in which another
            // tick would call it again. deleteLater keeps the timer and this lambda alive until
            // the handler returns.
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start();
    return timer;
}

MessageBoxCloser::MessageBoxCloser()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                // Read before the click, as closing the box may let its opener restore the cursor.
                const QCursor* cursor = QGuiApplication::overrideCursor();
                shown.push_back(
                    {box->windowTitle(), box->text(), box->icon(), cursor ? cursor->shape() : Qt::ArrowCursor});
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            }
        }
    });
    m_timer.start(5);
}

MessageBoxCloser::Box ExpectEscapeCancelsInItsOwnBox(QWidget* dialog,
                                                     const std::function<bool(const QString&)>& updateWaitText)
{
    MessageBoxCloser closer;
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(updateWaitText(QStringLiteral("19980304.txt")));
    EXPECT_TRUE(updateWaitText(QStringLiteral("19980305.txt")));
    EXPECT_EQ(closer.shown.size(), 1u);
    if (closer.shown.empty())
        return {};
    const MessageBoxCloser::Box box = closer.shown[0];
    EXPECT_EQ(box.title, QStringLiteral("Quillora"));
    EXPECT_EQ(box.text, QStringLiteral("Operation cancelled."));
    EXPECT_EQ(box.icon, QMessageBox::Information);
    return box;
}

struct ModalWatchdog::State
{
    QTimer timer;
    QPointer<QWidget> watched;
    QElapsedTimer since;
};

ModalWatchdog::ModalWatchdog(std::chrono::milliseconds limit) : m_state(std::make_unique<State>())
{
    State* state = m_state.get();
    QObject::connect(&state->timer, &QTimer::timeout, [state, limit] {
        QWidget* w = QApplication::activeModalWidget();
        // The time starts at the tick that first sees a dialog. QPointer clears itself on
        // deletion, so a new dialog at the same address is not taken for the old one.
        if (w != state->watched) {
            state->watched = w;
            state->since.start();
            return;
        }
        if (!w || state->since.elapsed() < limit.count())
            return;
        ADD_FAILURE() << "the modal dialog \"" << w->windowTitle().toStdString() << "\" ("
                      << w->metaObject()->className() << ") was still open after " << limit.count()
                      << " ms; it was rejected";
        state->watched = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    // Ten checks per limit, at least 10 ms apart: 30000 ms gives 3000, 50 ms gives 10.
    state->timer.start(static_cast<int>(std::max<long long>(limit.count() / 10, 10)));
}

// Defined here because unique_ptr needs the complete State to delete it.
ModalWatchdog::~ModalWatchdog() = default;

void SaveScreenshot(const QImage& image, const QString& name)
{
    if (const QString dir = qEnvironmentVariable("QUILLORA_SCREENSHOT_DIR"); !dir.isEmpty())
        image.save(QDir(dir).filePath(name));
}

} // namespace testgui
