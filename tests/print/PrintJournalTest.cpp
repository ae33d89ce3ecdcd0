/*
 * Prints small journals to PDF files, text files and a scripted printer, then checks the pages,
 * the words on them, the messages and the files left behind. The PrintJournalTest fixture creates
 * a journal in a temporary folder; its tests add entries straight to the table and print either
 * with PrintEntries or through the whole Print and Preview commands, with ScriptedPrintDialogs
 * answering for the user. PDFs are read back with poppler's command line tools, and a test that
 * needs one is skipped where it is not installed. The PagePrinterTest cases drive
 * CJournalPagePrinter directly, calling Prepare, PlaceEntry, PrintText and, where a file is read
 * back, Finish, in that order.
 */
#include "print/PrintJournal.h"
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "print/PageSetup.h"
#include "print/PrintDialogs.h"
#include "print/PrintEngine.h"
#include "rtf/EntryPictures.h"
#include "rtf/RtfWriter.h"
#include "store/CJournalStore.h"
#include "store/DamagedEntries.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/SealedJournals.h"
#include "support/TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QTextTable>

#include <gtest/gtest.h>

#include <map>

namespace {

// One word of a PDF page as pdftotext places it, in points from the page's top left corner.
struct PdfWord
{
    // Counted from 1 within the file, whatever page number is printed in the footer. The y values
    // grow downwards, so yMax is the lower edge of the word.
    int page;
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Looks for both tools because the tests use both: pdftotext in PdfWords and pdfinfo in PdfPages.
bool HavePoppler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

std::vector<PdfWord> PdfWords(const QString& path)
{
    QByteArray out;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. If the tool fails,
    // the test is marked failed and goes on with whatever output there was.
    EXPECT_EQ(testfiles::Run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")}, &out),
              0);
    std::vector<PdfWord> words;
    int page = 0;
    // The first four captures are the box and the fifth is the word. The word is taken as it
    // stands in the markup, so a character that is escaped there stays escaped.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (const QByteArray& line : out.split('\n')) {
        // The words carry no page number of their own. This works because the tool puts each
        // page's opening tag on a line ahead of that page's words.
        if (line.contains("<page "))
            ++page;
        const QRegularExpressionMatch m = word.match(QString::fromUtf8(line));
        if (m.hasMatch())
            words.push_back({page, m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                             m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return words;
}

// Gives -1 when the tool fails or prints no page count, so a comparison with an expected number of
// pages fails instead of passing by chance.
int PdfPages(const QString& path)
{
    QByteArray out;
    if (testfiles::Run(QStringLiteral("pdfinfo"), {path}, &out) != 0)
        return -1;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The words of one page in reading order, joined by blanks.
QString PageText(const std::vector<PdfWord>& words, int page)
{
    QStringList list;
    for (const PdfWord& w : words)
        if (w.page == page)
            list << w.text;
    return list.join(QLatin1Char(' '));
}

// Finds an exact word on a page, with nth counted from 0. The countdown stands last in the
// condition, so it moves on matching words alone. The pointer refers into the caller's vector and
// is null when the page has too few matches.
const PdfWord* FindWord(const std::vector<PdfWord>& words, int page, const QString& text, int nth = 0)
{
    for (const PdfWord& w : words)
        if (w.page == page && w.text == text && nth-- == 0)
            return &w;
    return nullptr;
}

// False for a missing file too, so a check with it also proves that the file was written.
bool OwnerOnly(const QString& path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & others) == 0;
}

// Expected dates come from the program's own formatter, so these tests check where a date is
// printed and not how it is spelled.
QString DisplayDate(const QString& key, int format = 0)
{
    QString text;
    return FormatDisplayDate(text, key, format);
}

// The page margins are zero, so distances measured from the edge of the sheet come from the
// margins in the journal's header alone.
QPageLayout Letter()
{
    return QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
}

// Letter paper is 8.5 by 11 inches: 8.5 * 72 = 612 and 11 * 72 = 792.
constexpr double kLetterWidth = 612;  // points
constexpr double kLetterHeight = 792; // points

// Plays both the dialogs and the access to the printer, which is why Printers() returns the object
// itself. A test sets the answers beforehand and afterwards reads what the commands asked for.
class ScriptedPrintDialogs : public CPrintDialogs, public CPrinterAccess
{
public:
    bool EditPageSetup(PageSetupValues&) override { return false; }
    bool EditPrintOptions(PrintOptions& o, const PrintDialogContext& c) override
    {
        // Stored before the answer is looked at, so a test can see what the dialog was offered
        // even when it is cancelled.
        context = c;
        if (!options)
            return false;
        o = *options;
        return true;
    }
    CPrinterAccess& Printers() override { return *this; }
    bool ShowPreview(const std::function<void(QPagedPaintDevice&)>& paint) override
    {
        // Counted whether or not there is a device to paint on. With no printer set the pages are
        // not painted at all.
        ++previews;
        if (printer)
            paint(*printer);
        return printFromPreview;
    }
    QPagedPaintDevice* Printer() override { return printer; }
    QString PrinterName() override { return QStringLiteral("Office"); }
    QString PrinterWhere() override { return QStringLiteral("on Room 2"); }

    // Empty stands for Cancel. A value is given again each time the dialog opens, until the test
    // changes it.
    std::optional<PrintOptions> options;
    PrintDialogContext context;
    // Not owned: the test keeps the device alive for as long as commands may use it. Null means
    // the system has no printer.
    QPagedPaintDevice* printer = nullptr;
    int previews = 0;
    bool printFromPreview = false;
};

class PrintJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        doc = std::make_unique<CJournalDoc>(prompts);
        ASSERT_TRUE(doc->OnNewDocument({Path("diary.qlb"), QStringLiteral("Family Notes"), QString()}, prompts));
        // Drops what creating the journal may have recorded, so the tests count the messages of
        // the print alone.
        prompts.Clear();
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // Writes past the editor, so the day in view is not marked as changed. The table is closed
    // again, and printing starts from a closed table. A failed ASSERT here leaves this helper but
    // does not stop the test that called it.
    void AddEntry(const QString& key, const QTextDocument& text)
    {
        ASSERT_TRUE(doc->Store().OpenEntriesTable());
        ASSERT_TRUE(doc->Store().Entries()->WriteEntry(key, WriteRtf(text)).ok());
        ASSERT_TRUE(doc->Store().CloseEntriesTable());
    }
    void AddEntry(const QString& key, const QString& plain)
    {
        QTextDocument text;
        text.setPlainText(plain);
        AddEntry(key, text);
    }

    // The day in view is read when this is called, so a test has to call GoToDay first. The reset
    // callback goes through the fixture's document, which must outlive the print.
    PrintSource Source()
    {
        return PrintSource{doc->Store(), *doc->Scratch(), [this](QTextDocument& t) { doc->ResetText(t); },
                           FormatDateKey(doc->CurrentDay())};
    }

    PrintResult PrintPdf(const QString& path, const PrintOptions& options)
    {
        // The target is destroyed on return, before the test opens the PDF.
        const std::unique_ptr<CPrintTarget> target = MakePdfFileTarget(path, Letter());
        return PrintEntries(Source(), options, *target, prompts, topics);
    }

    // The starting point for most prints. The test then changes just the fields it is about.
    static PrintOptions Entire()
    {
        PrintOptions options;
        options.what = PrintOptions::EntireJournal;
        options.printTo = PrintOptions::PdfFile;
        return options;
    }

    // Members are destroyed in reverse order, so the document goes first, while the topics'
    // neighbours it depends on, the prompts it was given and the folder holding its files, still
    // exist.
    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CJournalDoc> doc;
    PrintTopics topics;
};

// Keys are year, month and day in digits, so they sort by date as text. The gap from the 5th to
// the 9th gives the range test days without an entry.
const QString kMar4 = QStringLiteral("19980304");
const QString kMar5 = QStringLiteral("19980305");
const QString kMar9 = QStringLiteral("19980309");

TEST_F(PrintJournalTest, NewJournalPrintedWholeToPdf)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    AddEntry(kMar4, QStringLiteral("Snow on the hills."));
    AddEntry(kMar5, QStringLiteral("Rain all day."));
    AddEntry(kMar9, QStringLiteral("Sun at last."));
    const QString pdf = Path("out.pdf");
    ASSERT_EQ(PrintPdf(pdf, Entire()), PrintResult::Printed);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_TRUE(OwnerOnly(pdf));

    // Three short entries share the one page, in date order, each under its date in display format 0.
    ASSERT_EQ(PdfPages(pdf), 1);
    const std::vector<PdfWord> words = PdfWords(pdf);
    const QString text = PageText(words, 1);
    const qsizetype first = text.indexOf(DisplayDate(kMar4));
    const qsizetype second = text.indexOf(DisplayDate(kMar5));
    const qsizetype third = text.indexOf(DisplayDate(kMar9));
    // One position is tested against 0 and the others must follow in rising order, so a text that
    // is missing, at -1, fails as well.
    EXPECT_TRUE(first >= 0 && first < text.indexOf(QStringLiteral("Snow")) &&
                text.indexOf(QStringLiteral("Snow")) < second && second < text.indexOf(QStringLiteral("Rain")) &&
                third > text.indexOf(QStringLiteral("Rain")))
        << text.toStdString();

    // "Journal of Family Notes" at the top left margin, "Page 1" centred between the margins at the bottom.
    const PdfWord* journal = FindWord(words, 1, QStringLiteral("Journal"));
    ASSERT_NE(journal, nullptr);
    // The default left margin of 0.75 inch is 54 points, and the top margin of 0.5 inch is 36.
    EXPECT_NEAR(journal->xMin, 54, 1.5);
    EXPECT_NEAR(journal->yMin, 36, 4);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Journal of Family Notes"))) << text.toStdString();
    const PdfWord* page = FindWord(words, 1, QStringLiteral("Page"));
    const PdfWord* one = FindWord(words, 1, QStringLiteral("1"));
    ASSERT_TRUE(page && one);
    // The line runs from 54 to 612 - 36 = 576, so its centre is at 315. The sheet's own centre is
    // 306, and the tolerance of 1.5 tells the two apart.
    EXPECT_NEAR((page->xMin + one->xMax) / 2, (54 + kLetterWidth - 36) / 2, 1.5);
    EXPECT_NEAR(one->yMax, kLetterHeight - 36, 4);
    // The date is centred over the body.
    const PdfWord* weekday = FindWord(words, 1, DisplayDate(kMar4).section(QLatin1Char(' '), 0, 0));
    // The weekday is the first word of the date and the year its last. The first "1998" on the
    // page belongs to the first entry, so both ends are from the same line.
    const PdfWord* year = FindWord(words, 1, QStringLiteral("1998"));
    ASSERT_TRUE(weekday && year);
    EXPECT_NEAR((weekday->xMin + year->xMax) / 2, (54 + kLetterWidth - 36) / 2, 1.5);

    ASSERT_EQ(prompts.Printing().size(), 1u);
    // The window shows the file name in capitals. The third line, which holds the place for a
    // printer, stays empty for a file, and the last line has moved on to the last entry's date.
    EXPECT_EQ(prompts.Printing()[0]->lines, QStringList({"Journal", "OUT.PDF", "", DisplayDate(kMar9)}));
    EXPECT_TRUE(prompts.Printing()[0]->closed);
}

TEST_F(PrintJournalTest, LongEntryRunsOnFromTheStartingPage)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Line%1 of a long day.").arg(i);
    AddEntry(kMar4, lines.join(QLatin1Char('\n')));
    PrintOptions options = Entire();
    // Changes the printed number alone: the pages of the file still count from 1, so page 1 shows
    // "Page 5" and page p shows 4 + p.
    options.startingPage = 5;
    const QString pdf = Path("long.pdf");
    ASSERT_EQ(PrintPdf(pdf, options), PrintResult::Printed);
    const int pages = PdfPages(pdf);
    // With three pages or more there is at least one that both continues from the page before and
    // runs on to the next.
    ASSERT_GE(pages, 3);
    const std::vector<PdfWord> words = PdfWords(pdf);
    // Carried over from page to page, so the count also covers the joins between pages.
    int lastLine = 0;
    for (int p = 1; p <= pages; ++p) {
        const QString text = PageText(words, p);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Journal of Family Notes"))) << p;
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1").arg(4 + p))) << text.toStdString();
        // The lines go on where the last page stopped, none lost or doubled, none below the footer's rule.
        for (const PdfWord& w : words) {
            if (w.page != p || !w.text.startsWith(QStringLiteral("Line")))
                continue;
            // "Line37" gives 37, which has to be one more than the line before it. A lost or
            // repeated line fails here.
            EXPECT_EQ(w.text.mid(4).toInt(), ++lastLine);
            // 792 - 36 - 10 = 746: the ten points above the bottom margin belong to the footer.
            EXPECT_LT(w.yMax, kLetterHeight - 36 - 10);
        }
    }
    EXPECT_EQ(lastLine, 150);
}

TEST_F(PrintJournalTest, NewPagePerDayStartsEachDayOnAPage)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    AddEntry(kMar4, QStringLiteral("One."));
    AddEntry(kMar5, QStringLiteral("Two."));
    AddEntry(kMar9, QStringLiteral("Three."));
    PrintOptions options = Entire();
    // The three entries would fit on one page, as the first test shows, so three pages can come
    // from this option alone.
    options.newPagePerDay = true;
    const QString pdf = Path("days.pdf");
    ASSERT_EQ(PrintPdf(pdf, options), PrintResult::Printed);
    ASSERT_EQ(PdfPages(pdf), 3);
    const std::vector<PdfWord> words = PdfWords(pdf);
    const QString keys[] = {kMar4, kMar5, kMar9};
    for (int p = 1; p <= 3; ++p) {
        const QString text = PageText(words, p);
        // The date has to follow the header text directly, which shows that nothing of the day
        // before was carried to the top of the page.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Journal of Family Notes ") + DisplayDate(keys[p - 1])))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Page %1").arg(p)));
    }
}

