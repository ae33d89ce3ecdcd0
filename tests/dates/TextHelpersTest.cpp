/*
 * Pins down the exact results of the helpers for fixed-width numbers, trimming, upper-casing, file
 * names and separated fields. All but the last two tests walk a table of inputs and expected
 * results, and stream the input into the failure message so that the failing row can be found.
 * Helpers that edit their argument are checked twice, by what they return and by what the argument
 * holds afterwards. The last test works on real files in a temporary folder; the others touch no
 * disk, so the paths in their tables need not exist.
 */
#include "dates/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Decodes a table entry as UTF-8, so the rows can hold accented and Greek letters as plain
// literals. The literals must therefore reach the program as UTF-8 bytes.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(FormatFixedNumber, WidthsSignsAndAsterisks)
{
    struct Case
    {
        long long value;
        // The size is the number of characters and the sign picks the padding: 7 gives "   7" at
        // width 4 and "0007" at width -4.
        int width;
        const char* text;
    };
    // A value that does not fit fills the field with asterisks, and its minus sign takes up a
    // place: -123 fits width 4, -1234 needs five characters and gives "****". Zero padding has no
    // form for negative values, so -7 at width -4 is asterisks too, although it would fit. The
    // smallest long long needs 20 characters with its sign; it has no positive counterpart in that
    // type, so simply negating it would overflow.
    const Case cases[] = {
        {7, 4, "   7"},
        {7, -4, "0007"},
        {-7, 3, " -7"},
        {12345, 4, "****"},
        {-7, -2, "**"},
        {0, 4, "   0"},
        {0, -4, "0000"},
        {0, 1, "0"},
        {1234, 4, "1234"},
        {-123, 4, "-123"},
        {-1234, 4, "****"},
        {-1, 1, "*"},
        {-7, -4, "****"},
        {42, 2, "42"},
        {42, 1, "*"},
        {-42, 6, "   -42"},
        {9, -1, "9"},
        {100, 3, "100"},
        {1000, 3, "***"},
        {std::numeric_limits<long long>::min(), 20, "-9223372036854775808"},
        {std::numeric_limits<long long>::min(), 19, "*******************"},
    };
    for (const Case& c : cases) {
        const QString out = FormatFixedNumber(c.value, c.width);
        EXPECT_EQ(out, QString::fromLatin1(c.text)) << c.value << " width " << c.width;
        // The field keeps its width even when the value does not fit, so columns built from it
        // stay aligned: -7 at width -2 gives two asterisks.
        EXPECT_EQ(out.size(), std::abs(c.width));
    }
}

TEST(TrimText, RemovesBlankLikeCharactersOnly)
{
    struct Case
    {
        const char* text;
        const char* trimmed;
        const char* rightTrimmed;
    };
    // Codes 1 to 32 are trimmed, while 127 and 160 stay. The bytes c2 a0 are code 160 in UTF-8. A
    // hex escape runs on over all following hex digits, so the character after one matters here:
    // in \x20x the x ends the escape.
    const Case cases[] = {
        {"\t\r\n word \r\n", "word", "\t\r\n word"},
        {"  two words  ", "two words", "  two words"},
        {"\xc2\xa0kept\xc2\xa0", "\xc2\xa0kept\xc2\xa0", "\xc2\xa0kept\xc2\xa0"}, // code 160 is not blank-like
        {"\x01\x1f\x20x\x7f", "x\x7f", "\x01\x1f\x20x\x7f"},
        {"", "", ""},
        {" \t ", "", ""},
        {"\xc3\xa9 ", "\xc3\xa9", "\xc3\xa9"},
    };
    for (const Case& c : cases) {
        // Each helper changes the string it is given, so both start from a fresh copy of the
        // input.
        QString both = U(c.text);
        QString right = U(c.text);
        EXPECT_EQ(TrimText(both), U(c.trimmed)) << c.text;
        EXPECT_EQ(TrimRightText(right), U(c.rightTrimmed)) << c.text;
        EXPECT_EQ(both, U(c.trimmed));
    }
    // The limits of the range: 0 lies just below it, 1 and 32 are its ends.
    EXPECT_FALSE(IsBlankLike(QChar(0)));
    EXPECT_TRUE(IsBlankLike(QChar(1)));
    EXPECT_TRUE(IsBlankLike(QChar(32)));
    EXPECT_FALSE(IsBlankLike(QChar(160)));
}

