#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

// The four most recently used journals, newest first, kept in section "Recent File List" as "File1" to "File4".
class CRecentFileList
{
public:
    explicit CRecentFileList(int size = 4) : m_size(size) {}

    void Load(QSettings& settings);
    void Save(QSettings& settings) const;

    // Puts path first; an entry for the same file moves up instead of appearing twice.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Paths() const { return m_paths; }

    // The menu text of slot index: "&1 " and the path, its '&' doubled so that it shows as typed.
    static QString MenuText(int index, const QString& path);

private:
    int m_size;
    QStringList m_paths;
};
