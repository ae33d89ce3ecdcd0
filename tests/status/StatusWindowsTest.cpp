/*
 * Opens the real progress, wait and printing windows over a small main window and checks what a
 * user would see: painted pixels, label texts, the cursor, focus, and whether the main window
 * takes input. Each status window lives as long as its wrapper object, which shows it on
 * construction and gives the owner back on destruction, so the scopes and the order of resets are
 * part of what is tested. Input is either sent directly or queued with a zero timer, to show which
 * calls let events through.
 */
#include "status/StatusWindows.h"
#include "status/CPleaseWaitDlg.h"
#include "status/CPrintingDlg.h"
#include "status/CProgressDlg.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A main window stand-in with a button, to see whether input reaches it.
class StatusWindows : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests can rely on a main
    // window that is on screen.
    void SetUp() override
    {
        main.resize(400, 300);
        button = new QPushButton(QStringLiteral("Go"), &main);
        button->setGeometry(10, 10, 80, 30);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    // True when a click and the space key on the main window's button both do nothing.
    bool MainIgnoresInput()
    {
        // One spy counts both the click and the key, so a single signal from either is enough to
        // return false. The button is never disabled itself; it goes dead through its parent.
        QSignalSpy clicks(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        return clicks.isEmpty();
    }

    // Owns the button as its child, which is why the raw pointer below is never deleted.
    QWidget main;
    QPushButton* button = nullptr;
};

// The limits here and in IsWhitish leave a gap: a blended edge pixel such as (150, 150, 255)
// counts as neither colour.
bool IsBlueish(QRgb c)
{
    return qRed(c) < 100 && qGreen(c) < 100 && qBlue(c) > 200;
}

bool IsWhitish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200;
}

} // namespace

// When the bar repaints is the state's to decide (tested with it); the window must paint every time it says so,
// before the call returns: the operation does not go back to the event loop.
TEST_F(StatusWindows, ProgressPaintsWheneverItsStateAsksBeforeTheCallReturns)
{
    QtProgressWindow window(&main, QStringLiteral("Saving current entry..."));
    CProgressDlg* dlg = window.Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Saving current entry..."));
    // Delivers the paints still pending from showing the window, so that they are not counted
    // against the calls below.
    QApplication::processEvents();

    // A second state fed with the same calls predicts which of them must paint.
    CProgressState expected;
    int paints = dlg->BarPaintCount();
    // The expected state's setter runs as the first argument, so its percentage is already up to
    // date when the body compares it. No events are processed in between: a paint that was merely
    // scheduled would leave the count too low.
    const auto check = [&](bool repaint, const char* step) {
        paints += repaint ? 1 : 0;
        EXPECT_EQ(dlg->BarPaintCount(), paints) << step;
        EXPECT_EQ(dlg->State().Percentage(), expected.Percentage()) << step;
    };
    window.SetProgressRange(2000);
    check(expected.SetProgressRange(2000), "range 2000");
    // With a range of 2000, 10 and 19 stay at 0 percent and must not paint; 20 reaches 1 percent,
    // and 2600 is capped at 100, so both paint.
    for (long long position : {10, 19, 20, 2600}) {
        window.SetProgressPos(position);
        check(expected.SetProgressPos(position), "position");
    }
    window.SetProgressRange(0);
    check(expected.SetProgressRange(0), "range 0");
    // Without a range the percentage stays at 0 for this position, so no paint is expected.
    window.SetProgressPos(50);
    check(expected.SetProgressPos(50), "position without a range");
}

