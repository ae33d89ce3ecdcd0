/*
 * Keeps a small text file beside a journal to say that this computer has it open, and lists the
 * files other computers left there. Announce writes the file and starts a timer whose Refresh
 * rewrites it until Withdraw removes it. m_path ties these together: while it is empty, nothing is
 * announced and Refresh does nothing.
 */
#include "store/JournalPresence.h"

#include "store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <unistd.h>

QString JournalPresence::ThisHost()
{
    QString host = QSysInfo::machineHostName();
    // Each character outside the set becomes one underscore, so "my pc/1" gives "my_pc_1" and the
    // name can end a file name.
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QList<PresenceRecord> JournalPresence::Others(const QString& basePath)
{
    const QFileInfo base(basePath);
    const QString prefix = base.fileName() + QLatin1String(kInfix);
    const QString own = prefix + ThisHost();
    QList<PresenceRecord> out;
    const QDir folder = base.dir();
    // Hidden files are included because a journal whose name starts with a dot has presence files
    // that do too. Old files are listed as well; the caller judges their age by refreshed.
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = info.fileName();
        if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size() || name == own)
            continue;
        PresenceRecord r;
        r.path = info.absoluteFilePath();
        // Stands in when the file cannot be read or names no host; such a file is still reported.
        r.host = name.mid(prefix.size());
        r.refreshed = info.lastModified();
        QFile file(r.path);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.read(4096).split('\n')) {
                const qsizetype eq = line.indexOf('=');
                const QByteArray key = line.left(eq), value = line.mid(eq + 1).trimmed();
                if (key == "host" && !value.isEmpty())
                    r.host = QString::fromUtf8(value);
                else if (key == "pid")
                    r.pid = value.toLongLong();
                else if (key == "since")
                    r.since = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
            }
        if (!r.since.isValid())
            r.since = r.refreshed;
        out << r;
    }
    return out;
}

JournalPresence::JournalPresence()
{
    // Well under kFreshPresenceSeconds (60 against 300 seconds), so a few missed refreshes do not
    // make the journal look closed.
    m_timer.setInterval(60 * 1000);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
}

JournalPresence::~JournalPresence()
{
    Withdraw();
}

bool JournalPresence::Announce(const QString& basePath)
{
    // Removes the file of a journal announced earlier, whose path would be lost below.
    Withdraw();
    m_path = basePath + QLatin1String(kInfix) + ThisHost();
    m_since = QDateTime::currentDateTime();
    Refresh();
    m_timer.start();
    // Refresh reports no result, so the file's presence is the answer.
    return QFile::exists(m_path);
}

void JournalPresence::Withdraw()
{
    m_timer.stop();
    if (!m_path.isEmpty())
        QFile::remove(m_path);
    m_path.clear();
}

void JournalPresence::Refresh()
{
    if (m_path.isEmpty())
        return;
    // m_since stays as Announce set it; what each rewrite moves on is the file's modification
    // time, which Others returns as refreshed.
    const QByteArray text = "host=" + ThisHost().toUtf8() + "\npid=" + QByteArray::number(::getpid()) +
                            "\nsince=" + m_since.toString(Qt::ISODateWithMs).toLatin1() + "\n";
    // Failing to say where the journal is open is no reason to refuse it.
    (void)WriteFileAtomically(m_path, text);
}