TEST_F(PrintJournalTest, NothingToPrintMakesNoFile)
{
    AddEntry(kMar4, QStringLiteral("[Work]\nA meeting."));
    const QString pdf = Path("none.pdf");
    // The day in view (today) has no entry.
    PrintOptions current = Entire();
    current.what = PrintOptions::CurrentEntry;
    // Nothing and NoEntries are different results: the caller can still choose a message for the
    // first, while PrintEntries has already told the user about the second.
    EXPECT_EQ(PrintPdf(pdf, current), PrintResult::Nothing);
    EXPECT_FALSE(QFile::exists(pdf));
    // A range without entries.
    PrintOptions range = Entire();
    range.what = PrintOptions::DateRange;
    range.startDate = JournalDate(1999, 1, 1);
    range.endDate = JournalDate(1999, 12, 31);
    // Checked before the range is printed, to show that the print of the empty current day was
    // silent.
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    EXPECT_EQ(PrintPdf(pdf, range), PrintResult::NoEntries);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList{"There are no entries between Friday January 1, 1999 and Friday December 31, 1999."});
    // A range whose entries are all filtered away had entries: nothing is printed, and no such word.
    prompts.Clear();
    // The end stays at 31 December 1999, so the range now takes in the entry of 4 March 1998.
    range.startDate = JournalDate(1998, 3, 1);
    topics.filter = [](QTextDocument& text, const QString&, bool, bool) { text.clear(); };
    EXPECT_EQ(PrintPdf(pdf, range), PrintResult::Nothing);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(PrintJournalTest, CurrentEntryAndRange)
{
    AddEntry(kMar4, QStringLiteral("Snow."));
    AddEntry(kMar5, QStringLiteral("Rain."));
    AddEntry(kMar9, QStringLiteral("Sun."));
    // Has to come before printing, since Source() takes the day in view from the document.
    ASSERT_TRUE(doc->GoToDay(JournalDate(1998, 3, 5), prompts));
    const auto printed = [&](const PrintOptions& options) {
        const QString out = Path("what.TXT");
        // A print of nothing makes no file, and without this the file of the call before would be
        // read in its place.
        QFile::remove(out);
        const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, PrintOptions::TextContinuous);
        (void)PrintEntries(Source(), options, *target, prompts, topics);
        // The target is still alive here, so the file has to be complete when PrintEntries returns
        // and not just when the target is destroyed.
        QStringList days;
        for (const char* word : {"Snow.", "Rain.", "Sun."})
            if (testfiles::ReadAll(out).contains(word))
                days << QString::fromLatin1(word);
        return days;
    };
    PrintOptions options = Entire();
    options.what = PrintOptions::CurrentEntry;
    EXPECT_EQ(printed(options), QStringList{"Rain."});
    options.what = PrintOptions::DateRange;
    options.startDate = JournalDate(1998, 3, 5);
    // Both ends of a range belong to it: the 5th is printed here as the start, and the 9th in the
    // next case as the end.
    options.endDate = JournalDate(1998, 3, 31);
    EXPECT_EQ(printed(options), QStringList({"Rain.", "Sun."}));
    options.startDate = JournalDate(1998, 3, 6); // starts at the first entry after a day without one
    options.endDate = JournalDate(1998, 3, 9);
    EXPECT_EQ(printed(options), QStringList{"Sun."});
    options.startDate = JournalDate(1998, 3, 9); // a start after the end prints nothing
    options.endDate = JournalDate(1998, 3, 4);
    EXPECT_EQ(printed(options), QStringList());
}

