#pragma once

// Driving the windows a GUI test opens: answering modal dialogs, a watchdog for the ones nobody answers, and
// pictures of windows for a look by eye.

#include <QImage>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace testgui {

// Runs answer on the next modal dialog once it is up; deleting the returned timer gives up waiting.
QTimer* WhenModal(std::function<void(QWidget*)> answer);

// The same for the next modal dialog of type Dialog; a modal dialog of another type is left as it is.
template <typename Dialog> QTimer* WhenModal(std::function<void(Dialog&)> answer)
{
    return WhenModal([answer](QWidget* w) {
        if (auto* dialog = qobject_cast<Dialog*>(w))
            answer(*dialog);
    });
}

// Records every message box that comes up (modal or not) while it lives, and closes it with OK (or rejects it).
class MessageBoxCloser
{
public:
    MessageBoxCloser();

    struct Box
    {
        QString title, text;
        QMessageBox::Icon icon;
        Qt::CursorShape cursor; // the override cursor while it showed, the arrow when none
    };
    std::vector<Box> shown;

private:
    QTimer m_timer;
};

// Presses Escape on a Please Wait window that has no prompts to report through, lets the job ask twice whether
// to go on, and checks that the cancel was said once, in a message box of the window's own. Returns that box.
MessageBoxCloser::Box ExpectEscapeCancelsInItsOwnBox(QWidget* dialog,
                                                     const std::function<bool(const QString&)>& updateWaitText);

// A modal dialog still up after limit is rejected and the running test fails, naming it: a test that leaves a
// dialog unanswered stops at once instead of at ctest's time-out. The GUI test main keeps one with 30 s.
class ModalWatchdog
{
public:
    explicit ModalWatchdog(std::chrono::milliseconds limit);
    ~ModalWatchdog();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// With QUILLORA_SCREENSHOT_DIR set, writes the picture there under name; nothing otherwise.
void SaveScreenshot(const QImage& image, const QString& name);

} // namespace testgui
