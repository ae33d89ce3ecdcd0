/*
 * Checks the small conversions behind printing without opening a journal or painting a page:
 * header codes into text, typed inches into stored twips, the page setup into and out of a
 * JournalHeader, the Print dialog's input, and a chosen font into a PrintFontSpec. Most tests walk
 * a table of cases and stream the input into the failure message, which names the failing row
 * while the later rows still run. Header values start from JournalHeader::NewJournal(), so a
 * change to those defaults shows up here. The options check needs ScriptedPrompts as well, since
 * it reports bad input through a message.
 */
#include "print/PageSetup.h"
#include "print/HeaderFooterText.h"
#include "print/PrintOptions.h"
#include "store/JournalHeader.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

// One template and the three parts it has to give. The first two bars separate the parts and a
// later bar is plain text, so "a|b|c|d" expects "c|d" on the right.
struct HeaderCase
{
    const char* text;
    const char* left;
    const char* centre;
    const char* right;
};

TEST(ExpandHeaderText, CodesAndParts)
{
    // The date is handed in as finished text, which keeps the ^D rows independent of the day the
    // test runs.
    const QString today = QStringLiteral("Wednesday March 4, 1998");
    // The rows fix these rules: a code works in either letter case, "^^" gives one caret, an
    // unknown code disappears with its letter (the blanks on both sides of "^x" stay), and a lone
    // caret at the end is dropped.
    const HeaderCase cases[] = {
        {"Page ^P of my journal|^D|^N on page 3", "Page 3 of my journal", "Wednesday March 4, 1998",
         "Family Notes on page 3"},
        {"^^P", "^P", "", ""},
        {"50% ^x done", "50%  done", "", ""},
        {"a|b|c|d", "a", "b", "c|d"},
        {"trailing ^", "trailing ", "", ""},
        {"^", "", "", ""},
        {"|Page ^p", "", "Page 3", ""},
        {"Journal of ^n", "Journal of Family Notes", "", ""},
        {"^d|", "Wednesday March 4, 1998", "", ""},
        {"^^^^", "^^", "", ""},
    };
    for (const HeaderCase& c : cases) {
        const HeaderParts parts = ExpandHeaderText(QString::fromUtf8(c.text), QStringLiteral("Family Notes"), 3, today);
        EXPECT_EQ(parts, (HeaderParts{c.left, c.centre, c.right})) << c.text;
    }
}

TEST(ExpandHeaderText, InsertedTextIsNeverReadAsCodes)
{
    // A caret in the journal's name stays a caret; the search goes on after the name.
    const HeaderParts parts = ExpandHeaderText(QStringLiteral("^N^P"), QStringLiteral("A^P|b"), 7, QString());
    // The codes are replaced before the text is split. "^N^P" becomes "A^P|b7", and then the bar
    // that came with the name does separate: "A^P" on the left, "b7" in the centre.
    EXPECT_EQ(parts, (HeaderParts{"A^P", "b7", ""}));
}

TEST(ExpandHeaderText, LongExpansionsAreCut)
{
    // At 120 characters one name fits a part, two (240) are too long for a part, and three (360)
    // are too long for the work area as well.
    const QString name(120, QLatin1Char('n'));
    // Three names make 360 characters: the work area keeps 299, the left part 199.
    const HeaderParts left = ExpandHeaderText(QStringLiteral("^N^N^N"), name, 1, QString());
    EXPECT_EQ(left.left, QString(kHeaderPartChars, QLatin1Char('n')));
    const HeaderParts centre = ExpandHeaderText(QStringLiteral("|^N^N"), name, 1, QString());
    // The bar and two names make 241 characters, which fit the work area of 299, so here it is the
    // centre part's own limit that cuts.
    EXPECT_EQ(centre.centre.size(), kHeaderPartChars);
    const HeaderParts right = ExpandHeaderText(QStringLiteral("||^N^N^N"), name, 1, QString());
    // The right part has a limit of its own. The two bars use up work area too, so at most 297
    // characters of the names can get this far.
    EXPECT_EQ(right.right, QString(kHeaderRightChars, QLatin1Char('n')));
}