TEST_F(PrintJournalTest, TopicFilterModes)
{
    AddEntry(kMar4, QStringLiteral("[Work]\nA meeting."));
    struct Call
    {
        QString filter;
        bool exclude;
        bool removeHeadings;
    };
    // The filter records its arguments here. It is called during the print, so the vector has to
    // outlive each call of PrintEntries.
    std::vector<Call> calls;
    // Stands in for the section filter: keeps nothing unless the entry has a section the filter names.
    topics.filter = [&](QTextDocument& text, const QString& filter, bool exclude, bool removeHeadings) {
        calls.push_back({filter, exclude, removeHeadings});
        // With exclude set the text is left alone, so those rows test just the arguments and the
        // fact that a page of text is still printed.
        if (!exclude && !text.toPlainText().contains(QLatin1Char('[') + filter + QLatin1Char(']')))
            text.clear();
    };
    const struct
    {
        int mode;
        bool names;
        const char* filter;
        bool exclude;
        PrintResult result;
    } cases[] = {
        {PrintOptions::AllText, true, "", true, PrintResult::Printed},
        {PrintOptions::AllText, false, "", true, PrintResult::Printed},
        {PrintOptions::OnlyTopics, true, "Garden", false, PrintResult::Nothing},
        {PrintOptions::OnlyTopics, true, "Work", false, PrintResult::Printed},
        {PrintOptions::ExceptTopics, false, "Work", true, PrintResult::Printed},
    };
    for (const auto& c : cases) {
        calls.clear();
        PrintOptions options = Entire();
        options.printTo = PrintOptions::TextContinuous;
        options.topicMode = c.mode;
        // Stays in place for the AllText rows. They expect an empty filter with exclude set, that
        // is, nothing left out, so a text kept from an earlier choice must not reach the filter.
        options.topicFilter = QStringLiteral("Garden");
        if (c.mode != PrintOptions::AllText)
            options.topicFilter = QString::fromUtf8(c.filter);
        options.printTopicNames = c.names;
        const QString out = Path("topics.TXT");
        QFile::remove(out);
        const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, options.printTo);
        EXPECT_EQ(PrintEntries(Source(), options, *target, prompts, topics), c.result) << c.mode << c.filter;
        EXPECT_EQ(QFile::exists(out), c.result == PrintResult::Printed) << c.mode << c.filter;
        // One entry means one call. The filter also runs for AllText, because leaving out the
        // topic names is its work too.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].filter, QString::fromUtf8(c.filter));
        EXPECT_EQ(calls[0].exclude, c.exclude);
        EXPECT_EQ(calls[0].removeHeadings, !c.names);
    }
}

