#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where the spelling dictionaries are. The main dictionary is SPL_MAIN.aff/.dic in the program directory when it is
// there; else the system's Hunspell dictionary for the user's language (LC_ALL, else LC_MESSAGES, else LANG, up to
// '.' or '@'; C and POSIX mean en_US): that name, else another of the same language, else en_US. The words the
// user adds go to SPL_USER.TLX in the user's data folder; an SPL_USER.TLX in the program directory is a shared list
// that is read, never written.

struct DictionaryFiles
{
    QString aff;
    QString dic;
};

// The system's Hunspell folders, or the folders set for tests.
QStringList DictionarySearchPath();
void SetDictionarySearchPathForTesting(const QStringList& folders);

// The language name of the user's locale as the environment gives it ("de_DE", "en_US").
QString LocaleDictionaryName();

// The main dictionary, or nullopt when none is installed.
std::optional<DictionaryFiles> FindMainDictionary(const QString& programDirectory);
std::optional<DictionaryFiles> FindMainDictionary(const QString& programDirectory, const QString& localeName,
                                                  const QStringList& searchPath);

// The user's own word list: <XDG data>/quillora/SPL_USER.TLX.
QString UserDictionaryPath();
// The shared list in the program directory.
QString SharedUserDictionaryPath(const QString& programDirectory);

// The words of a word list (UTF-8, one a line; blank lines skipped).
QStringList ReadWordList(const QString& path);
// Appends a word to the user's list, written to a temporary file and renamed over it, user-only. False when it
// could not be written (the list stays as it was).
bool AddToWordList(const QString& path, const QString& word);
