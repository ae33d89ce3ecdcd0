#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, a closed terminal, Ctrl+C) as a signal of the event loop: the
// handler only writes the signal's number to a pipe, which the event loop reads. One watcher at a time; the
// signals' earlier handlers come back when it goes.
class SessionEndSignals : public QObject
{
    Q_OBJECT

public:
    explicit SessionEndSignals(QObject* parent = nullptr);
    ~SessionEndSignals() override;
    SessionEndSignals(const SessionEndSignals&) = delete;
    SessionEndSignals& operator=(const SessionEndSignals&) = delete;

    // False when the pipe or a handler could not be set up (the signals then end the program as before).
    bool IsWatching() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void ReadPipe();

    QSocketNotifier* m_notifier = nullptr;
};
