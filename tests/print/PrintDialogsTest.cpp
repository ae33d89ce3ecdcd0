/*
 * Drives the page setup and print dialogs as a user would, then checks what they show, refuse and
 * store. Widgets are found by object name, and a dialog is closed through accept or reject.
 * ScriptedPrompts collects the messages and ScriptedFonts answers for the font chooser, so no test
 * waits for a person. Some tests build the dialog directly; the one that stores into a real
 * journal runs it modally and steers it from a timer.
 */
#include "dates/DateText.h"
#include "doc/CJournalDoc.h"
#include "print/CPageSetupDlg.h"
#include "print/CPrintJournalDlg.h"
#include "print/PageSetup.h"
#include "print/QtPrintDialogs.h"
#include "store/CJournalStore.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Type and object name must both match, so renaming a widget or changing its class fails here,
// with the name in the message.
template <typename T> T* Child(QWidget& dialog, const char* name)
{
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Hands back a planned font, or cancels, and remembers what it was shown.
class ScriptedFonts : public CFontSpecChooser
{
public:
    std::optional<QFont> ChooseFont(const QFont& initial) override
    {
        // The font is recorded before the answer is given, so a cancelled choice is counted too.
        shown.push_back(initial);
        return answer;
    }
    // Empty means cancel, and that is how a new chooser starts.
    std::optional<QFont> answer;
    std::vector<QFont> shown;
};

TEST(PageSetupDlg, ShowsTheRecordAndEnablesByTheCheckBoxes)
{
    ScriptedPrompts prompts;
    PageSetupValues values = PageSetupFromHeader(JournalHeader::NewJournal());
    // These two values are set by hand so that the dialog has to follow the record it is given:
    // the header box starts off and the fourth date format is selected.
    values.printHeader = false;
    values.dateFormat = 3;
    CPageSetupDlg dialog(values, prompts, nullptr, {});
    EXPECT_EQ(dialog.windowTitle(), "Page Setup");
    EXPECT_EQ(Child<QLineEdit>(dialog, "left")->text(), "0.75");
    EXPECT_EQ(Child<QLineEdit>(dialog, "right")->text(), "0.5");
    EXPECT_EQ(Child<QLineEdit>(dialog, "top")->text(), "0.5");
    EXPECT_EQ(Child<QLineEdit>(dialog, "bottom")->text(), "0.5");
    auto* format = Child<QComboBox>(dialog, "dateFormat");
    ASSERT_EQ(format->count(), kDisplayFormatCount);
    QString today;
    EXPECT_EQ(format->itemText(3), FormatTodayForDisplay(today, 3));
    EXPECT_EQ(format->currentIndex(), 3);
    auto* position = Child<QComboBox>(dialog, "datePosition");
    EXPECT_EQ(position->itemText(0), "Centered");
    EXPECT_EQ(position->itemText(1), "Left justified");

    auto* header = Child<QCheckBox>(dialog, "printHeader");
    // The text field and the font button go with their check box, first from the record and then
    // on each change below. Header and footer do not affect each other.
    EXPECT_FALSE(Child<QLineEdit>(dialog, "headerText")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "headerFont")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "footerText")->isEnabled());
    // Setting the box from code sends the same toggle signal as a click, and it works although the
    // dialog is never shown.
    header->setChecked(true);
    EXPECT_TRUE(Child<QLineEdit>(dialog, "headerText")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(dialog, "headerFont")->isEnabled());
    Child<QCheckBox>(dialog, "printFooter")->setChecked(false);
    EXPECT_FALSE(Child<QLineEdit>(dialog, "footerText")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(dialog, "footerFont")->isEnabled());

    // A hundred stored bytes at most: 100 plain letters fit, a letter more does not.
    auto* text = Child<QLineEdit>(dialog, "headerText");
    text->clear();
    // Keys are sent one at a time, as in typing, so the limit has to stop the last of the 101
    // letters.
    QTest::keyClicks(text, QString(101, QLatin1Char('a')));
    EXPECT_EQ(text->text().size(), 100);
}