TEST(UpperCaseText, UpperCasesLettersOfTheCodePageInPlace)
{
    struct Case
    {
        const char* text;
        const char* upper;
    };
    // The result must keep its length, which rules out general Unicode upper-casing, where ß
    // becomes SS. Shifting codes by 32 would not do either: ÷ is 247 and × is 215, so ÷ would turn
    // into ×, and ÿ (255) would turn into ß (223).
    const Case cases[] = {
        {"family notes 1998", "FAMILY NOTES 1998"},
        {"àéîõüçñåæøþ", "ÀÉÎÕÜÇÑÅÆØÞ"},
        {"šœžÿ", "ŠŒŽŸ"},
        {"straße µ", "STRAßE µ"}, // no one-letter capital in the code page: unchanged
        {"÷×", "÷×"},
        {"ΑΒγ", "ΑΒΓ"},
        {"", ""},
    };
    for (const Case& c : cases) {
        QString text = U(c.text);
        // Taken before the call, which changes text itself.
        const qsizetype size = text.size();
        EXPECT_EQ(UpperCaseText(text), U(c.upper)) << c.text;
        EXPECT_EQ(text.size(), size);
    }
}

TEST(FindExtensionDot, StopsAtTheFolderSeparator)
{
    struct Case
    {
        const char* name;
        qsizetype dot;
    };
    // The result is the index of the last dot after the last '/', or -1. In "/data.dir/Family.qlb"
    // the folder part takes indexes 0 to 9 and the name 10 to 15, so the dot is at 16; without the
    // extension, the dot in data.dir must not be found. A dot at the very start or end of the name
    // counts.
    const Case cases[] = {
        {"Family.qlb", 6},          {"Family", -1},   {"/data.dir/Family", -1}, {"/data.dir/Family.qlb", 16},
        {"archive.tar.gz", 11},     {"trailing.", 8}, {".hidden", 0},           {"", -1},
        {"/home/me/journals/", -1}, {"a.b/c", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindExtensionDot(U(c.name)), c.dot) << c.name;
}

TEST(Extensions, ChangeRemoveAndGet)
{
    struct Case
    {
        const char* name;
        const char* changedToQlb;
        const char* removed;
        const char* extension;
    };
    // GetExtension gives at most three characters, "tex" for "Notes.text", but changing or
    // removing takes away the whole extension. An empty name stays empty instead of becoming
    // ".qlb", while a path that ends in '/' does get the bare extension added.
    const Case cases[] = {
        {"Family", "Family.qlb", "Family", ""},
        {"Family.old", "Family.qlb", "Family", "old"},
        {"/data.dir/Family", "/data.dir/Family.qlb", "/data.dir/Family", ""},
        {"/data.dir/Family.QLB", "/data.dir/Family.qlb", "/data.dir/Family", "QLB"},
        {"Notes.text", "Notes.qlb", "Notes", "tex"},
        {"Notes.tx", "Notes.qlb", "Notes", "tx"},
        {"archive.tar.gz", "archive.tar.qlb", "archive.tar", "gz"},
        {"trailing.", "trailing.qlb", "trailing", ""},
        {"", "", "", ""},
        {"/home/me/journals/", "/home/me/journals/.qlb", "/home/me/journals/", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChangeExtension(U(c.name), u"qlb"), U(c.changedToQlb)) << c.name;
        EXPECT_EQ(RemoveExtension(U(c.name)), U(c.removed)) << c.name;
        EXPECT_EQ(GetExtension(U(c.name)), U(c.extension)) << c.name;
    }
    // The dot in export.x belongs to the folder, so the new extension is appended, and its
    // capitals are kept as given.
    EXPECT_EQ(ChangeExtension(u"/tmp/export.x/19980304", u"RTF"), QStringLiteral("/tmp/export.x/19980304.RTF"));
}

TEST(Paths, FileNameAndDirectoryParts)
{
    struct Case
    {
        const char* path;
        const char* fileName;
        const char* directory;
    };
    // The two parts joined give back the path in every row, because the directory keeps its final
    // '/'. A name without '/' has an empty directory, not "/".
    const Case cases[] = {
        {"/home/me/Journals/Family.qlb", "Family.qlb", "/home/me/Journals/"},
        {"Family.qlb", "Family.qlb", ""},
        {"/Family.qlb", "Family.qlb", "/"},
        {"/home/me/Journals/", "", "/home/me/Journals/"},
        {"/data.dir/Family", "Family", "/data.dir/"},
        {"C:\\Journals\\Family.qlb", "C:\\Journals\\Family.qlb", ""}, // only '/' separates
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileNamePart(U(c.path)), U(c.fileName)) << c.path;
        EXPECT_EQ(DirectoryPart(U(c.path)), U(c.directory)) << c.path;
    }
}

TEST(Paths, AddTrailingSeparator)
{
    struct Case
    {
        const char* path;
        const char* result;
    };
    // An empty path stays empty, since adding a '/' would make it the root folder. A path that
    // already ends in '/' gets no second one, so repeated calls do no harm.
    const Case cases[] = {{"/tmp/export", "/tmp/export/"}, {"/tmp/export/", "/tmp/export/"}, {"", ""}, {"/", "/"}};
    for (const Case& c : cases) {
        QString path = U(c.path);
        EXPECT_EQ(AddTrailingSeparator(path), U(c.result)) << c.path;
        EXPECT_EQ(path, U(c.result));
    }
}