TEST_F(PrintJournalTest, OverlappingMarginsAreRefused)
{
    // In the first row 4.5 + 4 = 8.5 inches, so a body of no width at all already counts as an
    // overlap. In the second row 5 + 5.5 leaves half an inch of the 11, which is refused with the
    // header and footer switched on.
    const struct
    {
        double left, top, right, bottom;
        const char* message;
    } cases[] = {
        {4.5, 0.5, 4, 0.5,
         "The left and right margins you have selected overlap.  Please adjust them with the 'File, Page setup' "
         "command."},
        {0.75, 5, 0.5, 5.5,
         "The top and bottom margins you have selected overlap.  Please adjust them with the 'File, Page setup' "
         "command."},
    };
    AddEntry(kMar4, QStringLiteral("Snow."));
    for (const auto& c : cases) {
        prompts.Clear();
        // The header is changed in memory alone. Printing reads this same object, so it need not
        // be written to the file first.
        JournalHeader& header = doc->Store().Header();
        header.leftMargin = TwipsFromInches(float(c.left));
        header.topMargin = TwipsFromInches(float(c.top));
        header.rightMargin = TwipsFromInches(float(c.right));
        header.bottomMargin = TwipsFromInches(float(c.bottom));
        const QString pdf = Path("margins.pdf");
        EXPECT_EQ(PrintPdf(pdf, Entire()), PrintResult::Failed);
        EXPECT_EQ(prompts.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(QFile::exists(pdf));
        // The margins are refused before the printing window opens and before a file is made.
        EXPECT_TRUE(prompts.Printing().empty());
    }
}

TEST_F(PrintJournalTest, TextFilesByteForByte)
{
    AddEntry(kMar4, QStringLiteral("Snow on the hills.\nCold."));
    AddEntry(kMar9, QStringLiteral("Sun, at last: \u00e9t\u00e9."));
    const QByteArray d1 = DisplayDate(kMar4).toUtf8();
    const QByteArray d2 = DisplayDate(kMar9).toUtf8();
    // An empty line, the date, another empty line, then the text with a carriage return at each
    // line end. The text is UTF-8, and as this is the start of the file, no byte order mark comes
    // before it.
    const QByteArray e1 = "\r\n" + d1 + "\r\n\r\nSnow on the hills.\r\nCold.";
    const QByteArray e2 = "\r\n" + d2 + "\r\n\r\nSun, at last: \xc3\xa9t\xc3\xa9.";
    // The separator follows each entry, the last one included. With TextLines the 41 hyphens have
    // no line end of their own: the line end that opens the next entry supplies it.
    const struct
    {
        int printTo;
        QByteArray separator;
    } cases[] = {
        {PrintOptions::TextContinuous, "\r\n\r\n"},
        {PrintOptions::TextLines, "\r\n" + QByteArray(41, '-')},
        {PrintOptions::TextFormFeeds, "\r\n\f"},
    };
    for (const auto& c : cases) {
        PrintOptions options = Entire();
        options.printTo = c.printTo;
        const QString out = Path("notes.TXT");
        QFile::remove(out);
        const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, c.printTo);
        ASSERT_EQ(PrintEntries(Source(), options, *target, prompts, topics), PrintResult::Printed);
        EXPECT_EQ(testfiles::ReadAll(out), e1 + c.separator + e2 + c.separator) << c.printTo;
        EXPECT_TRUE(OwnerOnly(out));
    }
    // Without dates the date line is an empty line.
    doc->Store().Header().printEntryDate = 0;
    const QString out = Path("plain.TXT");
    const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, PrintOptions::TextContinuous);
    // Entire() still names a PDF here, so the form of the output comes from the target and not
    // from printTo.
    ASSERT_EQ(PrintEntries(Source(), Entire(), *target, prompts, topics), PrintResult::Printed);
    // The first line end opens the entry, the second ends the empty date line, and the third is
    // the empty line before the text.
    EXPECT_TRUE(testfiles::ReadAll(out).startsWith("\r\n\r\n\r\nSnow on the hills."));
}

// The same entries printed from the journal encrypted, and from the command line's own table of it: the same
// bytes. A damaged entry is passed over, date and all, and told once.
TEST_F(PrintJournalTest, AnEncryptedJournalPrintsAsThePlainOneAndPassesOverDamagedEntries)
{
    const sealed::CheapKeys cheap;
    AddEntry(kMar4, QStringLiteral("Snow on the hills."));
    AddEntry(kMar5, QStringLiteral("Rain all day."));
    AddEntry(kMar9, QStringLiteral("Sun at last."));
    // Prints the whole journal to a text file and returns its bytes with the number of damaged
    // entries, so that one comparison covers both.
    const auto print = [&](const QString& name, bool readOnly) {
        const QString out = Path(name.toUtf8().constData());
        const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, PrintOptions::TextLines);
        PrintOptions options = Entire();
        options.printTo = PrintOptions::TextLines;
        PrintSource source = Source();
        source.readOnly = readOnly;
        // New for each print, so a count from an earlier run is not added in.
        DamagedEntries damaged;
        EXPECT_EQ(PrintEntries(source, options, *target, prompts, topics, &damaged), PrintResult::Printed);
        return std::pair{testfiles::ReadAll(out), damaged.count};
    };
    // Printed before encryption as the text to compare with. The check below makes sure that it is
    // not empty, or equal results would prove little.
    const QByteArray plain = print("plain.txt", false).first;
    ASSERT_TRUE(plain.contains("Rain all day."));

    CJournalStore& store = doc->Store();
    // The password is set and the header written first; encryption is then switched on with that
    // same password.
    ASSERT_TRUE(store.SetPassword(QStringLiteral("secret")) && store.WriteHeader());
    ASSERT_TRUE(store.SwitchEncryption(true, QStringLiteral("secret")));
    // Looks at the stored bytes themselves. If the entries were still plain, the equal output
    // below would say nothing about decryption.
    for (const auto& [key, raw] : sealed::RawMemos(store.BasePath()))
        ASSERT_TRUE(IsEncryptedMemo(raw)) << key.toStdString();
    EXPECT_EQ(print("sealed.txt", false), std::pair(plain, 0LL));
    EXPECT_EQ(print("sealed-cli.txt", true), std::pair(plain, 0LL));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());

    // Alters the stored memo of the middle day alone, so the entries on both sides show that
    // printing goes on past it.
    ASSERT_TRUE(sealed::AlterMemo(store.BasePath(), kMar5));
    for (bool readOnly : {false, true}) {
        // Each way of reading has to report the entry once, so the message of the first round must
        // not be counted in the second.
        prompts.Clear();
        const auto [text, damaged] = print("damaged.txt", readOnly);
        EXPECT_EQ(damaged, 1);
        EXPECT_FALSE(text.contains("Rain")) << readOnly;
        EXPECT_FALSE(text.contains(DisplayDate(kMar5).toUtf8())) << readOnly;
        EXPECT_TRUE(text.contains("Snow on the hills.") && text.contains("Sun at last.")) << readOnly;
        EXPECT_EQ(prompts.MessageTexts(),
                  QStringList{"1 entry is damaged and could not be read: " + DisplayDate(kMar5) + "."});
        QFile::remove(Path("damaged.txt"));
    }
}

