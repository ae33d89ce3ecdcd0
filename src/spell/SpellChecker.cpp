/*
 * Wraps a Hunspell dictionary so that Qt strings can be checked, given suggestions and extended
 * with words. Text is brought to its dictionary form, encoded in the dictionary's own character
 * set and passed to Hunspell; suggestions come back through the matching decoder and are cached by
 * word. One checker is shared by the program, loaded on the first request together with the words
 * of two user lists.
 */
#include "spell/SpellChecker.h"

#include "spell/SpellWords.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

namespace {

std::unique_ptr<SpellChecker>& SharedInstance()
{
    static std::unique_ptr<SpellChecker> checker;
    return checker;
}

// Kept apart from the pointer: true with a null checker means that loading was tried and gave
// nothing.
bool& SharedLoaded()
{
    static bool loaded = false;
    return loaded;
}

} // namespace

SpellChecker::SpellChecker(const DictionaryFiles& files, const QStringList& extraWords)
{
    // With either file missing m_hunspell stays null, and then every word counts as correct,
    // nothing is suggested and added words are dropped.
    if (!QFile::exists(files.aff) || !QFile::exists(files.dic))
        return;
    m_hunspell =
        std::make_unique<Hunspell>(QFile::encodeName(files.aff).constData(), QFile::encodeName(files.dic).constData());
    const QString encoding = QString::fromStdString(m_hunspell->get_dict_encoding());
    const auto known = QStringConverter::encodingForName(encoding.toLatin1().constData());
    if (known) {
        m_encoder = std::make_unique<QStringEncoder>(*known);
        m_decoder = std::make_unique<QStringDecoder>(*known);
    } else {
        // Hunspell's default for a dictionary without SET, and what Qt knows of the ISO 8859 family.
        m_encoder = std::make_unique<QStringEncoder>(encoding.toLatin1().constData());
        m_decoder = std::make_unique<QStringDecoder>(encoding.toLatin1().constData());
        if (!m_encoder->isValid()) {
            m_encoder = std::make_unique<QStringEncoder>(QStringConverter::Latin1);
            m_decoder = std::make_unique<QStringDecoder>(QStringConverter::Latin1);
        }
    }
    // Must come after the encoder is set up, since AddWord encodes each word.
    for (const QString& word : extraWords)
        AddWord(word);
}

SpellChecker::~SpellChecker() = default;

bool SpellChecker::IsCorrect(const QString& word) const
{
    if (!m_hunspell)
        return true;
    const QString form = DictionaryForm(word);
    // The encoder converts only when its result becomes a QByteArray, so hasError means something
    // only after this line.
    QByteArray bytes = m_encoder->encode(form);
    // A word with a character outside the dictionary's encoding cannot be in it, so it is
    // misspelled; the reset keeps the error from spoiling the next word.
    if (m_encoder->hasError()) {
        m_encoder->resetState();
        return false;
    }
    return m_hunspell->spell(bytes.toStdString());
}

QStringList SpellChecker::Suggestions(const QString& word) const
{
    if (!m_hunspell)
        return {};
    // Suggesting is by far the dearest thing the dictionary does; a word met again gets the same list.
    if (const auto known = m_suggestions.constFind(word); known != m_suggestions.cend())
        return *known;
    QStringList list;
    const QByteArray bytes = m_encoder->encode(DictionaryForm(word));
    if (m_encoder->hasError()) {
        m_encoder->resetState();
    } else {
        for (const std::string& s : m_hunspell->suggest(bytes.toStdString()))
            list.append(m_decoder->decode(QByteArray::fromStdString(s)));
    }
    // An empty list is cached too, also for a word that could not be encoded.
    m_suggestions.insert(word, list);
    return list;
}

QStringList SpellChecker::MisspelledWords(const QString& text) const
{
    // \r\n stands first so that "a\r\nb" gives two lines, not three with an empty one between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n]"));
    QStringList misspelled;
    for (const QString& line : text.split(lineBreak))
        for (const WordSpan& span : SplitWords(line))
            if (const QString word = line.mid(span.start, span.length); !IsCorrect(word))
                misspelled.append(word);
    return misspelled;
}

void SpellChecker::AddWord(const QString& word)
{
    if (!m_hunspell)
        return;
    const QByteArray bytes = m_encoder->encode(DictionaryForm(word));
    if (m_encoder->hasError()) {
        m_encoder->resetState();
        return;
    }
    // Changes only the dictionary in memory, not its files.
    m_hunspell->add(bytes.toStdString());
    m_suggestions.clear(); // the new word may be suggested now
}

SpellChecker* SpellChecker::Shared(const QString& programDirectory)
{
    if (!SharedLoaded()) {
        // Set before the attempt, so a failed search is not repeated and later calls return null
        // at once.
        SharedLoaded() = true;
        if (const auto files = FindMainDictionary(programDirectory)) {
            QStringList words = ReadWordList(SharedUserDictionaryPath(programDirectory));
            words += ReadWordList(UserDictionaryPath());
            auto checker = std::make_unique<SpellChecker>(*files, words);
            if (checker->IsValid())
                SharedInstance() = std::move(checker);
        }
    }
    return SharedInstance().get();
}

bool SpellChecker::IsSharedLoaded()
{
    return SharedLoaded();
}

void SpellChecker::ResetSharedForTesting()
{
    // Destroys the checker, so pointers got earlier from Shared must no longer be used.
    SharedInstance().reset();
    SharedLoaded() = false;
}
