/*
 * Holds recent paths in memory, newest first, and copies them to and from numbered settings keys.
 * Add and Remove change only the memory, so Save must follow for a change to last.
 */
#include "app/CRecentFileList.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The canonical path resolves symbolic links but is empty for a file that does not exist; the
// cleaned absolute path then serves as key.
QString SameFileKey(const QString& path)
{
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

} // namespace

void CRecentFileList::Load(QSettings& settings)
{
    m_paths.clear();
    // Empty slots are skipped: File1 and File3 alone become entries 0 and 1.
    for (int n = 1; n <= m_size; ++n) {
        const QString p = settings.value(QStringLiteral("Recent File List/File%1").arg(n)).toString();
        if (!p.isEmpty() && m_paths.size() < m_size)
            m_paths << p;
    }
}

void CRecentFileList::Save(QSettings& settings) const
{
    // Setting the same values again would still rewrite the settings file.
    settings.beginGroup(QStringLiteral("Recent File List"));
    // Comparing the key count catches a leftover File4 when only three paths remain.
    bool same = settings.childGroups().isEmpty() && settings.childKeys().size() == m_paths.size();
    for (int i = 0; same && i < m_paths.size(); ++i)
        same = settings.value(QStringLiteral("File%1").arg(i + 1)).toString() == m_paths[i];
    settings.endGroup();
    if (same)
        return;
    settings.remove(QStringLiteral("Recent File List"));
    for (int i = 0; i < m_paths.size(); ++i)
        settings.setValue(QStringLiteral("Recent File List/File%1").arg(i + 1), m_paths[i]);
}

void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString key = SameFileKey(path);
    for (int i = 0; i < m_paths.size(); ++i) {
        if (SameFileKey(m_paths[i]) == key) {
            m_paths.removeAt(i);
            break;
        }
    }
    m_paths.prepend(path);
    while (m_paths.size() > m_size)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int index)
{
    if (index >= 0 && index < m_paths.size())
        m_paths.removeAt(index);
}

QString CRecentFileList::MenuText(int index, const QString& path)
{
    QString shown = QDir::toNativeSeparators(path);
    const QString home = QDir::homePath();
    // The added slash keeps /home/user2 from being shortened when home is /home/user.
    if (!home.isEmpty() && home != QLatin1String("/") && shown.startsWith(home + QLatin1Char('/')))
        shown = QLatin1Char('~') + shown.mid(home.size());
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    // The path is inserted last, so a "%1" within it is not taken for a placeholder.
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}