// An extension that already fits is kept in the letter case the user typed; another one is
// replaced, and a missing one is added. The dot in "/d.x/notes" belongs to the folder and is not
// taken for the start of an extension.
TEST(PrintOutputPath, Extensions)
{
    const struct
    {
        const char* chosen;
        const char* extension;
        const char* path;
    } cases[] = {
        {"/d/notes.doc", "TXT", "/d/notes.TXT"}, {"/d/notes.txt", "TXT", "/d/notes.txt"},
        {"/d/notes.Txt", "TXT", "/d/notes.Txt"}, {"/d/notes", "TXT", "/d/notes.TXT"},
        {"/d.x/notes", "TXT", "/d.x/notes.TXT"}, {"/d/notes.txtx", "TXT", "/d/notes.TXT"},
        {"/d/notes.PDF", "pdf", "/d/notes.PDF"}, {"/d/notes.txt", "pdf", "/d/notes.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintOutputPath(QString::fromUtf8(c.chosen), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.path))
            << c.chosen;
}

TEST_F(PrintJournalTest, PrintCommandTargets)
{
    AddEntry(kMar4, QStringLiteral("Snow."));
    ScriptedPrintDialogs dialogs;
    PrintOptions options = Entire();
    options.printTo = PrintOptions::TextLines;
    dialogs.options = options;

    // notes.doc becomes notes.TXT; an existing notes.TXT is asked about, and No stops.
    ASSERT_TRUE(testfiles::WriteAll(Path("notes.TXT"), "old"));
    prompts.PlanFileName(Path("notes.doc"));
    prompts.PlanAnswer(CUserPrompts::Answer::No);
    PrintJournal(*doc, prompts, dialogs, topics);
    ASSERT_EQ(prompts.Messages().size(), 1u);
    // The question names the file that would really be written, notes.TXT, and not the notes.doc
    // that was chosen.
    EXPECT_EQ(prompts.Messages()[0].text, "notes.TXT already exists.\nDo you want to replace it?");
    EXPECT_EQ(prompts.Messages()[0].defaultAnswer, CUserPrompts::Answer::No);
    EXPECT_EQ(testfiles::ReadAll(Path("notes.TXT")), "old");
    EXPECT_EQ(prompts.FileCaptions(), std::vector<QString>{"Output file name?"});

    prompts.Clear();
    prompts.PlanFileName(Path("notes.doc"));
    prompts.PlanAnswer(CUserPrompts::Answer::Yes);
    PrintJournal(*doc, prompts, dialogs, topics);
    // The new text has taken the place of "old". The file ends with the separator of 41 hyphens,
    // as it also follows the last entry.
    EXPECT_TRUE(testfiles::ReadAll(Path("notes.TXT")).endsWith("Snow.\r\n" + QByteArray(41, '-')));
    EXPECT_FALSE(QFile::exists(Path("notes.doc")));

    // A chosen .txt name is written as chosen.
    prompts.Clear();
    prompts.PlanFileName(Path("other.txt"));
    PrintJournal(*doc, prompts, dialogs, topics);
    EXPECT_TRUE(QFile::exists(Path("other.txt")));
    // The two names differ in letter case alone, so this check needs a file system that tells them
    // apart.
    EXPECT_FALSE(QFile::exists(Path("other.TXT")));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());

    // Cancel in the file dialog does nothing.
    prompts.Clear();
    // No file name is planned after Clear(), which the scripted prompts treat as Cancel.
    PrintJournal(*doc, prompts, dialogs, topics);
    EXPECT_TRUE(prompts.Printing().empty());

    // The printer: none in the system, then one.
    options.printTo = PrintOptions::Printer;
    // The dialogs hold their own copy, so a change to options has to be assigned again.
    dialogs.options = options;
    PrintJournal(*doc, prompts, dialogs, topics);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"You need to select a printer."});
    // A PDF writer can serve as the printer because the commands ask for no more than a
    // QPagedPaintDevice. It is not tied to the program's own PDF target, so the print takes the
    // printer's path.
    QPdfWriter printer(Path("printer.pdf"));
    printer.setPageLayout(Letter());
    dialogs.printer = &printer;
    prompts.Clear();
    PrintJournal(*doc, prompts, dialogs, topics);
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
    ASSERT_EQ(prompts.Printing().size(), 1u);
    // For a printer the window shows its name and its place where a file print shows the file name
    // and an empty line.
    EXPECT_EQ(prompts.Printing()[0]->lines, QStringList({"Journal", "Office", "on Room 2", DisplayDate(kMar4)}));
    EXPECT_GT(QFileInfo(Path("printer.pdf")).size(), 0);

    // The preview asks with the printer fixed and shows the same pages.
    dialogs.options->printTo = PrintOptions::TextLines;
    // The dialog's answer now names a text file, yet the preview still opens: what was chosen as
    // the destination does not count here.
    PrintPreview(*doc, prompts, dialogs, topics);
    EXPECT_TRUE(dialogs.context.printerOnly);
    EXPECT_EQ(dialogs.previews, 1);
    EXPECT_FALSE(dialogs.context.topicList); // no Mark Topics dialog given: the button stays disabled

    // With one, the Topic List button turns the marked topics of the journal's topic file into a filter text.
    ASSERT_TRUE(testfiles::WriteAll(doc->Store().BasePath() + QStringLiteral(".TPC"), "Work\r\nFamily\r\n"));
    QStringList shown;
    // The callback is given the topics in the order of the file and returns positions counted from
    // 0, so 1 picks "Family".
    topics.markTopics = [&](const QStringList& entries) {
        shown = entries;
        return std::optional<QList<int>>(QList<int>{1});
    };
    PrintPreview(*doc, prompts, dialogs, topics);
    // ASSERT, because the next line calls the callback, and an empty one cannot be called.
    ASSERT_TRUE(dialogs.context.topicList);
    // Called after PrintPreview has returned, as the stored context keeps the callback. It may
    // therefore refer only to things that outlive that call.
    EXPECT_EQ(dialogs.context.topicList(), std::optional<QString>(QStringLiteral("Family")));
    EXPECT_EQ(shown, QStringList({"Work", "Family"}));
}

