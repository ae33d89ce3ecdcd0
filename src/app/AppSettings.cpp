#include "app/AppSettings.h"

namespace {

QString FileKey(int n)
{
    return QStringLiteral("Startup/File%1").arg(n);
}

} // namespace

std::unique_ptr<QSettings> OpenAppSettings(const QString& path)
{
    if (!path.isEmpty())
        return std::make_unique<QSettings>(path, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Vantrel"), QStringLiteral("Quillora"));
}

int ReadInt(QSettings& settings, const QString& key, int def)
{
    const QVariant v = settings.value(key);
    if (!v.isValid())
        return def;
    bool ok = false;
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
    return s;
}

void WriteStartupSettings(QSettings& settings, const StartupSettings& values)
{
    settings.setValue(QStringLiteral("Startup/Maximized"), values.maximized);
    settings.setValue(QStringLiteral("Startup/FileOpenTiling"), values.fileOpenTiling);
    settings.setValue(QStringLiteral("Startup/OpenLastJournals"), values.openLastJournals);
    settings.setValue(QStringLiteral("Spelling/CheckAsYouType"), values.checkSpellingAsYouType);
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
    for (int n = 1; same && n <= kRecordedJournalCount; ++n)
        same = n <= count ? settings.value(FileKey(n)).toString() == paths[n - 1] : !settings.contains(FileKey(n));
    if (!same) {
        for (int n = 1; n <= kRecordedJournalCount; ++n)
            settings.remove(FileKey(n));
        for (int i = 0; i < count; ++i)
            settings.setValue(FileKey(i + 1), paths[i]);
    }
    settings.sync();
}
