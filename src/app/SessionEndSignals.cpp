/*
 * Turns SIGTERM, SIGHUP and SIGINT into the Qt signal received: the handler only writes the signal
 * number into a pipe, and the event loop reads it later, where ordinary code may run.
 */
#include "app/SessionEndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kSignals)];

extern "C" void OnSessionEndSignal(int signalNumber)
{
    // write may change errno under the code that was interrupted.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    (void)!::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

SessionEndSignals::SessionEndSignals(QObject* parent) : QObject(parent)
{
    // The pipe is global, so a second object alive at the same time takes no signals.
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnSessionEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        (void)::sigaction(kSignals[i], &action, &g_previous[i]);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEndSignals::ReadPipe);
}

SessionEndSignals::~SessionEndSignals()
{
    if (!m_notifier)
        return;
    // The old handlers go back first, so that no signal writes to a closed pipe.
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        (void)::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void SessionEndSignals::ReadPipe()
{
    unsigned char byte = 0;
    // The pipe does not block: read fails once it is empty, which ends the loop.
    while (::read(g_pipe[0], &byte, 1) == 1)
        emit received(byte);
}