// A preview with no page to show says why instead of opening; its Print button runs the Print command, which
// writes our own files.
TEST_F(PrintJournalTest, PreviewOfNothingSaysSoAndItsPrintButtonRunsPrint)
{
    AddEntry(kMar4, QStringLiteral("Snow."));
    ScriptedPrintDialogs dialogs;
    PrintOptions range = Entire();
    range.what = PrintOptions::DateRange;
    range.startDate = JournalDate(1999, 1, 1);
    range.endDate = JournalDate(1999, 1, 31);
    PrintOptions today = Entire();
    today.what = PrintOptions::CurrentEntry; // the day in view has no entry
    // The two ways to have no page: a range without entries, where the message names the range,
    // and a current day without an entry, which gets the general message.
    const struct
    {
        PrintOptions options;
        const char* message;
    } nothing[] = {{range, "There are no entries between Friday January 1, 1999 and Sunday January 31, 1999."},
                   {today, "There is nothing to print."}};
    for (const auto& c : nothing) {
        prompts.Clear();
        dialogs.options = c.options;
        PrintPreview(*doc, prompts, dialogs, topics);
        EXPECT_EQ(prompts.MessageTexts(), QStringList{QString::fromUtf8(c.message)});
    }
    // Checked after both cases: the preview window was not opened for either of them.
    EXPECT_EQ(dialogs.previews, 0);

    prompts.Clear();
    dialogs.options = Entire();
    // The scripted preview now ends as if its Print button had been pressed. The Print command
    // then opens the dialog again, gets the same options, which name a PDF file, and takes the
    // planned file name.
    dialogs.printFromPreview = true;
    prompts.PlanFileName(Path("from-preview.pdf"));
    PrintPreview(*doc, prompts, dialogs, topics);
    EXPECT_EQ(dialogs.previews, 1);
    // The context is that of the last dialog shown. The preview's own dialog sets printerOnly, so
    // false here proves that a second dialog was opened.
    EXPECT_FALSE(dialogs.context.printerOnly) << "the Print dialog itself, asked afresh";
    EXPECT_TRUE(OwnerOnly(Path("from-preview.pdf")));
    EXPECT_TRUE(prompts.MessageTexts().isEmpty());
}

TEST_F(PrintJournalTest, SectionsOfTopics)
{
    AddEntry(kMar4, QStringLiteral("[Work]\nA meeting.\n[Family]\nDinner with Ann."));
    // When names are off, a heading goes together with its line break, so no empty line is left:
    // "[Work]", "A meeting.", "[Family]" and "Dinner with Ann." become two lines.
    const struct
    {
        int mode;
        const char* filter;
        bool names;
        const char* text; // the entry as printed, or null for nothing
    } cases[] = {
        {PrintOptions::OnlyTopics, "Garden", true, nullptr},
        {PrintOptions::OnlyTopics, "Family", true, "[Family]\r\nDinner with Ann."},
        {PrintOptions::OnlyTopics, "Family", false, "Dinner with Ann."},
        {PrintOptions::ExceptTopics, "Family", true, "[Work]\r\nA meeting.\r\n"}, // the last section's break stays
        {PrintOptions::AllText, "", false, "A meeting.\r\nDinner with Ann."},
    };
    for (const auto& c : cases) {
        PrintOptions options = Entire();
        options.printTo = PrintOptions::TextContinuous;
        options.topicMode = c.mode;
        options.topicFilter = QString::fromUtf8(c.filter);
        options.printTopicNames = c.names;
        const QString out = Path("sections.TXT");
        QFile::remove(out);
        const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, options.printTo);
        // Gets an empty PrintTopics instead of the fixture's, so the sections are picked out by
        // the program itself and not by a callback of the test.
        const PrintResult result = PrintEntries(Source(), options, *target, prompts, PrintTopics{});
        if (!c.text) {
            EXPECT_EQ(result, PrintResult::Nothing) << c.filter;
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        // The separator for TextContinuous is two line ends. In the ExceptTopics row they come
        // after the break that the section kept, so that file ends with three.
        EXPECT_EQ(testfiles::ReadAll(out),
                  "\r\n" + DisplayDate(kMar4).toUtf8() + "\r\n\r\n" + QByteArray(c.text) + "\r\n\r\n")
            << c.filter << c.names;
    }
}

TEST_F(PrintJournalTest, AnEntryThatCannotBeSavedStopsThePrint)
{
    ScriptedPrintDialogs dialogs;
    PrintOptions options = Entire();
    options.printTo = PrintOptions::TextLines;
    dialogs.options = options;
    // The day in view has changed text, and its table has gone: the save fails as moving to another day would.
    QTextCursor(doc->Editor()).insertText(QStringLiteral("Unsaved words."));
    ASSERT_TRUE(doc->IsModified());
    // The table, its index and its memo file. With all three gone, the changed text has nowhere to
    // be saved.
    for (const char* file : {"diary.DBF", "diary.CDX", "diary.FPT"})
        ASSERT_TRUE(QFile::remove(Path(file)));
    prompts.PlanFileName(Path("notes.txt"));
    PrintJournal(*doc, prompts, dialogs, topics);
    // The failed save is the one thing reported: the print stops there and adds no message of its
    // own.
    ASSERT_EQ(prompts.Messages().size(), 1u);
    QString today;
    FormatDisplayDate(today, doc->CurrentDay(), 0);
    EXPECT_EQ(prompts.Messages()[0].text,
              QStringLiteral("The entry for %1 could not be saved.\nA file of the journal is missing.").arg(today));
    EXPECT_TRUE(prompts.Printing().empty());
    EXPECT_FALSE(QFile::exists(Path("notes.txt")));
    EXPECT_TRUE(doc->IsModified()); // the words are still in the editor
}

TEST_F(PrintJournalTest, CancelStopsBeforeTheNextEntry)
{
    AddEntry(kMar4, QStringLiteral("One."));
    AddEntry(kMar5, QStringLiteral("Two."));
    AddEntry(kMar9, QStringLiteral("Three."));
    // The cancel takes effect at the second entry, when the first has already been written.
    prompts.PlanPrintingCancelAt(2);
    const QString out = Path("cancel.TXT");
    const std::unique_ptr<CPrintTarget> target = MakeTextFileTarget(out, PrintOptions::TextContinuous);
    PrintOptions options = Entire();
    options.printTo = PrintOptions::TextContinuous;
    EXPECT_EQ(PrintEntries(Source(), options, *target, prompts, topics), PrintResult::Cancelled);
    // A cancelled print to a text file keeps what was written so far, so the file is there and
    // holds the first entry.
    const QByteArray text = testfiles::ReadAll(out);
    EXPECT_TRUE(text.contains("One.") && !text.contains("Two.")) << text.constData();
    // Leaving early must close the table as a full print does, or the journal would stay open
    // behind the user's back.
    EXPECT_FALSE(doc->Store().IsEntriesTableOpen());
}

// The engine alone, on a PDF page of Letter size at 1200 dots per inch.
class PagePrinterTest : public ::testing::Test
{
protected:
    PagePrinterTest() : header(JournalHeader::NewJournal()), writer(&buffer)
    {
        (void)header.SetName(QStringLiteral("Family Notes"));
        // At 1200 dots per inch a position in inches turns into whole units: half an inch is 600,
        // and a line of one sixth of an inch is 200.
        writer.setResolution(1200);
        writer.setPageLayout(Letter());
        buffer.open(QIODevice::WriteOnly);
    }

