#pragma once

#include "spell/SpellDictionaries.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;
class QStringDecoder;
class QStringEncoder;

// The checker over a main dictionary with the user's words (and a shared list) added. Words are handed to the
// dictionary in its own encoding (its SET line), so non-ASCII words work with any dictionary.
class SpellChecker
{
public:
    // Loads the dictionary files; IsValid() is false when they could not be read.
    explicit SpellChecker(const DictionaryFiles& files, const QStringList& extraWords = {});
    ~SpellChecker();
    SpellChecker(const SpellChecker&) = delete;
    SpellChecker& operator=(const SpellChecker&) = delete;

    bool IsValid() const { return m_hunspell != nullptr; }

    // Whether the word (as it stands in the text) is spelled right; a word the dictionary's encoding cannot hold is
    // wrong.
    bool IsCorrect(const QString& word) const;
    // What the dictionary suggests for the word, asked once per distinct word (until a word is added).
    QStringList Suggestions(const QString& word) const;
    // The words of a plain text (paragraphs separated by CR LF, CR or LF) that are not spelled right, in order,
    // each occurrence.
    QStringList MisspelledWords(const QString& text) const;
    // Accepts the word from now on in this checker (the caller keeps it in the user's list).
    void AddWord(const QString& word);

    // The checker for the program: the main dictionary of programDirectory with the user's and the shared words,
    // loaded once; nullptr when no main dictionary is installed.
    static SpellChecker* Shared(const QString& programDirectory);
    // Whether Shared has loaded (or tried to load) the dictionary already.
    static bool IsSharedLoaded();
    static void ResetSharedForTesting();

private:
    std::unique_ptr<Hunspell> m_hunspell;
    std::unique_ptr<QStringEncoder> m_encoder;
    std::unique_ptr<QStringDecoder> m_decoder;
    mutable QHash<QString, QStringList> m_suggestions;
};
