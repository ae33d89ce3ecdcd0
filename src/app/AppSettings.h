#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// The program's preferences in section "Startup".
struct StartupSettings
{
    int maximized = 1;              // "Maximized": only exactly 1 maximizes the main window at start
    int fileOpenTiling = 0;         // "FileOpenTiling": 0 tile vertically, 1 tile horizontally, 2 cascade, else none
    int openLastJournals = 1;       // "OpenLastJournals": nonzero reopens "File1" to "File9"
    int checkSpellingAsYouType = 1; // "Spelling"\"CheckAsYouType": nonzero marks misspelled words as you type
    int onThisDayAtStart = 0;       // "Review"\"OnThisDayAtStart": nonzero shows On this day at start
    int recoveryCopies = 1;         // "Editor"\"RecoveryCopies": nonzero keeps recovery copies of unsaved typing
};

constexpr int kRecordedJournalCount = 9;

// The program's settings store: QSettings("Vantrel", "Quillora"), or the INI file at path when one is given
// (tests and benchmarks use their own file).
std::unique_ptr<QSettings> OpenAppSettings(const QString& path = QString());

StartupSettings ReadStartupSettings(QSettings& settings);
// Writes the values the Options dialog edits.
void WriteStartupSettings(QSettings& settings, const StartupSettings& values);
bool ShouldStartMaximized(const StartupSettings& values);

// The journals to reopen: "File1" to "File9" in order, empty values skipped.
QStringList ReadRecordedJournals(QSettings& settings);
// Removes "File1" to "File9" and writes the first nine of paths in order.
void RecordOpenJournals(QSettings& settings, const QStringList& paths);

// An integer value, with def when it is absent or not a number.
int ReadInt(QSettings& settings, const QString& key, int def);