    // Fills the text with numbered paragraphs, word1 to word<count>, one line each when the word
    // is short. The numbers let a test find lines that were lost, repeated or moved.
    static void Lines(QTextDocument& text, int count, const QString& word = QStringLiteral("Line"))
    {
        QStringList lines;
        for (int i = 1; i <= count; ++i)
            lines << word + QString::number(i);
        text.setPlainText(lines.join(QLatin1Char('\n')));
        // The format is laid over the whole document after the text is in. A fixed font and size
        // keep the height of the lines independent of the application's default font.
        QTextCursor all(&text);
        all.select(QTextCursor::Document);
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("Times New Roman")});
        format.setFontPointSize(12);
        all.mergeCharFormat(format);
    }

    JournalHeader header;
    // Has to stand before writer: members are built in the order of their declaration, and the
    // writer is given the address of this buffer.
    QBuffer buffer;
    QPdfWriter writer;
};

TEST_F(PagePrinterTest, RoomForTheNextEntry)
{
    // The next entry needs six lines of the 12-point date font (one inch) below the last one, four without dates.
    const double inch = 1200;
    bool sawBetween = false;
    // Makes the entry one line longer each round, which moves its end down the page, and stops
    // once a round has shown the case where the two limits give different answers.
    for (int lines = 1; lines < 80 && !sawBetween; ++lines) {
        for (const bool dates : {true, false}) {
            header.printEntryDate = dates ? 1 : 0;
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            QPdfWriter pdf(&out);
            pdf.setResolution(1200);
            pdf.setPageLayout(Letter());
            // A new printer and a new PDF for each try, because the page printer remembers how far
            // down the page it has got.
            CJournalPagePrinter pages(header, pdf, 1, false);
            ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
            ASSERT_EQ(pages.PlaceEntry(), CJournalPagePrinter::Placement::NewPage);
            QTextDocument text;
            Lines(text, lines);
            pages.PrintText(text);
            // Once the entry has run over to a second page, the room left is no longer that of the
            // first page, so such a length is passed over.
            if (pages.PagesPrinted() != 1)
                break;
            const double room = pages.Layout().body.bottom() - pages.UsedBottom();
            const CJournalPagePrinter::Placement next = pages.PlaceEntry();
            // A line of 12 points is one sixth of an inch, 200 units, so the limit is 1200 units
            // with dates and 800 without.
            const double needed = (dates ? 6 : 4) * inch / 6;
            // Compares two conditions, so it fails both when a page is ended too early and when an
            // entry is squeezed in too low.
            EXPECT_EQ(next == CJournalPagePrinter::Placement::NewPage, room < needed) << lines << " " << room;
            // With 1000 units left, for example, an entry with a date needs 1200 and moves on,
            // while one without needs 800 and stays.
            if (room < inch && room >= 4 * inch / 6)
                sawBetween = true; // dates on: new page; off: same page
        }
    }
    // Without this the test could pass even if no length had ever landed between the two limits.
    EXPECT_TRUE(sawBetween);
}

TEST_F(PagePrinterTest, HeaderOffStartsTheBodyAtTheTopMargin)
{
    header.printHeader = 0;
    CJournalPagePrinter pages(header, writer, 1, false);
    ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
    EXPECT_EQ(pages.Layout().body.top(), 600);    // 0.5 inch
    EXPECT_EQ(pages.Layout().body.left(), 900);   // 0.75 inch
    EXPECT_EQ(pages.Layout().body.right(), 9600); // 8.5 - 0.5 inches
    // The bottom margin is measured from the foot of the sheet: 11 - 0.5 = 10.5 inches, times
    // 1200.
    EXPECT_EQ(pages.Layout().footerBottom, 12600);
    // The footer is still switched on, so the body has to end above it to leave it room.
    EXPECT_LT(pages.Layout().body.bottom(), 12600);
}

TEST_F(PagePrinterTest, PicturesShrinkToTheBody)
{
    CJournalPagePrinter pages(header, writer, 1, false);
    ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
    ASSERT_EQ(pages.PlaceEntry(), CJournalPagePrinter::Placement::NewPage);
    QImage image(3000, 200, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer pngBuffer(&png);
    pngBuffer.open(QIODevice::WriteOnly);
    image.save(&pngBuffer, "PNG");
    QTextDocument text;
    QTextCursor cursor(&text);
    ASSERT_TRUE(InsertPicture(cursor, png));
    pages.PrintText(text);
    // Asks the layout for the object that sizes its pictures after PrintText has run, so the size
    // seen is the one used for the page.
    QTextObjectInterface* handler = text.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    // The picture is the one thing in the document, so the first fragment of the first block is
    // the picture.
    const QSizeF shown = handler->intrinsicSize(&text, 0, text.begin().begin().fragment().charFormat());
    // The body runs from 900 to 9600, which makes 8700 units. The height has to shrink by the same
    // factor, which the next check covers.
    EXPECT_NEAR(shown.width(), pages.Layout().body.width(), 1);
    EXPECT_NEAR(shown.height() / shown.width(), 200.0 / 3000.0, 0.01);
    EXPECT_EQ(pages.PagesPrinted(), 1);
}

TEST_F(PagePrinterTest, APictureTallerThanThePageGoesWholeOnOnePage)
{
    // Looked for separately, as HavePoppler() does not ask about pdfimages.
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tall.pdf"));
    {
        // The inner block ends the life of the writer before pdfimages opens the file, so the tool
        // reads a finished PDF.
        QPdfWriter file(pdf);
        file.setResolution(1200);
        file.setPageLayout(Letter());
        CJournalPagePrinter pages(header, file, 1, false);
        ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
        ASSERT_EQ(pages.PlaceEntry(), CJournalPagePrinter::Placement::NewPage);
        QTextDocument text;
        // Thirty lines take about five inches, so the picture begins part of the way down page 1
        // and has to move to the next page.
        Lines(text, 30);
        QImage image(800, 1200, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < 1200; ++y) // detail that a lossy encoding would blur
            for (int x = (y * 7) % 5; x < 800; x += 5)
                image.setPixel(x, y, qRgb((x * 13) % 256, (y * 7) % 256, (x ^ y) % 256));
        QByteArray png;
        QBuffer pngBuffer(&png);
        pngBuffer.open(QIODevice::WriteOnly);
        image.save(&pngBuffer, "PNG");
        QTextCursor cursor(&text);
        cursor.movePosition(QTextCursor::End);
        QTextBlockFormat spaced;
        spaced.setTopMargin(300); // space above the picture's paragraph, left behind at the end of page 1
        cursor.insertBlock(spaced);
        ASSERT_TRUE(InsertPicture(cursor, png, 800, 1200)); // taller than the page
        cursor.insertText(QStringLiteral("\nAfter the picture."));
        pages.PrintText(text);
        ASSERT_TRUE(pages.Finish());
        // Page 1 holds the lines, page 2 the picture, and page 3 the text after it.
        EXPECT_EQ(pages.PagesPrinted(), 3);
    }
    // pdfimages lists each placement of the picture with its page: it is drawn on page 2 only, no sliver of it
    // is left for page 3.
    QByteArray out;
    ASSERT_EQ(testfiles::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &out), 0);
    // Its column "enc" says how it is stored: never as a JPEG of the PNG, which would lose detail.
    QList<int> pagesWithPicture;
    // The first two lines of the listing are its headings. The empty line at the end has too few
    // columns and is passed over below.
    for (const QByteArray& line : out.split('\n').mid(2)) {
        const QList<QByteArray> columns = line.simplified().split(' ');
        if (columns.size() < 9)
            continue;
        pagesWithPicture << columns.first().toInt();
        // Counted from 0, column 8 is "enc".
        EXPECT_NE(columns[8], "jpeg") << line.constData();
    }
    // Compares the whole list, so a second placement of the picture fails even if it is on page 2
    // again.
    EXPECT_EQ(pagesWithPicture, QList<int>{2});
}

