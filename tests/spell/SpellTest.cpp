/*
 * Checks spelling from the bottom up: splitting text into words, asking the dictionary, choosing
 * dictionary files by locale, walking a document word by word, and underlining mistakes in an
 * editor's document. The tests share one small dictionary pair, which is also copied under other
 * names to play installed languages. Session tests follow a fixed rhythm: Next stops at a
 * misspelled word, one answer such as Ignore or Change deals with it, and Next goes on until it
 * returns false. Highlighter tests read the marks from the block layouts.
 */
#include "rtf/RtfWriter.h"
#include "spell/SpellCheckSession.h"
#include "spell/SpellChecker.h"
#include "spell/SpellDictionaries.h"
#include "spell/SpellHighlighter.h"
#include "spell/SpellWords.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

const QString kData = QStringLiteral(QUILLORA_TEST_DATA_DIR "/spell");

DictionaryFiles TestDictionary(const QString& name = QStringLiteral("test"))
{
    return {kData + QLatin1Char('/') + name + QStringLiteral(".aff"), kData + QLatin1Char('/') + name + ".dic"};
}

// Turns the start and length spans of SplitWords back into strings, so that the cases can list
// plain words.
QStringList Words(const QString& text)
{
    QStringList words;
    for (const WordSpan& span : SplitWords(text))
        words << text.mid(span.start, span.length);
    return words;
}

TEST(SpellWords, SplitsAtWordBoundariesAndLeavesOutWhatIsNoWord)
{
    // A token with a digit in it is dropped whole, so "42 abc123 3rd 1,000 x" leaves just "x".
    // Mail and web addresses go as a unit while their neighbours stay. An apostrophe inside a word
    // is kept, straight or curly, but quotes around a word are not, and a hyphen splits it in two.
    struct Case
    {
        QString text;
        QStringList words;
    } cases[] = {
        {QStringLiteral("don't stop at o'clock"), {"don't", "stop", "at", "o'clock"}},
        {QStringLiteral("don\u2019t"), {QStringLiteral("don\u2019t")}},
        {QStringLiteral("'quoted' words"), {"quoted", "words"}},
        {QStringLiteral("42 abc123 3rd 1,000 x"), {"x"}},
        {QStringLiteral("mail me@example.com now"), {"mail", "now"}},
        {QStringLiteral("see https://example.org/a-b?c=d, www.example.com or not"), {"see", "or", "not"}},
        {QStringLiteral("na\u00efve caf\u00e9, \u00fcber-cool"), {"na\u00efve", "caf\u00e9", "\u00fcber", "cool"}},
        {QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.text), c.words) << c.text.toStdString();
    // Splitting keeps the curly apostrophe as typed; this form swaps it for the straight one, so
    // that both spellings are looked up alike.
    EXPECT_EQ(DictionaryForm(QStringLiteral("don\u2019t")), QStringLiteral("don't"));
}

TEST(SpellChecker, UsesTheDictionarysOwnEncoding)
{
    // The same expectations hold for both dictionaries, so a word with an accent must be found
    // whichever one is loaded.
    for (const char* name : {"test", "latin1"}) {
        SCOPED_TRACE(name);
        SpellChecker checker(TestDictionary(QString::fromLatin1(name)));
        ASSERT_TRUE(checker.IsValid());
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("caf\u00e9")));
        EXPECT_TRUE(checker.IsCorrect(QStringLiteral("The"))); // capitalised at the start of a sentence
        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("teh")));
        EXPECT_TRUE(checker.Suggestions(QStringLiteral("teh")).contains(QStringLiteral("the")));
        EXPECT_FALSE(checker.IsCorrect(QStringLiteral("\u4e2d"))); // not in the dictionary's encoding at all
    }
    SpellChecker checker(TestDictionary());
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("don\u2019t")));
    EXPECT_FALSE(checker.IsCorrect(QStringLiteral("zork")));
    checker.AddWord(QStringLiteral("zork"));
    EXPECT_TRUE(checker.IsCorrect(QStringLiteral("zork")));
    // The result keeps text order and repeats: "teh" is listed twice. CR LF and a lone CR both end
    // a word, and the number 42 is passed over.
    EXPECT_EQ(checker.MisspelledWords(QStringLiteral("teh cat\r\ncatt 42\rsat teh")),
              QStringList({"teh", "catt", "teh"}));
}

