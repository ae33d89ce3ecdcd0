/*
 * Opens the program's settings store and turns its keys into plain values and back.
 * OpenAppSettings must come first, as it picks the store and makes its file private before
 * anything is saved; the other functions work on the QSettings they are handed and keep no state
 * of their own. Numbers are read through ReadInt, so a missing or damaged value falls back to its
 * default. The open journals sit in numbered keys built by FileKey.
 */
#include "app/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The settings list the journals' paths: the file and a folder made for it are the user's only. Saving goes
// through a new file that takes over the old one's permissions, so the file is made before the first save.
void MakePrivate(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // The check comes first because mkpath also succeeds for a folder that is already there; such
    // a folder keeps its permissions.
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        (void)::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray name = QFile::encodeName(path);
    // Without O_TRUNC an existing file keeps its settings. The mode given here counts only for a
    // new file, hence the fchmod after it. O_NOFOLLOW makes the open fail on a symbolic link,
    // whose target then keeps its permissions.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        (void)::fchmod(fd, 0600);
        ::close(fd);
    }
}

QString FileKey(int n)
{
    return QStringLiteral("Startup/File%1").arg(n);
}

} // namespace

std::unique_ptr<QSettings> OpenAppSettings(const QString& path)
{
    auto settings = path.isEmpty() ? std::make_unique<QSettings>(QStringLiteral("Vantrel"), QStringLiteral("Quillora"))
                                   : std::make_unique<QSettings>(path, QSettings::IniFormat);
    MakePrivate(settings->fileName());
    return settings;
}

int ReadInt(QSettings& settings, const QString& key, int def)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return def;
    bool ok = false;
    // INI values come back as text: "2" gives 2, while "abc" or an empty value clears ok and gives
    // def.
    const int n = v.toInt(&ok);
    return ok ? n : def;
}

StartupSettings ReadStartupSettings(QSettings& settings)
{
    StartupSettings s;
    s.maximized = ReadInt(settings, QStringLiteral("Startup/Maximized"), 1);
    s.fileOpenTiling = ReadInt(settings, QStringLiteral("Startup/FileOpenTiling"), 0);
    s.openLastJournals = ReadInt(settings, QStringLiteral("Startup/OpenLastJournals"), 1);
    s.checkSpellingAsYouType = ReadInt(settings, QStringLiteral("Spelling/CheckAsYouType"), 1);
    s.onThisDayAtStart = ReadInt(settings, QStringLiteral("Review/OnThisDayAtStart"), 0);
    s.recoveryCopies = ReadInt(settings, QStringLiteral("Editor/RecoveryCopies"), 1);
    return s;
}

// Does not sync, so the values may reach the disk later, when QSettings saves by itself or
// RecordOpenJournals syncs.
void WriteStartupSettings(QSettings& settings, const StartupSettings& values)
{
    settings.setValue(QStringLiteral("Startup/Maximized"), values.maximized);
    settings.setValue(QStringLiteral("Startup/FileOpenTiling"), values.fileOpenTiling);
    settings.setValue(QStringLiteral("Startup/OpenLastJournals"), values.openLastJournals);
    settings.setValue(QStringLiteral("Spelling/CheckAsYouType"), values.checkSpellingAsYouType);
    settings.setValue(QStringLiteral("Review/OnThisDayAtStart"), values.onThisDayAtStart);
    settings.setValue(QStringLiteral("Editor/RecoveryCopies"), values.recoveryCopies);
}

bool ShouldStartMaximized(const StartupSettings& values)
{
    return values.maximized == 1;
}

QStringList ReadRecordedJournals(QSettings& settings)
{
    QStringList paths;
    for (int n = 1; n <= kRecordedJournalCount; ++n) {
        const QString p = settings.value(FileKey(n)).toString();
        // Gaps close up: with only File1 and File3 set, the list has two paths and File3's is at
        // index 1.
        if (!p.isEmpty())
            paths << p;
    }
    return paths;
}

void RecordOpenJournals(QSettings& settings, const QStringList& paths)
{
    const int count = std::min<int>(static_cast<int>(paths.size()), kRecordedJournalCount);
    // The same journals as recorded leave the file as it is: setting a value, even the same, rewrites it.
    bool same = true;
    // Keys past count must be absent to match. With two paths, File1 and File2 are compared with
    // them and File3 to File9 must not exist.
    for (int n = 1; same && n <= kRecordedJournalCount; ++n)
        same = n <= count ? settings.value(FileKey(n)).toString() == paths[n - 1] : !settings.contains(FileKey(n));
    if (!same) {
        // All nine go first, else going from five journals to two would leave File3 to File5
        // behind.
        for (int n = 1; n <= kRecordedJournalCount; ++n)
            settings.remove(FileKey(n));
        for (int i = 0; i < count; ++i)
            settings.setValue(FileKey(i + 1), paths[i]);
    }
    settings.sync();
}