TEST(PageSetupDlg, RefusesAMarginThatIsNoNumber)
{
    ScriptedPrompts prompts;
    CPageSetupDlg dialog(PageSetupFromHeader(JournalHeader::NewJournal()), prompts, nullptr, {});
    // The dialog has to be on screen first, because staying visible after accept is the sign that
    // it refused to close.
    dialog.show();
    auto* top = Child<QLineEdit>(dialog, "top");
    top->setText(QStringLiteral("half"));
    dialog.accept();
    // Exactly one message, and the dialog stays open so that the margin can be corrected and
    // accepted again.
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Please enter a number."});
    EXPECT_TRUE(dialog.isVisible());
    top->setText(QStringLiteral("0.7"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // 0.7 inches are cut to 1007 twips, not rounded to 1008.
    EXPECT_EQ(TwipsFromInches(dialog.Values().topInches), 1007);
}

TEST(PageSetupDlg, OkStoresAtOnceAndCancelDiscardsFonts)
{
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    CJournalDoc doc(prompts);
    ASSERT_TRUE(doc.OnNewDocument({dir.filePath(QStringLiteral("diary.qlb")), QStringLiteral("Notes"), {}}, prompts));
    ScriptedFonts fonts;
    QFont chosen(QStringLiteral("Courier New"));
    // Half a point is chosen on purpose: the header stores whole points, so 16 is expected further
    // down.
    chosen.setPointSizeF(16.5);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    fonts.answer = chosen;
    QtPrintDialogs dialogs(prompts, &fonts);
    const JournalHeader before = doc.Store().Header();

    // Cancel after a new header font: nothing changes.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CPageSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Child<QPushButton>(*dialog, "headerFont")->click();
        dialog->reject();
    });
    EXPECT_FALSE(EditPageSetup(doc.Store(), dialogs));
    // The chooser was opened once and given the header font stored in the journal, Arial in 14
    // points, not a default of its own.
    ASSERT_EQ(fonts.shown.size(), 1u);
    EXPECT_EQ(fonts.shown[0].family(), "Arial");
    EXPECT_EQ(fonts.shown[0].pointSize(), 14);
    EXPECT_EQ(doc.Store().Header(), before);

    // OK: the font, a margin and a flag are in the header file at once.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CPageSetupDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        Child<QPushButton>(*dialog, "headerFont")->click();
        Child<QLineEdit>(*dialog, "left")->setText(QStringLiteral("1.25"));
        Child<QCheckBox>(*dialog, "printDate")->setChecked(false);
        dialog->accept();
    });
    EXPECT_TRUE(EditPageSetup(doc.Store(), dialogs));
    // The header is read back from disk and compared with the one in memory. A change held only in
    // the store would pass the field checks but not this one.
    const std::optional<JournalHeader> stored =
        JournalHeader::FromBytes(testfiles::ReadAll(doc.Store().HeaderFilePath()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, doc.Store().Header());
    // 1.25 inches times 1440 twips.
    EXPECT_EQ(stored->leftMargin, 1800);
    EXPECT_EQ(stored->printEntryDate, 0);
    EXPECT_EQ(stored->headerFont.Face(), "Courier New");
    EXPECT_EQ(stored->headerFont.size, 16);
    EXPECT_EQ(stored->headerFont.bold, 1);
    EXPECT_EQ(stored->headerFont.italic, 1);
    EXPECT_EQ(stored->headerFont.underline, 0);
    // The new header font must not spill over into the footer's.
    EXPECT_EQ(stored->footerFont, before.footerFont);
}