TEST(Margins, InchesAndTwips)
{
    struct Case
    {
        const char* typed;
        std::int32_t twips;
        const char* shown;
    };
    // Twips are 1440 to the inch and the fraction is dropped. The float nearest 0.7 lies just
    // below it, so the product is 1007.99998 and 1007 is stored, which reads back as 1007 / 1440 =
    // 0.699306.
    const Case cases[] = {
        {"1.25", 1800, "1.25"}, {"0.7", 1007, "0.699306"}, {"0", 0, "0"}, {"-0.5", -720, "-0.5"}, {" 2 ", 2880, "2"},
    };
    for (const Case& c : cases) {
        const std::optional<float> inches = ParseInches(QString::fromUtf8(c.typed), QLocale::c());
        // ASSERT and not EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(inches) << c.typed;
        const std::int32_t twips = TwipsFromInches(*inches);
        EXPECT_EQ(twips, c.twips) << c.typed;
        EXPECT_EQ(FormatInches(InchesFromTwips(twips)), QString::fromUtf8(c.shown)) << c.typed;
    }
    // A product in single precision would round 0.7 up to 1008.
    EXPECT_EQ(static_cast<std::int32_t>(0.7f * 1440.0f), 1008);
    // The product is far outside 32 bits, where a plain cast from floating point is undefined in
    // C++. The conversion has to stop at the largest value instead.
    EXPECT_EQ(TwipsFromInches(1e12f), std::numeric_limits<std::int32_t>::max());
}

TEST(Margins, TypedNumbers)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(ParseInches(QStringLiteral("0,5"), german), 0.5f);
    // In German the point groups thousands, yet a typed "0.5" still has to mean one half.
    EXPECT_EQ(ParseInches(QStringLiteral("0.5"), german), 0.5f);
    // Qt's number parsing can accept "inf" and "nan", but neither can become a margin, so they are
    // refused along with empty text and a number with a unit.
    for (const char* bad : {"", "abc", "1.2.3", "inf", "nan", "1in"})
        EXPECT_FALSE(ParseInches(QString::fromUtf8(bad), german)) << bad;
}

TEST(PageSetupValues, NewJournalAndRoundTrip)
{
    JournalHeader header = JournalHeader::NewJournal();
    const PageSetupValues v = PageSetupFromHeader(header);
    EXPECT_EQ(FormatInches(v.leftInches), "0.75");
    EXPECT_EQ(FormatInches(v.rightInches), "0.5");
    EXPECT_EQ(FormatInches(v.topInches), "0.5");
    EXPECT_EQ(FormatInches(v.bottomInches), "0.5");
    EXPECT_TRUE(v.printHeader && v.printFooter && v.printEntryDate);
    EXPECT_EQ(v.headerText, "Journal of ^N");
    EXPECT_EQ(v.footerText, "|Page ^P");
    EXPECT_EQ(v.dateFont.size, 12);

    const JournalHeader before = header;
    ASSERT_TRUE(ApplyPageSetup(v, header));
    // The default margins are exact in both units (0.75 inch is 1080 twips, 0.5 inch is 720), so a
    // round trip without edits must give back an equal header.
    EXPECT_EQ(header, before);

    PageSetupValues changed = v;
    changed.leftInches = 0.7f;
    changed.printHeader = false;
    changed.datePosition = 1;
    // The other changes are valid, so the comparison below also catches an ApplyPageSetup that
    // stores the margins before it finds the text too long.
    changed.headerText = QString(101, QLatin1Char('x'));
    EXPECT_FALSE(ApplyPageSetup(changed, header)); // too long for its field: nothing changes
    EXPECT_EQ(header, before);
    changed.headerText = QStringLiteral("Notes");
    ASSERT_TRUE(ApplyPageSetup(changed, header));
    EXPECT_EQ(header.leftMargin, 1007);
    EXPECT_EQ(header.printHeader, 0);
    EXPECT_EQ(header.entryDatePosition, 1);
    EXPECT_EQ(header.HeaderText(), "Notes");
}