TEST(SpellDictionaries, FollowTheLocaleThenTheLanguageThenEnglish)
{
    QTemporaryDir system, program;
    // Puts a copy of the test pair into a folder under a locale's name; the tests look at file
    // names, so equal contents do no harm.
    auto install = [&](const QString& folder, const QString& name) {
        ASSERT_TRUE(QFile::copy(TestDictionary().aff, folder + QLatin1Char('/') + name + ".aff"));
        ASSERT_TRUE(QFile::copy(TestDictionary().dic, folder + QLatin1Char('/') + name + ".dic"));
    };
    install(system.path(), QStringLiteral("de_AT"));
    install(system.path(), QStringLiteral("en_US"));
    install(system.path(), QStringLiteral("fr_FR"));
    const QStringList path{system.path()};
    // Gives the file name of the chosen dictionary, or an empty string when there is none.
    auto found = [&](const QString& locale) {
        const auto files = FindMainDictionary(program.path(), locale, path);
        return files ? QFileInfo(files->dic).fileName() : QString();
    };
    // An exact match comes first, then another country of the same language (de_DE takes de_AT),
    // then en_US.
    EXPECT_EQ(found(QStringLiteral("fr_FR")), QStringLiteral("fr_FR.dic"));
    EXPECT_EQ(found(QStringLiteral("de_DE")), QStringLiteral("de_AT.dic"));
    EXPECT_EQ(found(QStringLiteral("pt_BR")), QStringLiteral("en_US.dic"));
    // The program folder is still empty here and is the one place searched, so not even the
    // English fallback exists.
    EXPECT_EQ(FindMainDictionary(program.path(), QStringLiteral("pt_BR"), {program.path()}), std::nullopt);
    // Installed last because a SPL_MAIN pair in the program folder wins even over an exact locale
    // match, and would have hidden the results above.
    install(program.path(), QStringLiteral("SPL_MAIN"));
    EXPECT_EQ(found(QStringLiteral("fr_FR")), QStringLiteral("SPL_MAIN.dic"));

    // The first variable that is not empty decides, in the order LC_ALL, LC_MESSAGES, LANG. The
    // encoding and modifier are cut off, so "fr_FR.UTF-8@euro" becomes "fr_FR"; "C", "POSIX" and
    // nothing at all mean "en_US".
    struct Env
    {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* name;
    } envs[] = {
        {"de_DE.UTF-8", "fr_FR", "it_IT", "de_DE"},
        {"", "fr_FR.UTF-8@euro", "it_IT", "fr_FR"},
        {"", "", "it_IT.UTF-8", "it_IT"},
        {"", "", "C", "en_US"},
        {"", "", "POSIX", "en_US"},
        {"", "", "", "en_US"},
    };
    // The environment belongs to the whole process, so the values are kept here and put back after
    // the loop for the tests that follow.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    for (const Env& e : envs) {
        qputenv("LC_ALL", e.lcAll);
        qputenv("LC_MESSAGES", e.lcMessages);
        qputenv("LANG", e.lang);
        EXPECT_EQ(LocaleDictionaryName(), QString::fromLatin1(e.name));
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_MESSAGES", saved[1]);
    qputenv("LANG", saved[2]);
}

// Each test gets a fresh document and checker, so words added to the checker in one test are
// unknown in the next.
class SessionTest : public ::testing::Test
{
protected:
    void SetText(const QString& text) { document.setPlainText(text); }
    QString Text() const { return document.toPlainText(); }

    QTextDocument document;
    SpellChecker checker{TestDictionary()};
};