TEST(PrintJournalDlg, EnablingAndChecks)
{
    ScriptedPrompts prompts;
    int pageSetups = 0;
    PrintDialogContext context;
    // The dialog reaches page setup and the topic list only through these callbacks, so the test
    // can count calls and supply topics without opening either.
    context.pageSetup = [&] { ++pageSetups; };
    context.topicList = [] { return std::optional<QString>(QStringLiteral("Work, Family")); };
    CPrintJournalDlg dialog(PrintOptions{}, context, prompts);
    EXPECT_EQ(dialog.windowTitle(), "Print your journal");
    auto* start = Child<QLineEdit>(dialog, "startDate");
    auto* filter = Child<QLineEdit>(dialog, "topicFilter");
    auto* topicList = Child<QPushButton>(dialog, "topicList");
    // The default options ask for neither a date range nor a topic filter, so the fields belonging
    // to them start disabled.
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(filter->isEnabled());
    EXPECT_FALSE(topicList->isEnabled());
    EXPECT_TRUE(Child<QRadioButton>(dialog, "currentEntry")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(dialog, "topicNames")->isChecked());
    auto* printTo = Child<QComboBox>(dialog, "printTo");
    ASSERT_EQ(printTo->count(), 5);
    EXPECT_EQ(printTo->itemText(3), "Text File (form feed separating entries)");
    EXPECT_EQ(printTo->itemText(4), "PDF File");

    Child<QRadioButton>(dialog, "dateRange")->setChecked(true);
    EXPECT_TRUE(start->isEnabled());
    Child<QRadioButton>(dialog, "exceptTopics")->setChecked(true);
    EXPECT_TRUE(filter->isEnabled());
    EXPECT_TRUE(topicList->isEnabled());
    topicList->click();
    // The text returned by the callback lands in the filter field, and it is also what the options
    // hold after OK.
    EXPECT_EQ(filter->text(), "Work, Family");
    Child<QPushButton>(dialog, "pageSetup")->click();
    EXPECT_EQ(pageSetups, 1);

    // The arrows stay within 1 to 32767; typed numbers go up to 1000000.
    auto* page = Child<QLineEdit>(dialog, "startingPage");
    // The arrows are tried at both ends of their range, where a further step must leave the number
    // as it is.
    page->setText(QStringLiteral("32767"));
    Child<QToolButton>(dialog, "pageUp")->click();
    EXPECT_EQ(page->text(), "32767");
    page->setText(QStringLiteral("1"));
    Child<QToolButton>(dialog, "pageDown")->click();
    EXPECT_EQ(page->text(), "1");

    // Each accept stops at the first problem and adds one message, so the list below also gives
    // the order of the checks. The bad date is reported only once the page number is valid; 500000
    // is beyond the arrows but allowed when typed.
    page->setText(QStringLiteral("abc"));
    dialog.accept();
    page->setText(QStringLiteral("0"));
    dialog.accept();
    page->setText(QStringLiteral("500000"));
    start->setText(QStringLiteral("no date"));
    dialog.accept();
    EXPECT_EQ(prompts.MessageTexts(),
              QStringList({"Please enter an integer.", "Please enter an integer between 1 and 1000000.",
                           "Invalid start date"}));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Only the start date is corrected. The end date stays empty, which leaves the range open and
    // is no error.
    start->setText(QStringLiteral("1998-03-04"));
    // The list's rows are in the order of the PrintOptions values, so a value serves directly as
    // an index.
    printTo->setCurrentIndex(PrintOptions::PdfFile);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Options().startingPage, 500000);
    EXPECT_EQ(dialog.Options().what, PrintOptions::DateRange);
    EXPECT_EQ(dialog.Options().startDate, JournalDate(1998, 3, 4));
    EXPECT_EQ(dialog.Options().topicMode, PrintOptions::ExceptTopics);
    EXPECT_EQ(dialog.Options().topicFilter, "Work, Family");
    EXPECT_EQ(dialog.Options().printTo, PrintOptions::PdfFile);
}

TEST(PrintJournalDlg, PreviewFixesThePrinterAndNoTopicListDisablesItsButton)
{
    ScriptedPrompts prompts;
    PrintDialogContext context;
    context.printerOnly = true;
    PrintOptions options;
    // A text target is asked for on purpose, to show that printerOnly overrides the options and
    // locks the list on the printer.
    options.printTo = PrintOptions::TextLines;
    options.topicMode = PrintOptions::OnlyTopics;
    CPrintJournalDlg dialog(options, context, prompts);
    EXPECT_EQ(Child<QComboBox>(dialog, "printTo")->currentIndex(), PrintOptions::Printer);
    EXPECT_FALSE(Child<QComboBox>(dialog, "printTo")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(dialog, "topicFilter")->isEnabled());
    // The filter can still be typed, as OnlyTopics needs one, but the context has no topicList
    // callback, so the button has nothing to call.
    EXPECT_FALSE(Child<QPushButton>(dialog, "topicList")->isEnabled());
}

} // namespace