TEST_F(PagePrinterTest, TableRowsAndLongWordsStayWhole)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    // Filler lines push a table across the end of the first page; wherever the page ends, each row is whole on
    // one page.
    bool split = false;
    // Steps of three lines move the table down by less than the height of one of its four-line
    // rows, so the end of the page meets it in different places.
    for (int filler = 40; filler <= 58; filler += 3) {
        const QString pdf = dir.filePath(QStringLiteral("table%1.pdf").arg(filler));
        {
            QPdfWriter file(pdf);
            file.setResolution(1200);
            file.setPageLayout(Letter());
            CJournalPagePrinter pages(header, file, 1, false);
            ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
            ASSERT_EQ(pages.PlaceEntry(), CJournalPagePrinter::Placement::NewPage);
            QTextDocument text;
            Lines(text, filler, QStringLiteral("Filler"));
            QTextCursor cursor(&text);
            cursor.movePosition(QTextCursor::End);
            QTextTable* table = cursor.insertTable(6, 2);
            for (int row = 0; row < 6; ++row) {
                QTextCursor cell = table->cellAt(row, 0).firstCursorPosition();
                // arg() replaces all four marks at once, so row 2 reads R2a to R2d on four lines.
                // A row that tall could be cut in the middle if only single lines were kept whole.
                cell.insertText(QStringLiteral("R%1a\nR%1b\nR%1c\nR%1d").arg(row));
                table->cellAt(row, 1).firstCursorPosition().insertText(QStringLiteral("R%1x").arg(row));
            }
            cursor.movePosition(QTextCursor::End);
            // 400 letters without a blank are wider than the body, so the word can stay inside the
            // margins only if it is broken.
            cursor.insertText(QStringLiteral("\n") + QString(400, QLatin1Char('w')));
            pages.PrintText(text);
            ASSERT_TRUE(pages.Finish());
        }
        const std::vector<PdfWord> words = PdfWords(pdf);
        for (int row = 0; row < 6; ++row) {
            std::map<QString, int> pages;
            for (const PdfWord& w : words)
                if (w.text.startsWith(QStringLiteral("R%1").arg(row)))
                    pages[w.text] = w.page;
            // Four lines in the first cell and one word in the second make five different words.
            // There are fewer than ten rows, so the prefix "R1" cannot match another row.
            ASSERT_EQ(pages.size(), 5u) << filler << " row " << row;
            for (const auto& [word, page] : pages)
                EXPECT_EQ(page, pages.begin()->second) << filler << " " << word.toStdString();
            // True when a later row is on page 2 while the first row is still on page 1, that is,
            // when the page ended inside the table.
            split = split || (row > 0 && pages.begin()->second == 2 && FindWord(words, 1, QStringLiteral("R0a")));
        }
        // The long word is broken across lines inside the body.
        int wChars = 0;
        for (const PdfWord& w : words) {
            if (w.text.startsWith(QLatin1Char('w'))) {
                // The pieces of the broken word are added up. They must come to 400 letters, so
                // none is lost or drawn twice at a break.
                wChars += int(w.text.size());
                // The right edge of the body is at 612 - 36 = 576 points, with one point of
                // tolerance.
                EXPECT_LE(w.xMax, kLetterWidth - 36 + 1);
            }
        }
        EXPECT_EQ(wChars, 400);
    }
    EXPECT_TRUE(split); // some filler made the page end fall inside the table
}

TEST_F(PagePrinterTest, EachLineOfAParagraphIsDrawnOnOnePage)
{
    if (!HavePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("paragraph.pdf"));
    {
        QPdfWriter file(pdf);
        file.setResolution(1200);
        file.setPageLayout(Letter());
        CJournalPagePrinter pages(header, file, 1, false);
        ASSERT_EQ(pages.Prepare(), CJournalPagePrinter::Setup::Ok);
        ASSERT_EQ(pages.PlaceEntry(), CJournalPagePrinter::Placement::NewPage);
        QTextDocument text;
        Lines(text, 1, QStringLiteral("w")); // sets the font
        QStringList words;
        for (int i = 1; i <= 1800; ++i)
            words << QStringLiteral("w%1").arg(i);
        QTextCursor all(&text);
        all.select(QTextCursor::Document);
        // The words take the place of the selected text and its format. Joined by blanks they form
        // a single paragraph, so the page breaks have to fall between its lines.
        all.insertText(words.join(QLatin1Char(' '))); // one paragraph
        pages.PrintText(text);
        ASSERT_TRUE(pages.Finish());
        EXPECT_EQ(pages.PagesPrinted(), 3);
    }
    // A line clipped out of sight would still be text of the page: every word is there once, in order.
    int last = 0;
    for (const PdfWord& w : PdfWords(pdf)) {
        if (!w.text.startsWith(QLatin1Char('w')))
            continue;
        // Taken from the word just read and not counted up separately, so one lost word gives one
        // failure and not one for each word after it.
        EXPECT_EQ(w.text.mid(1).toInt(), last + 1) << "page " << w.page;
        // The body's words must lie between 46 and 746 points, which leaves ten points inside each
        // margin for the header and the footer.
        EXPECT_TRUE(w.yMin > 36 + 10 && w.yMax < kLetterHeight - 36 - 10) << "between the header and the footer";
        EXPECT_TRUE(w.xMin >= 54 - 1 && w.xMax <= kLetterWidth - 36 + 1) << "inside the margins";
        last = w.text.mid(1).toInt();
    }
    // Words missing at the very end break no sequence, so the last number is checked by itself.
    EXPECT_EQ(last, 1800);
}

} // namespace
