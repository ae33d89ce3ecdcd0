/*
 * Checks the parts of locating that work on plain strings, without opening a journal. A word list
 * is split, a text is matched against the criteria, and the context of a hit is cut and encoded
 * for storage. The date texts of a range are checked and turned into dates, with scripted prompts
 * collecting the messages. For case folding the expected answers come from Qt's own
 * case-insensitive search instead of a hand-written list.
 */
#include "locate/LocateCriteria.h"
#include "locate/SearchResultTable.h"
#include "store/HeaderText.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

// A second space in a row makes an empty piece, and the list ends there: "rain  cold" gives
// "rain", "" and stops, so "cold" is lost. Commas and tabs stay inside a word. The list also ends
// after 14 words, so the 16 letters "a" to "p" give "a" to "n".
TEST(SplitSearchWordsTest, OnlySingleSpacesSeparateAndTheFirstEmptyPieceEnds)
{
    struct Case
    {
        QString text;
        QStringList words;
    };
    const Case cases[] = {
        {"rain cold", {"rain", "cold"}},
        {"rain  cold", {"rain"}},
        {" snow", {}},
        {"", {}},
        {"snow ", {"snow"}},
        {"tea,\tcoffee milk", {"tea,\tcoffee", "milk"}},
        {"a b c d e f g h i j k l m n o p", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSearchWords(c.text), c.words) << c.text.toStdString();

    // The first word is cut to 99 characters, but its other 21 are skipped and do not become a
    // word of their own: "y" is still the second.
    const QStringList longWord = SplitSearchWords(QString(120, QLatin1Char('x')) + QStringLiteral(" y"));
    ASSERT_EQ(longWord.size(), 2);
    EXPECT_EQ(longWord[0], QString(99, QLatin1Char('x')));
    // A character outside the basic plane counts once and is never split.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // The clef takes two UTF-16 units. The limit counts characters, so 98 letters and one clef
    // fit: 99 characters in 100 units.
    EXPECT_EQ(SplitSearchWords(QString(98, QLatin1Char('x')) + clef + clef).at(0),
              QString(98, QLatin1Char('x')) + clef);
}

// The other fields keep their defaults, which do not restrict, so a result depends on this list
// and the case flag alone.
LocateCriteria All(const QString& words, bool matchCase = false)
{
    LocateCriteria c;
    c.allWords = words;
    c.matchCase = matchCase;
    return c;
}

TEST(EntryMatchesTest, TheFourTestsOverThePlainText)
{
    const QString raining = QStringLiteral("Raining, colder today");
    EXPECT_TRUE(EntryMatches(raining, All("rain cold")));
    // With case kept, "rain" is not in "Raining", and one missing word is enough to fail.
    EXPECT_FALSE(EntryMatches(raining, All("rain cold", true)));
    EXPECT_TRUE(EntryMatches(raining, All("Rain cold", true)));
    // Two spaces: only "rain" is sought.
    EXPECT_TRUE(EntryMatches(QStringLiteral("rain only"), All("rain  snow")));

    LocateCriteria any;
    // The leading space makes the first piece empty, so the list has no words although its text is
    // not empty.
    any.anyWords = QStringLiteral(" snow");
    EXPECT_TRUE(EntryMatches(QStringLiteral("sunny"), any)); // an empty list does not restrict
    any.anyWords = QStringLiteral("snow sun");
    EXPECT_TRUE(EntryMatches(QStringLiteral("sunny"), any));
    EXPECT_FALSE(EntryMatches(QStringLiteral("rain"), any));

    LocateCriteria none;
    none.noneWords = QStringLiteral("work");
    EXPECT_FALSE(EntryMatches(QStringLiteral("Did my homework"), none));
    EXPECT_TRUE(EntryMatches(QStringLiteral("Played all day"), none));

    LocateCriteria phrase;
    phrase.phrase = QStringLiteral("went to the");
    EXPECT_TRUE(EntryMatches(QStringLiteral("We went to the sea"), phrase));
    // A phrase is compared character by character: neither a line break nor a second space stands
    // for the single space sought.
    EXPECT_FALSE(EntryMatches(QStringLiteral("We went\r\nto the sea"), phrase));
    EXPECT_FALSE(EntryMatches(QStringLiteral("We went  to the sea"), phrase));

    // Every field empty matches everything, the empty text too.
    EXPECT_TRUE(EntryMatches(QString(), LocateCriteria{}));

    // The first and the last character can be part of a match; a word inside a longer one counts.
    EXPECT_TRUE(EntryMatches(QStringLiteral("heart"), All("art")));
    EXPECT_TRUE(EntryMatches(QStringLiteral("heart"), All("he")));
    EXPECT_FALSE(EntryMatches(QStringLiteral("heart"), All("hearth")));

    // All four at once: a none-word rejects even when everything else matches.
    LocateCriteria four;
    four.allWords = QStringLiteral("cat");
    four.anyWords = QStringLiteral("dog bird");
    four.noneWords = QStringLiteral("fish");
    four.phrase = QStringLiteral("the cat");
    EXPECT_TRUE(EntryMatches(QStringLiteral("the cat saw a bird"), four));
    EXPECT_FALSE(EntryMatches(QStringLiteral("the cat saw a bird and a fish"), four));
    // The phrase alone decides here: "cat" and "bird" are present and "fish" is not, but "the cat"
    // is missing.
    EXPECT_FALSE(EntryMatches(QStringLiteral("a cat saw a bird"), four));
}

TEST(EntryMatchesTest, CaseFoldingIsTheSimpleFoldingOfACaseInsensitiveSearch)
{
    const char* const pairs[][2] = {
        {"ΣΟΦΊΑ", "σοφία"},
        {"ὈΔΥΣΣΕΎΣ", "ὀδυσσεύς"},
        {"Ǆ", "ǆ"},
        {"ÉTÉ", "été"},
        {"ﬁ", "FI"},
        {"ǅ", "ǆ"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"}, // Deseret, outside the basic plane
        {"ß", "SS"},
        {"İ", "i"},
        {"K", "k"}, // where simple folding differs from full folding or upper casing
        // Longer texts: the word found or missed in the middle, at the very end, across non-ASCII letters that
        // fold to ASCII ones, beside surrogate pairs, and a word longer than what is left.
        {"The weather was fine and the RAIN came late", "rain came late"},
        {"The weather was fine and the rain came LATE", "late!"},
        {"a long day of walking by the sea: ſeaſide and KELVIN", "seaside and kelvin"},
        {"\xF0\x90\x90\x80\xF0\x90\x90\x80 then Été and more words after it", "\xF0\x90\x90\xA8 then été"},
        {"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrRRRRRRRAIN", "rain"},
        {"rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrRRRRRRRAI", "rain"},
        {"ΣΟΦΊΑ and σοφία and more text to pass eight units at a time", "ΣΟΦΊΑ AND ΣΟΦΊΑ"},
    };
    for (const auto& pair : pairs) {
        const QString text = QString::fromUtf8(pair[0]);
        const QString word = QString::fromUtf8(pair[1]);
        // Qt's search is the reference, so these rows need no expected value, and a pair may
        // rightly be one that does not match.
        const bool expected = text.contains(word, Qt::CaseInsensitive);
        LocateCriteria phrase;
        phrase.phrase = word;
        EXPECT_EQ(EntryMatches(text, phrase), expected) << pair[0] << " / " << pair[1];
        // With a space in it the text would be split into separate words that may stand anywhere,
        // which is a different question from the one Qt answered.
        if (!word.contains(QLatin1Char(' '))) {
            EXPECT_EQ(EntryMatches(text, All(word)), expected) << pair[0] << " / " << pair[1];
        }
    }
}

TEST(EntryMatchesTest, EachTextIsUsedUpTo299Characters)
{
    LocateCriteria c;
    // The phrase is 300 characters long. Its final "b" is cut off, so a text of 299 times "a"
    // matches.
    c.phrase = QString(299, QLatin1Char('a')) + QLatin1Char('b');
    EXPECT_TRUE(EntryMatches(QString(299, QLatin1Char('a')), c));
    c.phrase.clear();
    c.allWords = QString(298, QLatin1Char('x')) + QStringLiteral(" missing");
    // Two limits act in turn: 298 letters and the space fill the 299 characters, so "missing" is
    // dropped, and then the one remaining word is cut to 99 letters, as many as the text has.
    EXPECT_TRUE(EntryMatches(QString(99, QLatin1Char('x')), c)); // "missing" lies past the 299th character
}

TEST(ContextSnippetTest, FirstNinetyNineBlankedThenEighty)
{
    // Each control character becomes one space, so the CR LF pair leaves two and the length does
    // not change.
    EXPECT_EQ(ContextSnippet(QStringLiteral("Dear diary\r\nToday")), QStringLiteral("Dear diary  Today"));
    QString longText;
    for (int i = 0; i < 200; ++i)
        longText += QChar(u'a' + i % 26);
    EXPECT_EQ(ContextSnippet(longText), longText.left(80));
    EXPECT_EQ(ContextSnippet(QStringLiteral("a\tb\x01")), QStringLiteral("a b "));
}

TEST(ContextSnippetTest, StoredAsWindows1252OrWholeCharactersOfUtf8)
{
    const QString latin = QString::fromUtf8("Café – “quoted” €5");
    // The literal is split before the 5 because a hex escape takes as many hex digits as follow:
    // "\x805" would be read as one number.
    EXPECT_EQ(EncodeContext(latin), QByteArray("Caf\xe9 \x96 \x93quoted\x94 \x80"
                                               "5"));
    // Decoding gets the bytes alone, with no note of their encoding, so it has to tell
    // Windows-1252 and UTF-8 apart by itself.
    EXPECT_EQ(DecodeHeaderText(EncodeContext(latin)), latin);

    // 79 ASCII bytes and a two-byte character: the character does not fit and is left out whole.
    const QString mixed = QString(79, QLatin1Char('x')) + QString::fromUtf8("Ж");
    EXPECT_EQ(EncodeContext(mixed), QByteArray(79, 'x'));
    const QString cyrillic = QString::fromUtf8("Привет мир");
    EXPECT_EQ(DecodeHeaderText(EncodeContext(cyrillic)), cyrillic);
    const QString cyrillicLong = QString(50, QChar(u'Ж'));
    // Fifty letters of two bytes each make 100 bytes; the 80 that fit hold exactly 40 of them.
    EXPECT_EQ(EncodeContext(cyrillicLong).size(), 80);
    EXPECT_EQ(DecodeHeaderText(EncodeContext(cyrillicLong)), QString(40, QChar(u'Ж')));
}

TEST(CheckLocateCriteriaTest, RangeDatesFromTextEmptyMeaningTheEnds)
{
    ScriptedPrompts prompts;
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    LocateCriteria criteria;
    // With range at 1 the two dates count. A successful check writes them into the criteria, here
    // the earliest and latest day because both texts are empty.
    criteria.range = 1;
    EXPECT_EQ(CheckLocateCriteria(criteria, prompts, c), LocateCriteriaCheck::Ok);
    EXPECT_EQ(criteria.startDate, JournalDate(100, 1, 1));
    EXPECT_EQ(criteria.endDate, JournalDate(9999, 12, 31));

    // Both spellings are read. The start lies after the end, yet that is no error at this stage:
    // such a range simply finds nothing when searched.
    criteria.startText = QStringLiteral("1998-03-05");
    criteria.endText = QStringLiteral("March 1, 1998");
    EXPECT_EQ(CheckLocateCriteria(criteria, prompts, c), LocateCriteriaCheck::Ok);
    EXPECT_EQ(criteria.startDate, JournalDate(1998, 3, 5));
    EXPECT_EQ(criteria.endDate, JournalDate(1998, 3, 1));
    EXPECT_TRUE(prompts.Messages().empty());

    criteria.startText = QStringLiteral("the fifth");
    EXPECT_EQ(CheckLocateCriteria(criteria, prompts, c), LocateCriteriaCheck::BadStart);
    // The bad start has to go first, or the check would not get as far as reporting the end. The
    // prompts are not cleared between the two calls, so both messages are there to compare.
    criteria.startText.clear();
    criteria.endText = QStringLiteral("31/31/1998");
    EXPECT_EQ(CheckLocateCriteria(criteria, prompts, c), LocateCriteriaCheck::BadEnd);
    EXPECT_EQ(prompts.MessageTexts(), (QStringList{"Invalid start date", "Invalid end date"}));

    // The whole journal ignores the date texts.
    criteria.range = 0;
    // endText still holds "31/31/1998" from above, so neither text could be read as a date.
    criteria.startText = QStringLiteral("nonsense");
    EXPECT_EQ(CheckLocateCriteria(criteria, prompts, c), LocateCriteriaCheck::Ok);
}

} // namespace
