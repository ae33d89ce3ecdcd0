#pragma once

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QString>

class CUserPrompts;

// "Wed Jan 02 02:03:55 1980": English names whatever the locale, no trailing blank.
QString FormatTipTimeStamp(const QDateTime& time);

// The tips file: one tip a line; lines that are empty or begin with a blank, a tab or ';' are skipped.
class CTipFile
{
public:
    enum class ReadResult
    {
        Tip,
        NoTips,      // the whole file holds no tip
        RewindFailed // going back to the start failed
    };

    bool Open(const QString& path);
    bool IsOpen() const { return m_file.isOpen(); }
    // The file's creation time, or its modification time where the file system keeps none.
    QString TimeStampText() const;
    bool Seek(qint64 pos);
    qint64 Pos() const { return m_file.pos(); }
    // The next tip from the current position, going back to the start once at the end of the file. The tip keeps
    // its line end and holds at most 999 characters.
    ReadResult ReadNextTip(QString* tip);
    void Close() { m_file.close(); }

private:
    QFile m_file;
};

// What the tip dialog does with the "Tip" settings and the tips file, without its widgets.
class CTipOfTheDay
{
public:
    // Reads "StartUp" and "FilePos", opens the tips file, starts again at its first tip when its time stamp
    // differs from "TimeStamp" (writing the new one), and reads one tip.
    CTipOfTheDay(QSettings& settings, const QString& tipsPath, CUserPrompts& prompts);
    // Writes "FilePos" when the tips file is open.
    ~CTipOfTheDay();
    CTipOfTheDay(const CTipOfTheDay&) = delete;
    CTipOfTheDay& operator=(const CTipOfTheDay&) = delete;

    bool ShowAtStartup() const { return m_showAtStartup; }
    bool HasTipsFile() const { return m_file.IsOpen(); }
    // The tip as read, line end included.
    QString TipText() const { return m_tip; }
    void NextTip();
    // The "&Close" button: writes "StartUp" (1 when the box is unchecked, 0 when checked).
    void Close(bool showAtStartup);

private:
    QSettings& m_settings;
    CUserPrompts& m_prompts;
    CTipFile m_file;
    bool m_showAtStartup = true;
    QString m_tip;
};
