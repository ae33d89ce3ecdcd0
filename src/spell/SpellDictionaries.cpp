/*
 * Finds the dictionary files for the checker and reads and extends plain word lists.
 * FindMainDictionary takes the program's own dictionary first and then tries the search path for
 * the locale's name, its language and finally US English. Word lists are UTF-8 text with one word
 * a line; AddToWordList reads the whole list and writes it anew.
 */
#include "spell/SpellDictionaries.h"

#include "store/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// An empty list means no override, so setting an empty list brings back the system folders.
QStringList& TestSearchPath()
{
    static QStringList folders;
    return folders;
}

// A dictionary counts when both its .aff and its .dic file exist; one alone is passed over.
std::optional<DictionaryFiles> InFolder(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    DictionaryFiles files{dir.filePath(name + QStringLiteral(".aff")), dir.filePath(name + QStringLiteral(".dic"))};
    if (QFileInfo::exists(files.aff) && QFileInfo::exists(files.dic))
        return files;
    return std::nullopt;
}

// Another dictionary of the same language in the folder ("de_AT" for "de_DE"), the first by name.
std::optional<DictionaryFiles> SameLanguage(const QString& folder, const QString& language)
{
    const QStringList affs = QDir(folder).entryList({language + QStringLiteral("_*.aff")}, QDir::Files, QDir::Name);
    // Removing the four characters of ".aff" gives the dictionary name: "de_AT.aff" becomes
    // "de_AT". An .aff without its .dic is skipped, and the plain "de" is tried last.
    for (const QString& aff : affs)
        if (auto files = InFolder(folder, aff.chopped(4)))
            return files;
    return InFolder(folder, language);
}

} // namespace

QStringList DictionarySearchPath()
{
    if (!TestSearchPath().isEmpty())
        return TestSearchPath();
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell"),
            QStringLiteral("/usr/share/myspell/dicts")};
}

void SetDictionarySearchPathForTesting(const QStringList& folders)
{
    TestSearchPath() = folders;
}

QString LocaleDictionaryName()
{
    QString value;
    // The first variable that is not empty decides, in the usual POSIX order of precedence.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            break;
    }
    // Drops encoding and modifier: "de_DE.UTF-8" and "de_DE@euro" both become "de_DE". This comes
    // before the test below so that "C.UTF-8" is recognised as "C".
    value = value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    if (value.isEmpty() || value == QLatin1String("C") || value == QLatin1String("POSIX"))
        return QStringLiteral("en_US");
    return value;
}

std::optional<DictionaryFiles> FindMainDictionary(const QString& programDirectory)
{
    return FindMainDictionary(programDirectory, LocaleDictionaryName(), DictionarySearchPath());
}

// Each step goes through all folders before the next begins, so an exact match in the last folder
// wins over a related dictionary in the first.
std::optional<DictionaryFiles> FindMainDictionary(const QString& programDirectory, const QString& localeName,
                                                  const QStringList& searchPath)
{
    if (auto own = InFolder(programDirectory, QStringLiteral("SPL_MAIN")))
        return own;
    for (const QString& folder : searchPath)
        if (auto exact = InFolder(folder, localeName))
            return exact;
    // "de_AT" gives "de"; a name without an underscore is its own language.
    const QString language = localeName.section(QLatin1Char('_'), 0, 0);
    for (const QString& folder : searchPath)
        if (auto same = SameLanguage(folder, language))
            return same;
    for (const QString& folder : searchPath)
        if (auto english = InFolder(folder, QStringLiteral("en_US")))
            return english;
    return std::nullopt;
}

QString UserDictionaryPath()
{
    // The generic data location is shared by all programs, so the path adds a folder of its own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/quillora/SPL_USER.TLX");
}

QString SharedUserDictionaryPath(const QString& programDirectory)
{
    return QDir(programDirectory).filePath(QStringLiteral("SPL_USER.TLX"));
}

// A file that cannot be opened gives an empty list, so a missing list is the same as one without
// words.
QStringList ReadWordList(const QString& path)
{
    QFile file(path);
    QStringList words;
    if (!file.open(QIODevice::ReadOnly))
        return words;
    const QString text = QString::fromUtf8(file.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the CR of lines that end in CR LF.
        const QString word = line.trimmed();
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

bool AddToWordList(const QString& path, const QString& word)
{
    QStringList words = ReadWordList(path);
    // A word already in the list, in the same case, is a success without a write.
    if (words.contains(word))
        return true;
    words.append(word);
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Applies to an existing folder too; the execute right is what lets the owner enter it.
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QByteArray bytes;
    for (const QString& w : words)
        bytes += w.toUtf8() + '\n';
    // The write replaces the whole file, which is why the old words are part of bytes.
    return WriteFileAtomically(path, bytes);
}
