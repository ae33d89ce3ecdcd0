#pragma once

// Which computers have a journal open, for a journal in a folder a sync program shares: a file of its own per
// computer, BASE.open-HOST, holding the host, the process and since when, refreshed every minute and removed at
// close. The lock file cannot carry it: a sync program replaces a file by renaming a new one over it, which would
// break the local one-writer lock. The presence file is never backed up.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

struct PresenceRecord
{
    QString path;
    QString host;
    qint64 pid = 0;
    QDateTime since;
    QDateTime refreshed; // the file's modification time
};

// A presence file refreshed less than this long ago means the journal is open there.
inline constexpr int kFreshPresenceSeconds = 5 * 60;

class JournalPresence : public QObject
{
public:
    static constexpr const char* kInfix = ".open-";

    // This computer's name as presence files give it (the host name, '/' and other unsafe characters replaced).
    static QString ThisHost();
    // The presence files of other hosts beside the journal of basePath.
    static QList<PresenceRecord> Others(const QString& basePath);

    JournalPresence();
    ~JournalPresence() override;
    // Writes this computer's presence file for the journal of basePath and refreshes it every minute.
    bool Announce(const QString& basePath);
    // Removes it. Nothing when none was announced.
    void Withdraw();
    bool Announced() const { return !m_path.isEmpty(); }

private:
    void Refresh();

    QString m_path;
    QDateTime m_since;
    QTimer m_timer;
};