TEST(NthField, BlankAndFormFeedSeparators)
{
    struct Case
    {
        const char* text;
        int n;
        qsizetype maxLength;
        char separator;
        const char* field;
    };
    // Fields count from 1, and 0 is taken as 1. Every separator ends a field, so the two blanks in
    // "one  two" enclose an empty field 2 and "two" is field 3. The length limit cuts the found
    // field, "two" to "tw" at 2, and a number past the last field gives an empty string.
    const Case cases[] = {
        {"one two three", 1, 80, ' ', "one"},
        {"one two three", 3, 80, ' ', "three"},
        {"one two three", 4, 80, ' ', ""},
        {"one  two", 2, 80, ' ', ""},
        {"one  two", 3, 80, ' ', "two"},
        {"one two three", 2, 2, ' ', "tw"},
        {"one two", 0, 80, ' ', "one"},
        {"", 1, 80, ' ', ""},
        {"Topic\fSubtopic", 1, 50, '\f', "Topic"},
        {"Topic\fSubtopic", 2, 50, '\f', "Subtopic"},
        {"Topic\fSubtopic", 3, 50, '\f', ""},
        {"Topic with blanks\fx", 1, 50, '\f', "Topic with blanks"},
        {"\fSubtopic", 1, 50, '\f', ""},
        {"Topic\f", 2, 50, '\f', ""},
        {"Topic", 1, 0, '\f', ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NthField(U(c.text), c.n, c.maxLength, QChar(c.separator)), U(c.field)) << c.text << " #" << c.n;
    EXPECT_EQ(kFormFeed, QChar(12));
}

TEST(CommaField, QuotesRunsOfCommasAndTrimming)
{
    struct Case
    {
        const char* line;
        int n;
        const char* field;
    };
    // Unlike NthField, a run of commas separates only once and leading commas are skipped, so
    // ",,a,b" starts with "a". A blank between commas does make a field, which trims to nothing.
    // Commas after an opening quote do not split, even if the quote is never closed. The quotes
    // are dropped only when a pair encloses the whole trimmed field: x"y,z"w keeps them.
    const Case cases[] = {
        {"a,,\"b, c\" ,d", 1, "a"},
        {"a,,\"b, c\" ,d", 2, "b, c"},
        {"a,,\"b, c\" ,d", 3, "d"},
        {"a,,\"b, c\" ,d", 4, ""},
        {" Topic:Sub , :Other ", 1, "Topic:Sub"},
        {" Topic:Sub , :Other ", 2, ":Other"},
        {",,a,b", 1, "a"},
        {"a,b,,,", 3, ""},
        {"\"quoted, with comma\"", 1, "quoted, with comma"},
        {"\"", 1, "\""},
        {"\"\"", 1, ""},
        {"\"open, never closed", 1, "\"open, never closed"},
        {"x\"y,z\"w,v", 1, "x\"y,z\"w"},
        {"x\"y,z\"w,v", 2, "v"},
        {"a, ,b", 2, ""},
        {"a, ,b", 3, "b"},
        {"", 1, ""},
        {"", 2, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommaField(c.n, U(c.line)), U(c.field)) << c.line << " #" << c.n;
}

TEST(TextEditing, FindDeleteInsertCopy)
{
    EXPECT_EQ(FindText(u"two", u"one two two"), 4);
    EXPECT_EQ(FindText(u"six", u"one two"), -1);
    // An empty search text is found at the start, not reported as missing.
    EXPECT_EQ(FindText(u"", u"one"), 0);

    QString text = QStringLiteral("one two three");
    // Positions count from 0: four characters from index 3 are " two", blank included. The edits
    // that follow build on this result.
    EXPECT_EQ(DeleteChars(text, 3, 4), QStringLiteral("one three"));
    EXPECT_EQ(InsertText(text, u" 2", 3), QStringLiteral("one 2 three"));
    // A position equal to the length is valid and appends.
    EXPECT_EQ(InsertText(text, u"!", text.size()), QStringLiteral("one 2 three!"));
    EXPECT_EQ(text, QStringLiteral("one 2 three!"));

    EXPECT_EQ(CopySubstring(u"abcdef", 2, 3), QStringLiteral("cde"));
    // A count that runs past the end is cut to what is there; a start at or past the end gives an
    // empty string.
    EXPECT_EQ(CopySubstring(u"abcdef", 4, 10), QStringLiteral("ef"));
    EXPECT_EQ(CopySubstring(u"abcdef", 6, 1), QString());
    EXPECT_EQ(CopySubstring(u"abcdef", 9, 1), QString());
    EXPECT_EQ(CopySubstring(u"abcdef", 0, 0), QString());
}

TEST(FileExists, FilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Family.QLB"));
    // Checked before the file is made, so that the later success is due to the file. Opening it
    // for writing creates it, and an empty file is enough.
    EXPECT_FALSE(FileExists(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(QString()));
    EXPECT_FALSE(FileExists(dir.filePath(QStringLiteral("family.qlb")))); // names are case-sensitive here
}