TEST(PrintOptionsCheck, StartingPageAndRange)
{
    struct Case
    {
        const char* page;
        int what;
        const char* start;
        const char* end;
        PrintOptionsField field;
        const char* message;
    };
    // Both limits, 1 and 1000000, are accepted. The last row has nonsense in both dates and still
    // passes, because the dates matter just for a date range.
    const Case cases[] = {
        {"1", PrintOptions::EntireJournal, "", "", PrintOptionsField::None, nullptr},
        {"1000000", PrintOptions::CurrentEntry, "", "", PrintOptionsField::None, nullptr},
        {"x", PrintOptions::EntireJournal, "", "", PrintOptionsField::StartingPage, "Please enter an integer."},
        {"2.5", PrintOptions::EntireJournal, "", "", PrintOptionsField::StartingPage, "Please enter an integer."},
        {"0", PrintOptions::EntireJournal, "", "", PrintOptionsField::StartingPage,
         "Please enter an integer between 1 and 1000000."},
        {"1000001", PrintOptions::EntireJournal, "", "", PrintOptionsField::StartingPage,
         "Please enter an integer between 1 and 1000000."},
        {"1", PrintOptions::DateRange, "nonsense", "", PrintOptionsField::StartDate, "Invalid start date"},
        {"1", PrintOptions::DateRange, "1998-03-04", "nonsense", PrintOptionsField::EndDate, "Invalid end date"},
        {"1", PrintOptions::EntireJournal, "nonsense", "nonsense", PrintOptionsField::None, nullptr},
    };
    for (const Case& c : cases) {
        ScriptedPrompts prompts;
        PrintOptions options;
        options.what = c.what;
        options.startText = QString::fromUtf8(c.start);
        options.endText = QString::fromUtf8(c.end);
        EXPECT_EQ(CheckPrintOptions(options, QString::fromUtf8(c.page), prompts), c.field) << c.page << c.start;
        EXPECT_EQ(prompts.MessageTexts(), c.message ? QStringList{c.message} : QStringList()) << c.page << c.start;
    }
    // The date texts are left unset here. An open range is filled in with 1 January 100 and 31
    // December 9999, so printing can treat it like a typed one.
    ScriptedPrompts prompts;
    PrintOptions range;
    range.what = PrintOptions::DateRange;
    ASSERT_EQ(CheckPrintOptions(range, QStringLiteral("5"), prompts), PrintOptionsField::None);
    EXPECT_EQ(range.startingPage, 5);
    EXPECT_EQ(range.startDate, JournalDate(100, 1, 1));
    EXPECT_EQ(range.endDate, JournalDate(9999, 12, 31));
}

} // namespace

namespace {

TEST(PrintFonts, ChosenFontIntoTheSpec)
{
    // Points are cut to whole numbers, not rounded (10.9 gives 10), and bold starts between weight
    // 600 and weight 700.
    const struct
    {
        const char* face;
        double points;
        int weight;
        bool italic;
        bool underline;
        std::int32_t size;
        std::int32_t bold;
    } cases[] = {
        {"Arial", 12, 400, false, false, 12, 0},
        {"Arial", 10.9, 600, true, false, 10, 0},
        {"Arial", 14, 700, false, true, 14, 1},
        {"Times New Roman", 8.5, 900, true, true, 8, 1},
    };
    for (const auto& c : cases) {
        PrintFontSpec spec = JournalHeader::NewJournal().headerFont;
        // A marker value: storing a font must leave this field as it was.
        spec.reserved = 77;
        QFont font(QString::fromUtf8(c.face));
        font.setPointSizeF(c.points);
        font.setWeight(static_cast<QFont::Weight>(c.weight));
        font.setItalic(c.italic);
        font.setUnderline(c.underline);
        ASSERT_TRUE(StoreChosenFont(spec, font));
        EXPECT_EQ(spec.Face(), QString::fromUtf8(c.face));
        EXPECT_EQ(spec.size, c.size) << c.points;
        EXPECT_EQ(spec.bold, c.bold) << c.weight;
        EXPECT_EQ(spec.italic, c.italic ? 1 : 0);
        EXPECT_EQ(spec.underline, c.underline ? 1 : 0);
        EXPECT_EQ(spec.reserved, 77);                       // untouched
        EXPECT_EQ(spec.pitchAndFamily & 0x03, 2) << c.face; // variable pitch
        // And back: the `FontSpec` made from the chosen font is the one chosen, in whole points.
        const QFont back = FontFromSpec(spec);
        EXPECT_EQ(back.family(), QString::fromUtf8(c.face));
        EXPECT_EQ(back.pointSize(), c.size);
        EXPECT_EQ(back.bold(), c.bold == 1);
    }
    // The same face keeps its stored family; a face name too long for the field changes nothing.
    PrintFontSpec arial = JournalHeader::NewJournal().headerFont;
    ASSERT_TRUE(StoreChosenFont(arial, QFont(QStringLiteral("Arial"))));
    // 34 is 0x22: the low bits hold 2 for variable pitch, and the 0x20 above them is the stored
    // family.
    EXPECT_EQ(arial.pitchAndFamily, 34);
    const PrintFontSpec before = arial;
    EXPECT_FALSE(StoreChosenFont(arial, QFont(QString(120, QLatin1Char('F')))));
    EXPECT_EQ(arial, before);
}

} // namespace