TEST_F(StatusWindows, ProgressAtHalfSplitsBarAndLabelAtTheBarsEnd)
{
    QtProgressWindow window(&main, QStringLiteral("Packing Journal Files..."));
    CProgressDlg* dlg = window.Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    window.SetProgressRange(2000);
    window.SetProgressPos(1000);
    EXPECT_EQ(ProgressLabel(dlg->State().Percentage()), QStringLiteral(" 50%"));

    // The pixel checks use widget coordinates directly on this image, which fits a device pixel
    // ratio of 1.
    const QImage image = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    testgui::SaveScreenshot(image, QStringLiteral("progress-50.png"));

    const QRect bar = dlg->Bar();
    ASSERT_GT(bar.width(), 100);
    // The position is half the range, so this is the first column after the filled part: a bar
    // starting at 10 and 200 wide splits at 110.
    const int split = bar.left() + bar.width() / 2;
    // Counts per part: background pixels, and pixels of the label in the other colour.
    int leftBlue = 0, leftWhite = 0, rightBlue = 0, rightWhite = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x <= bar.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            // Blue and white blend only along one line: anything else is a stray colour.
            ASSERT_EQ(qRed(c), qGreen(c)) << x << "," << y;
            ASSERT_GT(qBlue(c), 200) << x << "," << y;
            if (x < split) {
                leftBlue += IsBlueish(c);
                leftWhite += IsWhitish(c);
            } else {
                rightBlue += IsBlueish(c);
                rightWhite += IsWhitish(c);
            }
        }
    }
    // Right at the bar's end the background changes colour: the last blue column, then the first white one.
    for (int y : {bar.top(), bar.bottom()}) {
        // The outermost rows serve here because the check needs bare background on both sides of
        // the split, not strokes of the label.
        EXPECT_TRUE(IsBlueish(image.pixel(split - 1, y))) << y;
        EXPECT_TRUE(IsWhitish(image.pixel(split, y))) << y;
    }
    // The number of pixels in one half. Three quarters must be plain background, which leaves the
    // rest for the label and its blended edges: 100 columns by 20 rows are 2000 pixels, of which
    // more than 1500 must match.
    const int half = bar.height() * (bar.width() / 2);
    EXPECT_GT(leftBlue, half * 3 / 4);
    EXPECT_GT(rightWhite, half * 3 / 4);
    EXPECT_GT(leftWhite, 10) << "no white label in the blue part";
    EXPECT_GT(rightBlue, 10) << "no blue label in the white part";

    // The label's text lies on both sides of the split: white pixels near it on the left, blue ones on the right.
    const auto textNear = [&](int from, int to, bool (*colour)(QRgb)) {
        // Counts matching pixels over the full height of the bar, from the first column up to but
        // not including the last.
        int n = 0;
        for (int y = bar.top(); y <= bar.bottom(); ++y)
            for (int x = from; x < to; ++x)
                n += colour(image.pixel(x, y));
        return n;
    };
    // Half a label width on each side of the split must hold text, while beyond a full label width
    // no pixel may have the label's colour. QRect::right() is the last column inside the bar,
    // hence the + 1 for the open end.
    const int labelWidth = dlg->fontMetrics().horizontalAdvance(QStringLiteral(" 50%"));
    EXPECT_GT(textNear(split - labelWidth / 2, split, IsWhitish), 0);
    EXPECT_GT(textNear(split, split + labelWidth / 2, IsBlueish), 0);
    EXPECT_EQ(textNear(bar.left(), split - labelWidth, IsWhitish), 0);
    EXPECT_EQ(textNear(split + labelWidth, bar.right() + 1, IsBlueish), 0);
}