TEST_F(SessionTest, CountsWordsPassedAndOccurrencesChanged)
{
    SetText(QStringLiteral("the catt sat on teh mat\nteh dog catt it 42"));
    SpellCheckSession session(document, checker, {});
    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), QStringLiteral("catt"));
    EXPECT_EQ(session.WordsChecked(), 1); // "the"; the word in question is not counted yet
    session.IgnoreAll();
    ASSERT_TRUE(session.Next());
    EXPECT_EQ(session.Word(), QStringLiteral("teh"));
    session.ChangeAll(QStringLiteral("the"));
    ASSERT_FALSE(session.Next()); // the second teh is changed without asking, the second catt ignored
    EXPECT_EQ(Text(), QStringLiteral("the catt sat on the mat\nthe dog catt it 42"));
    // Six words in the first line and four in the second; the changed and ignored ones count too.
    EXPECT_EQ(session.WordsChecked(), 10); // every word token, the number left out
    // Counts occurrences, not answers: one ChangeAll replaced "teh" in both lines.
    EXPECT_EQ(session.WordsChanged(), 2);
    EXPECT_EQ(SpellCheckCompleteMessage(10, 2),
              QStringLiteral("Spell Check Complete\n\nWords in entry: 10\nWords changed: 2"));
}

TEST_F(SessionTest, IgnoreAsksAgainAndChangeIsOneUndoableEditKeepingTheFormat)
{
    SetText(QStringLiteral("teh cat teh"));
    QTextCursor bold(&document);
    // In "teh cat teh" the second "teh" takes up positions 8 to 10, so 8 to 11 selects just that
    // word.
    bold.setPosition(8);
    bold.setPosition(11, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    bold.mergeCharFormat(format);
    // Cleared after the formatting, so that the modified flag checked below can come only from
    // Change.
    document.setModified(false);

    SpellCheckSession session(document, checker, {});
    ASSERT_TRUE(session.Next());
    session.Ignore();
    ASSERT_TRUE(session.Next());
    // The same word comes up again at its second place, because Ignore covers one occurrence and
    // not the spelling.
    EXPECT_EQ(session.WordStart(), 8);
    session.Change(QStringLiteral("the"));
    EXPECT_FALSE(session.Next());
    EXPECT_EQ(Text(), QStringLiteral("teh cat the"));
    QTextCursor at(&document);
    // A cursor reports the format of the character before it, so position 10 looks at the "h" of
    // the replaced word.
    at.setPosition(10);
    EXPECT_EQ(at.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(document.isModified());
    // One undo must bring the old word back whole; a removal and an insertion recorded apart would
    // leave the text halfway.
    document.undo();
    EXPECT_EQ(Text(), QStringLiteral("teh cat teh"));
}

TEST_F(SessionTest, AnEmptyEntryAndCancelAtOnce)
{
    SetText(QString());
    SpellCheckSession empty(document, checker, {});
    EXPECT_FALSE(empty.Next());
    EXPECT_EQ(empty.WordsChecked(), 0);
    EXPECT_EQ(empty.WordsChanged(), 0);

    SetText(QStringLiteral("a cat sat on a matt"));
    SpellCheckSession cancelled(document, checker, {});
    ASSERT_TRUE(cancelled.Next());
    EXPECT_EQ(cancelled.WordsChecked(), 5); // the words before the one shown
}

TEST_F(SessionTest, AddKeepsTheWordInTheUserListForTheNextCheck)
{
    QTemporaryDir dir;
    // The "quillora" folder does not exist yet, so Add has to create it before it can write the
    // list.
    const QString list = dir.filePath(QStringLiteral("quillora/SPL_USER.TLX"));
    SetText(QStringLiteral("zork caf\u00e9x"));
    SpellCheckSession session(document, checker, list);
    ASSERT_TRUE(session.Next());
    EXPECT_TRUE(session.Add());
    ASSERT_TRUE(session.Next());
    EXPECT_TRUE(session.Add());
    EXPECT_FALSE(session.Next());
    // One word to a line in the order added, in UTF-8, with a line feed after the last word too.
    EXPECT_EQ(testfiles::ReadAll(list), QStringLiteral("zork\ncaf\u00e9x\n").toUtf8());
    // Qt reports the rights of the current user beside those of the owner, so a file of mode 0600
    // shows both pairs of flags.
    EXPECT_EQ(QFileInfo(list).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A new checker that knows just the dictionary and the list proves that the words come from
    // the file, not from the first checker's memory.
    SpellChecker next(TestDictionary(), ReadWordList(list));
    EXPECT_TRUE(next.IsCorrect(QStringLiteral("zork")));
    EXPECT_TRUE(next.IsCorrect(QStringLiteral("caf\u00e9x")));
}

// The marks of the highlighter on a block: (start, length) of each wavy underline.
QList<QPair<int, int>> Marks(const QTextBlock& block)
{
    QList<QPair<int, int>> marks;
    // Looks at the layout's additional formats, which affect drawing but are not part of the
    // document's own character formats.
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            marks.append({r.start, r.length});
    return marks;
}

TEST(SpellHighlighter, MarksMisspelledWordsOnlyAndSavesNothingOfIt)
{
    QTextDocument document;
    document.documentLayout(); // as in the editor: changes are laid out, and so marked, as they are made
    SpellChecker checker(TestDictionary());
    SpellHighlighter highlighter(&document, checker);
    QCoreApplication::processEvents(); // the first pass over the empty document runs from the event loop
    document.setPlainText(QStringLiteral("the catt sat\nthe cat sat"));
    // Sets the starting point for the modified and undo checks below, whatever setting the text
    // did to them.
    document.setModified(false);
    document.clearUndoRedoStacks();

    EXPECT_EQ(Marks(document.firstBlock()), (QList<QPair<int, int>>{{4, 4}}));
    EXPECT_TRUE(Marks(document.lastBlock()).isEmpty());
    EXPECT_FALSE(document.isModified());
    EXPECT_FALSE(document.isUndoAvailable());
    QString word;
    // Position 6 lies inside "catt", which covers 4 to 7, while position 1 lies in the correct
    // word "the".
    EXPECT_TRUE(highlighter.IsMisspelledAt(6, &word));
    EXPECT_EQ(word, QStringLiteral("catt"));
    EXPECT_FALSE(highlighter.IsMisspelledAt(1));

    const QByteArray rtf = WriteRtf(document);
    EXPECT_FALSE(rtf.contains("\\ulwave")) << rtf.toStdString();
    // The shorter search also catches plain and other underline control words, in case a mark were
    // written in another style.
    EXPECT_FALSE(rtf.contains("\\ul")) << rtf.toStdString();

    // Editing a word rechecks it.
    QTextCursor cursor(document.lastBlock());
    // From the start of the last block the cursor goes to the end of "the", the start of "cat" and
    // the end of "cat"; the inserted letter makes "catz", again four characters from position 4.
    cursor.movePosition(QTextCursor::EndOfWord);
    cursor.movePosition(QTextCursor::NextWord);
    cursor.movePosition(QTextCursor::EndOfWord);
    cursor.insertText(QStringLiteral("z"));
    EXPECT_EQ(Marks(document.lastBlock()), (QList<QPair<int, int>>{{4, 4}}));
    // Ignoring a word and forgetting it again must redraw the marks without an edit to the text.
    highlighter.IgnoreWord(QStringLiteral("catz"));
    EXPECT_TRUE(Marks(document.lastBlock()).isEmpty());
    highlighter.ClearIgnoredWords();
    EXPECT_EQ(Marks(document.lastBlock()).size(), 1);
}

TEST(SpellHighlighter, ALongEntryIsCheckedFromTheEventLoop)
{
    QTextDocument document;
    document.documentLayout();
    SpellChecker checker(TestDictionary());
    SpellHighlighter highlighter(&document, checker);
    QCoreApplication::processEvents();
    QStringList paragraphs;
    for (int i = 0; i < 600; ++i)
        paragraphs << QStringLiteral("the cat sat on the matt");
    document.setPlainText(paragraphs.join(QLatin1Char('\n')));
    // Nothing has run the event loop since the text was set, so the check of 600 paragraphs is
    // still pending and the last one has no mark.
    EXPECT_TRUE(highlighter.IsCheckPending());
    EXPECT_TRUE(Marks(document.lastBlock()).isEmpty());
    // Does the remaining work at once, without the event loop; "matt" starts at 19 in each
    // paragraph, so the first and last blocks show the same mark.
    highlighter.FinishPendingCheck();
    EXPECT_FALSE(highlighter.IsCheckPending());
    EXPECT_EQ(Marks(document.firstBlock()), (QList<QPair<int, int>>{{19, 4}}));
    EXPECT_EQ(Marks(document.lastBlock()), (QList<QPair<int, int>>{{19, 4}}));
}

} // namespace
