#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

// The installed themes of Thought of the Day: tables "{j}NAME.dbf" (with .FPT and .CDX beside them, any case of the
// extensions) in the program directory, laid out as an entries table. The record of 19991231 describes the theme
// and carries its name between the markers "XXX" and "ZZZ"; the records 20000101 to 20001231 hold the thoughts.
// Tables are opened read-only: the installed program directory is not writable.

struct ThemeEntry
{
    QString name;     // from the information record; may be empty
    QString fileName; // without folder, e.g. "{j}promp.dbf"
};

// The key of the information record.
inline constexpr char kThemeInfoKey[] = "19991231";
// Room in the journal's header record for the chosen theme's file name.
inline constexpr int kThemeFileNameLength = 12;

// The name between the first "XXX" and the first "ZZZ" after it, in the memo up to its first zero byte; empty when
// there is no such pair.
QString ThemeNameFromInfo(QByteArrayView memo);

// Every theme file in programDirectory whose table opens and has a first record in date order, with the name read
// from that record, sorted by name without regard to the case of A to Z (ties by file name). Files that do not
// open are left out.
QList<ThemeEntry> FindThemes(const QString& programDirectory);

// The theme the dialog starts on: the one whose file name equals stored without regard to case, else the first.
// -1 for an empty list.
int InitialThemeIndex(const QList<ThemeEntry>& themes, const QString& stored);

// Whether a file name can be kept in the header record's theme field.
bool ThemeFitsHeader(const QString& fileName);

// Reads the unscrambled memo of the record with that key in the theme's table into *memo (nullopt when the theme
// has no such record). False when the table cannot be opened or read.
[[nodiscard]] bool ReadThemeRecord(const QString& programDirectory, const QString& fileName, const QString& key,
                                   std::optional<QByteArray>* memo);