TEST_F(StatusWindows, EscapeDoesNotEndTheProgressWindowButACloseRequestDoes)
{
    QtProgressWindow window(&main, QStringLiteral("Converting journal..."));
    CProgressDlg* dlg = window.Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    // The keys leave a cancel request on record, but the window stays and the owner remains
    // disabled.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg->CancelRequested());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(main.isEnabled());

    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(main.isEnabled());
    // The operation goes on driving a window that is gone.
    window.SetProgressPos(50);
    QApplication::processEvents();
    // Repeated after events have been processed, so that both the moment of closing and the time
    // after it are covered.
    window.SetProgressPos(60);
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(StatusWindows, EachWindowDisablesItsOwnerUntilItIsClosed)
{
    // Each function holds its window in a local pointer, so the window is already gone when the
    // loop below looks at the main window again.
    const std::function<void()> opens[] = {
        [this] {
            auto w = std::make_unique<QtProgressWindow>(&main, QStringLiteral("Creating Journal..."));
            EXPECT_TRUE(w->Dialog()->isVisible());
            EXPECT_FALSE(main.isEnabled());
            EXPECT_TRUE(MainIgnoresInput());
        },
        [this] {
            auto w = std::make_unique<QtWaitWindow>(&main, QStringLiteral("Searching..."), nullptr);
            EXPECT_TRUE(w->Dialog()->isVisible());
            // The status window must stay enabled while its owner is not, or its Cancel button
            // could not be pressed.
            EXPECT_TRUE(w->Dialog()->isEnabled());
            EXPECT_FALSE(main.isEnabled());
            EXPECT_TRUE(MainIgnoresInput());
        },
        [this] {
            auto w = std::make_unique<QtPrintingWindow>(&main);
            EXPECT_TRUE(w->Dialog()->isVisible());
            EXPECT_TRUE(w->Dialog()->isEnabled());
            EXPECT_FALSE(main.isEnabled());
            EXPECT_TRUE(MainIgnoresInput());
        },
    };
    for (const auto& open : opens) {
        open();
        EXPECT_TRUE(main.isEnabled());
        // This also proves that the input check can fail: the same click and key do reach the
        // button once the window is closed.
        EXPECT_FALSE(MainIgnoresInput());
    }
}

TEST_F(StatusWindows, TheOwnersFocusComesBackWhenTheLastWindowCloses)
{
    auto* edit = new QLineEdit(&main);
    edit->setGeometry(10, 50, 200, 30);
    edit->show();
    main.activateWindow();
    edit->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // QWidget::focusWidget() is the child the window remembers for itself, so it can be asked even
    // while another window is active.
    ASSERT_EQ(main.focusWidget(), edit);
    {
        auto wait = std::make_unique<QtWaitWindow>(&main, QStringLiteral("Importing..."), nullptr);
        auto progress = std::make_unique<QtProgressWindow>(&main, QStringLiteral("Saving current entry..."));
        // The window opened first goes first, and the other follows at the closing brace. The
        // remembered focus must therefore survive a close that is not the last.
        wait.reset();
    }
    EXPECT_EQ(main.focusWidget(), edit);
    // Active again (the window manager's part once the status window is gone), typing goes on where it stopped.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    EXPECT_TRUE(edit->hasFocus());
    // The keys go to whichever widget the application says has the focus, as a user's would,
    // instead of straight to the edit field.
    if (QWidget* focus = QApplication::focusWidget())
        QTest::keyClicks(focus, QStringLiteral("ok"));
    EXPECT_EQ(edit->text(), QStringLiteral("ok"));
}

TEST_F(StatusWindows, OwnerStaysDisabledUntilTheLastOfNestedWindowsCloses)
{
    auto wait = std::make_unique<QtWaitWindow>(&main, QStringLiteral("Importing..."), nullptr);
    // A window opened while the wait window is the active one belongs to the main window too.
    auto progress = std::make_unique<QtProgressWindow>(StatusWindowOwner(wait->Dialog()),
                                                       QStringLiteral("Saving current entry..."));
    // The wait window was passed through StatusWindowOwner, which led back to the main window.
    // Were the wait window itself the owner, it would be disabled and its Cancel button dead.
    EXPECT_EQ(progress->Dialog()->Owner(), &main);
    EXPECT_TRUE(wait->Dialog()->isEnabled());
    progress.reset();
    EXPECT_FALSE(main.isEnabled());
    wait.reset();
    EXPECT_TRUE(main.isEnabled());

    // Closed in the other order.
    wait = std::make_unique<QtWaitWindow>(&main, QStringLiteral("Importing..."), nullptr);
    progress = std::make_unique<QtProgressWindow>(&main, QStringLiteral("Saving current entry..."));
    // The second window still holds the owner, so closing the first one must not enable it.
    wait.reset();
    EXPECT_FALSE(main.isEnabled());
    progress.reset();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(StatusWindows, PleaseWaitReportsTwoCancelsOnce)
{
    // Declared before the window that keeps using it, so that it is destroyed after it.
    ScriptedPrompts prompts;
    QtWaitWindow window(&main, QStringLiteral("Searching..."), &prompts);
    CPleaseWaitDlg* dlg = window.Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Please Wait..."));
    EXPECT_EQ(dlg->Line1(), QStringLiteral("Searching..."));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // The result tells whether the operation has been cancelled, not whether the text changed.
    EXPECT_FALSE(window.UpdateWaitText(QStringLiteral("Entries searched: 10")));
    EXPECT_EQ(dlg->Line2(), QStringLiteral("Entries searched: 10"));
    EXPECT_TRUE(prompts.Messages().empty());
    testgui::SaveScreenshot(dlg->grab().toImage(), QStringLiteral("please-wait.png"));

    // The press waits in the event queue until UpdateWaitText lets input through (at a call a millisecond or more
    // after the last that did), and counts at once.
    QTimer::singleShot(0, dlg->CancelButton(), [dlg] { QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton); });
    // Sleeps without processing events, so the queued click is still waiting when the next call
    // begins.
    QTest::qSleep(2);
    EXPECT_TRUE(window.UpdateWaitText(QStringLiteral("Entries searched: 20")));
    ASSERT_EQ(prompts.MessageTexts(), QStringList{QStringLiteral("Operation cancelled.")});
    EXPECT_EQ(prompts.Messages()[0].icon, CUserPrompts::Icon::Information);
    EXPECT_EQ(prompts.Messages()[0].buttons, CUserPrompts::Buttons::Ok);

    // Two more cancels, by mouse and by key: the call goes on returning true, but the prompts
    // still hold the one message.
    QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_TRUE(window.UpdateWaitText(QStringLiteral("Entries searched: 20")));
    EXPECT_EQ(prompts.Messages().size(), 1u);
    EXPECT_TRUE(dlg->isVisible());

    // Closes the dialog while its wrapper is still alive. The wrapper must then have no dialog,
    // and the cursor and the owner must be restored without waiting for its destructor.
    CloseModelessWindow(dlg);
    EXPECT_EQ(window.Dialog(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(main.isEnabled());
}

// Without prompts to report it through, the window shows the cancel in a message box of its own.
TEST_F(StatusWindows, PleaseWaitEscapeCancelsAndShowsTheCancelInAMessageBox)
{
    auto wait = std::make_unique<QtWaitWindow>(&main, QStringLiteral("Importing..."), nullptr);
    auto* dlg = wait->Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(dlg->Line1(), QStringLiteral("Importing..."));

    // The callback lets the helper make the UpdateWaitText calls itself, since the message box
    // appears inside such a call.
    const testgui::MessageBoxCloser::Box box =
        testgui::ExpectEscapeCancelsInItsOwnBox(dlg, [&](const QString& text) { return wait->UpdateWaitText(text); });
    // The box has an arrow cursor, and afterwards the wait cursor must be back, as checked below.
    EXPECT_EQ(box.cursor, Qt::ArrowCursor);
    QTest::keyClick(dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    wait.reset();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(StatusWindows, PrintingShowsItsSixLinesAndOnlyRecordsTheCancel)
{
    // Held by its interface, as the calls below use it; the cast to reach the dialog throws if the
    // type is another.
    std::unique_ptr<CPrintingWindow> printing = std::make_unique<QtPrintingWindow>(&main);
    auto* dlg = dynamic_cast<QtPrintingWindow&>(*printing).Dialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Printing..."));
    // Indexes 0 to 3 fill the second, fourth, fifth and sixth label; the first and third are the
    // fixed words. A null text leaves its label in place but empty, and index 4 is out of range
    // and changes nothing.
    printing->SetLine(0, QStringLiteral("Journal"));
    printing->SetLine(1, QStringLiteral("DIARY.TXT"));
    printing->SetLine(2, QString());
    printing->SetLine(3, QStringLiteral("Wednesday March 4, 1998"));
    printing->SetLine(4, QStringLiteral("ignored"));

    auto labels = dlg->findChildren<QLabel*>();
    // The children come in no promised order on screen, so they are sorted from top to bottom
    // before the comparison.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList lines;
    for (QLabel* label : labels) {
        lines << label->text();
        EXPECT_TRUE(label->alignment() & Qt::AlignHCenter);
    }
    EXPECT_EQ(lines, (QStringList{"Printing", "Journal", "to", "DIARY.TXT", "", "Wednesday March 4, 1998"}));
    EXPECT_GT(dlg->CancelButton()->y(), labels.back()->y());
    testgui::SaveScreenshot(dlg->grab().toImage(), QStringLiteral("printing.png"));

    // Input gets through only when the print engine lets it.
    QTimer::singleShot(0, dlg->CancelButton(), [dlg] { QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton); });
    // Asking for the cancel does not process events, so the queued click has not arrived yet;
    // ProcessInput delivers it.
    EXPECT_FALSE(printing->Cancelled());
    printing->ProcessInput();
    EXPECT_TRUE(printing->Cancelled());
    EXPECT_TRUE(dlg->isVisible());

    // Escape and the close box only cancel too.
    auto again = std::make_unique<QtPrintingWindow>(&main);
    QTest::keyClick(again->Dialog(), Qt::Key_Escape);
    EXPECT_TRUE(again->Cancelled());
    auto third = std::make_unique<QtPrintingWindow>(&main);
    // close() returns false because the window refuses the close event and records a cancel
    // instead.
    EXPECT_FALSE(third->Dialog()->close());
    EXPECT_TRUE(third->Cancelled());
    EXPECT_TRUE(third->Dialog()->isVisible());
    third.reset();
    again.reset();
    // Three printing windows shared the owner, and the first is still open.
    EXPECT_FALSE(main.isEnabled());
    printing.reset();
    EXPECT_TRUE(main.isEnabled());
}
