#include "ScriptedFontChooser.h"
#include "editor/CEntryFontDlg.h"
#include "editor/CFindReplaceDlg.h"
#include "editor/CJournalCntrItem.h"
#include "editor/CJournalView.h"
#include "editor/CObjectPropertiesDlg.h"
#include "editor/EditorCommands.h"
#include "editor/EntryFonts.h"
#include "editor/EntryFormatting.h"
#include "editor/TriStateAction.h"
#include "rtf/EntryPictures.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "support/ModalDialogs.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

using namespace cmd;

// A view over a text of its own, shown so that QTest input reaches it.
class EditorTest : public ::testing::Test
{
protected:
    // view is built from the other two members, so text and prompts are declared before it: they
    // exist first and are destroyed last.
    EditorTest() : view(&text, prompts)
    {
        view.resize(600, 400);
        view.show();
        view.setFocus();
    }

    void Type(const QString& chars) { QTest::keyClicks(&view, chars); }
    // The anchor goes to from and the caret to to. With both the same, as in Select(5, 5), there
    // is only a caret and nothing is selected.
    void Select(int from, int to)
    {
        QTextCursor cursor(&text);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    QTextCharFormat FormatAt(int position)
    {
        QTextCursor cursor(&text);
        // charFormat() describes the character before the cursor, so the cursor goes one further:
        // FormatAt(0) stands at position 1 and reads the first character.
        cursor.setPosition(position + 1);
        return cursor.charFormat();
    }
    QTextBlock Block(int n) { return text.findBlockByNumber(n); }

    QTextDocument text;
    ScriptedPrompts prompts;
    CJournalView view;
};

// A toggle on a mixed selection first turns the effect on everywhere, and only the next one turns
// it off. The text has 18 characters, with "strong" from 6 to 12.
TEST_F(EditorTest, CharacterEffectOnAPartlyFormattedSelection)
{
    struct Case
    {
        int command;
        CharEffect effect;
    } cases[] = {{Bold, CharEffect::Bold}, {Italic, CharEffect::Italic}, {Underline, CharEffect::Underline}};
    for (const Case& c : cases) {
        text.clear();
        Type("plain strong plain");
        // "strong" gets the effect, the first word is struck out: the toggle must leave that alone.
        Select(6, 12);
        view.ExecuteCommand(c.command);
        Select(0, 5);
        QTextCharFormat strike;
        strike.setFontStrikeOut(true);
        QTextCursor cursor = view.textCursor();
        // Merging adds the strike-out alone; setting the format would wipe out whatever else the
        // characters carry.
        cursor.mergeCharFormat(strike);

        Select(0, 18);
        EXPECT_EQ(view.CommandState(c.command), TriState::Mixed);
        QAction action;
        view.UpdateAction(action, c.command);
        EXPECT_EQ(ShownTriState(action), TriState::Mixed);
        // Mixed leaves the action unchecked, just as Off does, so ShownTriState is needed to tell
        // the two apart.
        EXPECT_FALSE(action.isChecked());
        view.ExecuteCommand(c.command);
        EXPECT_EQ(view.CommandState(c.command), TriState::On);
        view.UpdateAction(action, c.command);
        EXPECT_TRUE(action.isChecked());
        for (int i : {0, 7, 14})
            EXPECT_EQ(CharEffectState(QTextCursor(text.findBlock(i)), c.effect), TriState::On);
        EXPECT_TRUE(FormatAt(2).fontStrikeOut());
        EXPECT_FALSE(FormatAt(14).fontStrikeOut());

        view.ExecuteCommand(c.command);
        EXPECT_EQ(view.CommandState(c.command), TriState::Off);
        EXPECT_TRUE(FormatAt(2).fontStrikeOut());
        // One undo step brings the mixed selection back.
        text.undo();
        // The undo before this takes back turning the effect off, and this one takes back turning
        // it on.
        text.undo();
        Select(0, 18);
        EXPECT_EQ(view.CommandState(c.command), TriState::Mixed);
    }
}

TEST_F(EditorTest, BoldWithoutSelectionChangesWhatIsTyped)
{
    Type("a");
    // Without a selection the command sets the format for what is typed next. The state reports On
    // at once, although no character is bold yet, and the letter already there must stay as it
    // was.
    view.ExecuteCommand(Bold);
    EXPECT_EQ(view.CommandState(Bold), TriState::On);
    Type("b");
    EXPECT_LT(FormatAt(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(1).fontWeight(), QFont::Bold);
}

TEST(TriStateAction, MixedIsDrawnDifferentlyFromOnAndOff)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::white);
    QAction action(QIcon(pixmap), "&Bold");
    // Takes the icon afresh at each call, because showing a state may give the action another
    // icon.
    auto image = [&] { return action.icon().pixmap(16, 16).toImage(); };
    const QImage plain = image();
    ShowTriState(action, TriState::On);
    EXPECT_TRUE(action.isChecked());
    EXPECT_EQ(image(), plain);
    ShowTriState(action, TriState::Mixed);
    EXPECT_FALSE(action.isChecked());
    EXPECT_EQ(ShownTriState(action), TriState::Mixed);
    EXPECT_NE(image(), plain);
    ShowTriState(action, TriState::Off);
    EXPECT_FALSE(action.isChecked());
    // Off must bring back the very first picture, so the one for Mixed has to be made without
    // losing the original.
    EXPECT_EQ(image(), plain);
    EXPECT_EQ(ShownTriState(action), TriState::Off);
}

TEST_F(EditorTest, BulletsGiveAndTakeTheirIndents)
{
    Type("first");
    QTest::keyClick(&view, Qt::Key_Return);
    Type("second");
    // The first paragraph starts indented: removing the bullet takes that indent away too.
    SetIndents(Block(0), {720, 0});

    // A caret alone is enough: the command works on the paragraph it stands in and leaves the
    // second one without a bullet.
    Select(0, 0);
    EXPECT_EQ(view.CommandState(Bullets), TriState::Off);
    view.ExecuteCommand(Bullets);
    ASSERT_NE(Block(0).textList(), nullptr);
    EXPECT_EQ(Block(0).textList()->format().style(), QTextListFormat::ListDisc);
    // The left indent of 720 twips stays and the bullet adds its hanging indent. RTF measures the
    // left edge to the hanging lines, so it says 720 + 360 = 1080 for \li and -360 for \fi.
    EXPECT_EQ(IndentsOf(Block(0)), (ParagraphIndents{720, kBulletIndentTwips}));
    EXPECT_EQ(Block(1).textList(), nullptr);
    // The entry's RTF has the same indents, and reads back to them.
    const QByteArray rtf = WriteRtf(text);
    EXPECT_TRUE(rtf.contains("\\li1080")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("\\fi-360"));
    QTextDocument loaded;
    ASSERT_TRUE(ReadRtf(loaded, rtf));
    ASSERT_NE(loaded.firstBlock().textList(), nullptr);
    EXPECT_EQ(IndentsOf(loaded.firstBlock()), (ParagraphIndents{720, kBulletIndentTwips}));

    // "first" and its break fill positions 0 to 5, so a selection up to 10 reaches into "second".
    // One paragraph has a bullet and the other has none, which makes the state Mixed.
    Select(0, 10);
    EXPECT_EQ(view.CommandState(Bullets), TriState::Mixed);
    view.ExecuteCommand(Bullets);
    EXPECT_EQ(view.CommandState(Bullets), TriState::On);
    // This paragraph had no indent before, so its left indent stays 0 and only the hanging part is
    // added.
    EXPECT_EQ(IndentsOf(Block(1)), (ParagraphIndents{0, kBulletIndentTwips}));

    view.ExecuteCommand(Bullets);
    EXPECT_EQ(view.CommandState(Bullets), TriState::Off);
    for (int n : {0, 1}) {
        EXPECT_EQ(Block(n).textList(), nullptr);
        // Taking the bullets away sets both indents to 0, including the 720 the first paragraph
        // had before it got its bullet.
        EXPECT_EQ(IndentsOf(Block(n)), (ParagraphIndents{0, 0}));
    }
}

// Where each paragraph's first and second lines start, as laid out.
std::vector<std::pair<qreal, qreal>> LineStarts(QTextDocument& doc)
{
    // One fixed width makes lines wrap at the same places in every document that is compared.
    doc.setTextWidth(300);
    std::vector<std::pair<qreal, qreal>> starts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // The rectangle itself is not needed. Asking for it makes Qt lay out the block, which it
        // may have put off, and without that there might be no line to ask about.
        doc.documentLayout()->blockBoundingRect(b);
        const QTextLayout* layout = b.layout();
        // A second value of -1 stands for a paragraph of just one line.
        starts.emplace_back(layout->lineAt(0).x(), layout->lineCount() > 1 ? layout->lineAt(1).x() : -1);
    }
    return starts;
}

TEST_F(EditorTest, ABulletListLooksTheSameAfterSavingAndLoading)
{
    const QString longLine = QStringLiteral("a line long enough to wrap onto a second line at this width ");
    Type(QStringLiteral("before"));
    for (int n = 0; n < 3; ++n) {
        QTest::keyClick(&view, Qt::Key_Return);
        Type(longLine);
    }
    // The last paragraph gets an indent of its own, so the list mixes two left edges.
    SetIndents(Block(3), {720, 0});
    Select(Block(1).position(), Block(3).position());
    view.ExecuteCommand(Bullets);
    const auto shown = LineStarts(text);
    // Makes sure the bullets moved the line at all; otherwise two unindented layouts would agree
    // and prove nothing.
    ASSERT_GT(shown[1].first, 0);
    // Saved and loaded twice, as moving away from the day and back twice does.
    QByteArray rtf = WriteRtf(text);
    for (int round = 0; round < 2; ++round) {
        QTextDocument loaded;
        // Text without a font of its own is measured in the default font, so both documents need
        // the same one to wrap alike.
        loaded.setDefaultFont(text.defaultFont());
        ASSERT_TRUE(ReadRtf(loaded, rtf));
        const auto again = LineStarts(loaded);
        ASSERT_EQ(again.size(), shown.size());
        for (size_t i = 0; i < shown.size(); ++i) {
            // Half a pixel allows for the rounding between pixels and the whole twips that RTF
            // holds.
            EXPECT_NEAR(again[i].first, shown[i].first, 0.5) << "paragraph " << i << " round " << round;
            EXPECT_NEAR(again[i].second, shown[i].second, 0.5) << "paragraph " << i << " round " << round;
        }
        // The second round reads what was written from the loaded document, so a shift that grows
        // with each save would show.
        rtf = WriteRtf(loaded);
    }
}

// A paragraph without a hanging indent is given the bullet's, but one that already has its own,
// 500 here, keeps it.
TEST_F(EditorTest, AParagraphKeepsItsHangingIndentWhenBulleted)
{
    Type("hanging");
    SetIndents(Block(0), {200, 500});
    view.ExecuteCommand(Bullets);
    ASSERT_NE(Block(0).textList(), nullptr);
    EXPECT_EQ(IndentsOf(Block(0)), (ParagraphIndents{200, 500}));
}

TEST_F(EditorTest, AlignmentStatesOverSeveralParagraphs)
{
    Type("one");
    QTest::keyClick(&view, Qt::Key_Return);
    Type("two");
    // "one" and its break fill positions 0 to 3, so 0 to 5 covers part of both paragraphs.
    // Alignment belongs to whole paragraphs, so that is enough to change both.
    Select(0, 5);
    EXPECT_EQ(view.CommandState(AlignLeft), TriState::On);
    EXPECT_EQ(view.CommandState(AlignCenter), TriState::Off);
    view.ExecuteCommand(AlignCenter);
    EXPECT_EQ(view.CommandState(AlignCenter), TriState::On);
    EXPECT_EQ(view.CommandState(AlignLeft), TriState::Off);
    Select(5, 5);
    view.ExecuteCommand(AlignRight);
    Select(0, 5);
    // With one paragraph centred and the other on the right, all three commands report Mixed, even
    // AlignLeft, which neither of them has.
    for (int command : {AlignLeft, AlignRight, AlignCenter})
        EXPECT_EQ(view.CommandState(command), TriState::Mixed);
    EXPECT_EQ(Block(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(TimeStamp, ShortTimeWithoutSecondsAndABlank)
{
    // An afternoon hour and seconds other than 0 make both the 12-hour form and any seconds left
    // in the text visible.
    const QTime time(14, 35, 27);
    struct Case
    {
        QLocale locale;
        QString expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:35 PM "},
        {QLocale(QLocale::German, QLocale::Germany), "14:35 "},
        // The C locale's short form has seconds.
        {QLocale::c(), "14:35 "},
    };
    for (const Case& c : cases) {
        QString got = FormatTimeStamp(time, c.locale);
        // Newer locale data puts a narrow no-break space before PM.
        got.replace(QChar(0x202f), QLatin1Char(' '));
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(EditorTest, InsertTimeReplacesTheSelectionAndSurvivesUndo)
{
    Type("before XXX after");
    // Cleared so that the modified state checked below can only come from inserting the time.
    text.setModified(false);
    Select(7, 10);
    QTest::keyClick(&view, Qt::Key_F2);
    // Only the length of this text is compared, as the minute may turn between the key stroke and
    // this line.
    const QString stamp = FormatTimeStamp(QTime::currentTime());
    const QString shown = EntryPlainText(text);
    EXPECT_TRUE(shown.startsWith("before ")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("XXX"));
    EXPECT_TRUE(shown.endsWith(" after"));
    EXPECT_EQ(shown.size(), QString("before  after").size() + stamp.size());
    EXPECT_TRUE(text.isModified());
    // Inserting the time is not undoable and it ends the undo history before it as well: the
    // command is off, and a direct undo() changes nothing, not even the typing.
    EXPECT_FALSE(view.IsCommandEnabled(EditUndo));
    text.undo();
    EXPECT_EQ(EntryPlainText(text), shown);
}

TEST_F(EditorTest, FindNextToTheEndOfTheEntry)
{
    Type("Cat category cat. CAT");
    view.moveCursor(QTextCursor::Start);
    // The options are the text, match case, whole word and down. Without limits the matches are at
    // 0 (Cat), 4 (the start of category), 13 (cat) and 18 (CAT). Match case drops 0 and 18, whole
    // word drops 4, and both together leave 13.
    struct Case
    {
        FindOptions options;
        std::vector<int> starts;
    } cases[] = {
        {{"cat", false, false, true}, {0, 4, 13, 18}},
        {{"cat", true, false, true}, {4, 13}},
        {{"cat", false, true, true}, {0, 13, 18}},
        {{"cat", true, true, true}, {13}},
    };
    for (const Case& c : cases) {
        prompts.Clear();
        view.moveCursor(QTextCursor::Start);
        view.SetLastFind(c.options);
        std::vector<int> starts;
        while (view.FindNext())
            starts.push_back(view.textCursor().selectionStart());
        EXPECT_EQ(starts, c.starts) << c.options.matchCase << c.options.wholeWord;
        // FindNext returns false only at the end of the search, where it also shows its message,
        // so each search leaves exactly one.
        ASSERT_EQ(prompts.Messages().size(), 1u);
        EXPECT_EQ(prompts.Messages()[0].text, "Quillora has finished searching this entry.");
        EXPECT_EQ(prompts.Messages()[0].icon, CUserPrompts::Icon::Information);
    }
    // Upwards from the end.
    view.moveCursor(QTextCursor::End);
    view.SetLastFind({"cat", true, false, false});
    ASSERT_TRUE(view.FindNext());
    // With match case on, the CAT at 18 is passed over although it is nearer to the end.
    EXPECT_EQ(view.textCursor().selectionStart(), 13);
}

// The matches are at 0, 8 and 16 and the caret starts at 5. Downwards that gives 8 and 16, then 0
// after going round; upwards it gives 0, then 16 and 8. The next match would lie beyond the
// starting point, so the search ends there.
TEST_F(EditorTest, FindNextGoesOnFromTheStartOnceAndStopsWhereItBegan)
{
    Type("cat one cat two cat");
    for (const bool down : {true, false}) {
        prompts.Clear();
        Select(5, 5);
        view.SetLastFind({"cat", false, false, down});
        std::vector<int> starts;
        // The limit of 10 stops the loop should the search go round without end.
        while (view.FindNext() && starts.size() < 10)
            starts.push_back(view.textCursor().selectionStart());
        EXPECT_EQ(starts, down ? std::vector<int>({8, 16, 0}) : std::vector<int>({0, 16, 8})) << down;
        EXPECT_EQ(prompts.MessageTexts(), QStringList{QString::fromLatin1(kFinishedSearching)});
    }
    // A caret moved by the user starts a new search from there.
    prompts.Clear();
    view.SetLastFind({"cat", false, false, true});
    Select(5, 5);
    ASSERT_TRUE(view.FindNext());
    // Moving the caret drops the old starting point of 5. Going on from 17 the search finds
    // nothing further down and comes round to 0.
    Select(17, 17);
    ASSERT_TRUE(view.FindNext());
    EXPECT_EQ(view.textCursor().selectionStart(), 0);
    EXPECT_TRUE(view.FindNext());
    EXPECT_TRUE(view.FindNext());
    // The match from 16 to 19 lies across the new starting point at 17. It is still found, once,
    // and only then does the search end.
    EXPECT_EQ(view.textCursor().selectionStart(), 16);
    EXPECT_FALSE(view.FindNext());
}

TEST_F(EditorTest, ReplaceAndReplaceAll)
{
    Type("a cat, a cat, a dog");
    view.moveCursor(QTextCursor::Start);
    view.SetLastFind({"cat", false, true, true});
    ASSERT_TRUE(view.FindNext());
    EXPECT_TRUE(view.ReplaceCurrent("cats"));
    EXPECT_EQ(EntryPlainText(text), "a cats, a cat, a dog");
    // Replace also found the next one.
    EXPECT_EQ(view.textCursor().selectedText(), "cat");

    // Whole word matters here: without it the a inside "cats", "cat" and "and"-like words would be
    // replaced as well, and the count would not be 3.
    view.SetLastFind({"a", false, true, true});
    EXPECT_EQ(view.ReplaceAll("an"), 3);
    EXPECT_EQ(EntryPlainText(text), "an cats, an cat, an dog");
    // All three replacements are one undo step, and the earlier change of "cat" to "cats" is a
    // step of its own that stays.
    text.undo();
    EXPECT_EQ(EntryPlainText(text), "a cats, a cat, a dog");
}

TEST_F(EditorTest, ContextMenuHasItsItemsInOrder)
{
    std::unique_ptr<QMenu> menu(view.CreateContextMenu(nullptr));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QString("-") : action->text());
    EXPECT_EQ(texts, QStringList({"&Topic list", "&Bookmarks", "Thought of the &Day", "&Insert time", "-", "C&ut",
                                  "&Copy", "&Paste", "-", "&Font..."}));
    // Nothing selected: nothing to cut or copy. Alone, the view has no topic list, bookmarks or thought.
    EXPECT_FALSE(menu->actions()[5]->isEnabled());
    EXPECT_FALSE(menu->actions()[6]->isEnabled());
    for (int i : {0, 1, 2})
        EXPECT_FALSE(menu->actions()[i]->isEnabled()) << i;
    EXPECT_TRUE(menu->actions()[3]->isEnabled());
    // Where the view sits the items follow its command states.
    view.SetCommandStates([](int id) { return id != Bookmarks; });
    menu.reset(view.CreateContextMenu(nullptr));
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());

    std::vector<int> passedOn;
    QObject::connect(&view, &CJournalView::commandRequested, [&](int id) { passedOn.push_back(id); });
    menu->actions()[0]->trigger();
    menu->actions()[3]->trigger();
    // The view cannot show a topic list, so it passes that command on through the signal.
    // Inserting the time is its own work: no id is passed on for it, and the text is no longer
    // empty.
    EXPECT_EQ(passedOn, std::vector<int>{TopicList});
    EXPECT_FALSE(EntryPlainText(text).isEmpty());
}

TEST_F(EditorTest, EditingCommandsFollowTheSelectionAndTheClipboard)
{
    // The clipboard is shared by the whole program, so whatever an earlier test left on it has to
    // go first.
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(view.IsCommandEnabled(EditUndo));
    EXPECT_FALSE(view.IsCommandEnabled(EditPaste));
    EXPECT_FALSE(view.IsCommandEnabled(EditLinks));
    Type("some words");
    EXPECT_TRUE(view.IsCommandEnabled(EditUndo));
    EXPECT_FALSE(view.IsCommandEnabled(EditCopy));
    view.ExecuteCommand(EditSelectAll);
    EXPECT_TRUE(view.IsCommandEnabled(EditCut));
    EXPECT_TRUE(view.IsCommandEnabled(EditCopy));
    view.ExecuteCommand(Bold);
    view.ExecuteCommand(EditCopy);
    EXPECT_TRUE(view.IsCommandEnabled(EditPaste));
    // The clipboard carries the entry's own RTF, and Paste Special offers the three kinds it can.
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->formats().contains("text/rtf"));
    EXPECT_TRUE(view.PasteKindsAvailable().contains(CJournalView::PasteKind::PlainText));
    view.moveCursor(QTextCursor::End);
    ASSERT_TRUE(view.PasteAs(CJournalView::PasteKind::PlainText));
    EXPECT_EQ(EntryPlainText(text), "some wordssome words");
    EXPECT_FALSE(view.IsCommandEnabled(EditLinks));

    // A change of the clipboard from elsewhere renews the states and says so.
    int announced = 0;
    QObject::connect(&view, &CJournalView::commandStatesChanged, [&] { ++announced; });
    QGuiApplication::clipboard()->clear();
    // Counts at least one signal and not exactly one, as a clipboard change may be announced more
    // than once.
    EXPECT_GT(announced, 0);
    EXPECT_FALSE(view.IsCommandEnabled(EditPaste));
    EXPECT_FALSE(view.IsCommandEnabled(EditPasteSpecial));
    QGuiApplication::clipboard()->setText("plain words");
    EXPECT_TRUE(view.IsCommandEnabled(EditPaste));
    // Text from elsewhere brings no RTF with it, so plain text is the only kind left to offer.
    EXPECT_EQ(view.PasteKindsAvailable(), QList<CJournalView::PasteKind>{CJournalView::PasteKind::PlainText});
    view.setReadOnly(true);
    // The clipboard still holds text, so it is the read-only view alone that turns Paste off.
    EXPECT_FALSE(view.IsCommandEnabled(EditPaste));
}

TEST_F(EditorTest, FontForTheSelection)
{
    auto chooser = std::make_shared<ScriptedFontChooser>();
    view.SetFontChooser(chooser);
    Type("abc def");
    Select(4, 7);
    view.ExecuteCommand(FormatFont);
    ASSERT_EQ(chooser->shown.size(), 1u); // Cancel
    chooser->answer = FontChoice{"Liberation Serif", 18, QColor(0, 128, 0), 400, true, true, true};
    view.ExecuteCommand(FormatFont);
    const QTextCharFormat format = FormatAt(5);
    EXPECT_EQ(format.fontFamilies().toStringList().value(0), "Liberation Serif");
    EXPECT_EQ(format.fontPointSize(), 18);
    EXPECT_EQ(format.foreground().color(), QColor(0, 128, 0));
    EXPECT_TRUE(format.fontItalic() && format.fontUnderline() && format.fontStrikeOut());
    // Character 1 is in "abc", outside the selection from 4 to 7.
    EXPECT_FALSE(FormatAt(1).fontStrikeOut());
}

TEST_F(EditorTest, FontOnAMixedSelectionChangesOnlyWhatTheUserSet)
{
    auto chooser = std::make_shared<ScriptedFontChooser>();
    view.SetFontChooser(chooser);
    Type("plain ");
    QTextCharFormat loud;
    loud.setFontWeight(QFont::Bold);
    loud.setForeground(QColor(200, 0, 0));
    loud.setFontFamilies(QStringList{QStringLiteral("Liberation Mono")});
    loud.setUnderlineStyle(QTextCharFormat::DotLine);
    QTextCursor end(&text);
    end.movePosition(QTextCursor::End);
    // "plain " takes positions 0 to 5, so the loud characters stand at 6 to 9, and the selection
    // from 0 to 10 covers both kinds.
    end.insertText(QStringLiteral("loud"), loud);
    Select(0, 10);
    // The dialog starts blank where the characters differ (Cancel first); then only the size is set.
    view.ExecuteCommand(FormatFont);
    ASSERT_EQ(chooser->shown.size(), 1u);
    const FontChoice shown = chooser->shown[0];
    // Face, colour, style and underline differ between the two parts and are marked as mixed. The
    // size and the strike-out are the same in both and are not.
    for (FontChoice::Attribute a : {FontChoice::Face, FontChoice::Colour, FontChoice::Style, FontChoice::Underline})
        EXPECT_TRUE(shown.IsMixed(a)) << a;
    EXPECT_FALSE(shown.IsMixed(FontChoice::Size));
    EXPECT_FALSE(shown.IsMixed(FontChoice::StrikeOut));
    // The answer starts from what was shown and so keeps its marks for mixed attributes. These
    // must be left as they are on each part, while the size, which is not mixed, is applied to
    // both.
    FontChoice answer = shown;
    answer.pointSize = 20;
    chooser->answer = answer;
    view.ExecuteCommand(FormatFont);
    EXPECT_EQ(FormatAt(1).fontPointSize(), 20);
    EXPECT_EQ(FormatAt(7).fontPointSize(), 20);
    EXPECT_NE(FormatAt(1).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(7).fontWeight(), QFont::Bold);
    EXPECT_EQ(FormatAt(7).foreground().color(), QColor(200, 0, 0));
    EXPECT_EQ(FormatAt(7).fontFamilies().toStringList().value(0), "Liberation Mono");
    EXPECT_EQ(FormatAt(7).underlineStyle(), QTextCharFormat::DotLine);
    EXPECT_EQ(FormatAt(1).underlineStyle(), QTextCharFormat::NoUnderline);

    // The dialog itself keeps blank what it was given blank.
    CEntryFontDlg dialog(shown);
    EXPECT_TRUE(dialog.FaceBox()->currentText().isEmpty());
    EXPECT_EQ(dialog.UnderlineBox()->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog.Choice().mixed, shown.mixed);
    // A click takes the box out of its partly checked state. From then on the underline counts as
    // set by the user and would be applied to the whole selection.
    dialog.UnderlineBox()->click();
    EXPECT_FALSE(dialog.Choice().IsMixed(FontChoice::Underline));
}

TEST_F(EditorTest, DottedDashedAndWaveUnderlinesAreUnderlines)
{
    for (const auto style :
         {QTextCharFormat::DotLine, QTextCharFormat::DashUnderline, QTextCharFormat::WaveUnderline}) {
        text.clear();
        QTextCharFormat format;
        format.setUnderlineStyle(style);
        QTextCursor(&text).insertText(QStringLiteral("marked"), format);
        Select(0, 6);
        EXPECT_EQ(view.CommandState(Underline), TriState::On) << style;
        // Any kind of line counts as underlined, so the command removes it. The old kind is not
        // remembered: using the command again gives a plain single line.
        view.ExecuteCommand(Underline);
        EXPECT_EQ(FormatAt(2).underlineStyle(), QTextCharFormat::NoUnderline) << style;
        EXPECT_EQ(view.CommandState(Underline), TriState::Off);
        view.ExecuteCommand(Underline);
        EXPECT_EQ(FormatAt(2).underlineStyle(), QTextCharFormat::SingleUnderline);
    }
}

TEST_F(EditorTest, AFontOnAWholeLineLeavesTheNextParagraphAlone)
{
    auto chooser = std::make_shared<ScriptedFontChooser>();
    view.SetFontChooser(chooser);
    Type("heading");
    QTest::keyClick(&view, Qt::Key_Return);
    Type("item");
    Select(Block(1).position(), Block(1).position());
    view.ExecuteCommand(Bullets);
    // Qt draws a list item's mark with the paragraph's own character format, so a change to it
    // would show in the bullet even with the item's text untouched.
    const QTextCharFormat markBefore = Block(1).charFormat();
    // A triple click selects the line with its paragraph break.
    Select(0, Block(1).position());
    // Starts from the format the text already has, so that the choice differs from it in size
    // alone.
    FontChoice big = FontChoiceFromFormat(FormatAt(0));
    big.pointSize = 30;
    chooser->answer = big;
    view.ExecuteCommand(FormatFont);
    view.ExecuteCommand(Bold);
    EXPECT_EQ(FormatAt(0).fontPointSize(), 30);
    EXPECT_EQ(FormatAt(0).fontWeight(), QFont::Bold);
    EXPECT_EQ(Block(1).charFormat().fontPointSize(), markBefore.fontPointSize());
    EXPECT_EQ(Block(1).charFormat().fontWeight(), markBefore.fontWeight());
}

TEST(EntryFontDlg, ShowsAStoredFaceThisMachineLacksByItsName)
{
    const FontChoice stored{"Quillora Missing Face", 12, QColor(0, 0, 0), 400, false, false, false};
    CEntryFontDlg dialog(stored, nullptr, QStringLiteral("Default journal font"));
    EXPECT_EQ(dialog.windowTitle(), "Default journal font");
    EXPECT_EQ(dialog.FaceBox()->currentText(), stored.face);
    // The current item must carry the stored name as well as the visible text. Otherwise accepting
    // the dialog without a change could put another font in its place.
    EXPECT_EQ(dialog.FaceBox()->itemText(dialog.FaceBox()->currentIndex()), stored.face);
    EXPECT_EQ(dialog.Choice().face, stored.face);
}

TEST_F(EditorTest, PicturesAreScaledToThePageAndKeepTheirBytes)
{
    QTemporaryDir dir;
    // The picture is far wider than the 600 pixel view, and its sides are 4 to 1, which makes a
    // change of shape easy to see.
    QImage wide(2000, 500, QImage::Format_RGB32);
    wide.fill(QColor(20, 120, 220));
    const QString path = dir.filePath("wide.png");
    ASSERT_TRUE(wide.save(path));
    QFile junk(dir.filePath("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    Type("x");
    prompts.PlanFileName(junk.fileName());
    view.ExecuteCommand(InsertObject);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"The file is not a picture Quillora can read."});
    // The refused file leaves the entry as it was, with only the "x" in it.
    EXPECT_EQ(EntryTextLength(text), 1);

    prompts.PlanFileName(path);
    view.ExecuteCommand(InsertObject);
    // A picture counts as one character, so "x" and the picture make 2, and Select(1, 2) takes the
    // picture alone.
    ASSERT_EQ(EntryTextLength(text), 2);
    Select(1, 2);
    ASSERT_TRUE(view.IsCommandEnabled(ObjectProperties));
    CJournalCntrItem item = CJournalCntrItem::AtCursor(view.textCursor());
    ASSERT_TRUE(item.IsValid());
    // The natural size stays that of the file; only the display size is reduced to fit.
    EXPECT_EQ(item.NaturalSize(), QSizeF(2000, 500));
    EXPECT_LE(item.DisplaySize().width(), view.viewport()->width());
    EXPECT_NEAR(item.DisplaySize().width() / item.DisplaySize().height(), 4.0, 0.01);
    EXPECT_EQ(EntryObjectKindOf(text, item.Format()), EntryObjectKind::Png);

    // Answers 200 by 50 whatever sizes it is offered. No test step here pastes, so the other
    // question gets no choice.
    struct FixedSize : CEditorDialogs
    {
        std::optional<QSizeF> ChoosePictureSize(const QSizeF&, const QSizeF&) override { return QSizeF(200, 50); }
        std::optional<PasteKind> ChoosePasteKind(const QList<PasteKind>&) override { return std::nullopt; }
    };
    view.SetDialogs(std::make_shared<FixedSize>());
    view.ExecuteCommand(ObjectProperties);
    EXPECT_EQ(CJournalCntrItem::AtCursor(view.textCursor()).DisplaySize(), QSizeF(200, 50));

    // Saved and loaded again, the picture keeps its full resolution and its shown size.
    QTextDocument loaded;
    ASSERT_TRUE(ReadRtf(loaded, WriteRtf(text)));
    QTextCursor at(&loaded);
    at.setPosition(1);
    at.setPosition(2, QTextCursor::KeepAnchor);
    const CJournalCntrItem again = CJournalCntrItem::AtCursor(at);
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(again.NaturalSize(), QSizeF(2000, 500));
    // The shown size goes through RTF's units on the way, so it may come back a pixel off.
    EXPECT_NEAR(again.DisplaySize().width(), 200, 1);
}

TEST_F(EditorTest, FindAndReplaceDialogsDriveTheSearch)
{
    Type("one two one two");
    view.moveCursor(QTextCursor::Start);
    view.ExecuteCommand(EditFind);
    CFindReplaceDlg* find = view.FindDialog();
    ASSERT_NE(find, nullptr);
    EXPECT_FALSE(find->FindNextButton()->isEnabled());
    QTest::keyClicks(find->FindWhat(), "two");
    QTest::mouseClick(find->FindNextButton(), Qt::LeftButton);
    // The matches for "two" are at 4 and 12.
    EXPECT_EQ(view.textCursor().selectionStart(), 4);
    // F3 goes on with the same search, to the end and its message.
    QTest::keyClick(&view, Qt::Key_F3);
    EXPECT_EQ(view.textCursor().selectionStart(), 12);
    // The search began at 0 and no match lies before that, so going round finds nothing new and
    // the message comes.
    QTest::keyClick(&view, Qt::Key_F3);
    EXPECT_EQ(prompts.MessageTexts(), QStringList{"Quillora has finished searching this entry."});

    view.ExecuteCommand(EditReplace);
    // The dialog is fetched again after the command, since the kind has changed and the pointer
    // from before need not be this one.
    CFindReplaceDlg* replace = view.FindDialog();
    ASSERT_TRUE(replace && replace->DialogKind() == CFindReplaceDlg::Kind::Replace);
    // A mnemonic on a label without a buddy shows as a stray '&'.
    for (const QLabel* label : replace->findChildren<QLabel*>()) {
        if (label->text().contains(u'&')) {
            EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        }
    }
    // Sets the whole field, as it may already hold the text of the last search, and typing would
    // then add to it.
    replace->FindWhat()->setText("one");
    QTest::keyClicks(replace->ReplaceEdit(), "1");
    QTest::mouseClick(replace->ReplaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(EntryPlainText(text), "1 two 1 two");
    // Alt+Backspace is Undo too.
    QTest::keyClick(&view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(EntryPlainText(text), "one two one two");
}

TEST(ObjectPropertiesDlg, KeepsThePicturesShape)
{
    // The first size is the picture's own and the second the shown one, so 200 of 400 gives a
    // scale of 50.
    CObjectPropertiesDlg dialog(QSizeF(400, 100), QSizeF(200, 50));
    EXPECT_EQ(dialog.ScaleBox()->value(), 50);
    dialog.WidthBox()->setValue(800);
    // The height follows the width: 800 is twice 400, so the height becomes 2 x 100 and the scale
    // 200.
    EXPECT_EQ(dialog.DisplaySize(), QSizeF(800, 200));
    EXPECT_EQ(dialog.ScaleBox()->value(), 200);
    dialog.KeepShapeBox()->setChecked(false);
    dialog.HeightBox()->setValue(30);
    // With the box off, the height changes alone and the width stays at 800.
    EXPECT_EQ(dialog.DisplaySize(), QSizeF(800, 30));
    // A scale is taken from the picture's own size and sets both sides, so 25 percent of 400 by
    // 100 gives 100 by 25, whatever the sides were before.
    dialog.ScaleBox()->setValue(25);
    EXPECT_EQ(dialog.DisplaySize(), QSizeF(100, 25));
}

// Opening the dialog and accepting it at once must not change a font. The two choices differ in
// every attribute, so each switch is seen both on and off.
TEST(EntryFontDlg, GivesBackWhatItWasGiven)
{
    const FontChoice choices[] = {
        {"Liberation Sans", 12, QColor(128, 0, 0), 700, true, true, false},
        {"Liberation Serif", 9, QColor(1, 2, 3), 400, false, false, true},
    };
    for (const FontChoice& choice : choices) {
        CEntryFontDlg dialog(choice);
        EXPECT_EQ(dialog.Choice(), choice) << choice.face.toStdString();
    }
}

// Pictures of the editor and the font dialog for a person to look at; written only when QUILLORA_SCREENSHOT_DIR
// names a folder.
TEST_F(EditorTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("QUILLORA_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUILLORA_SCREENSHOT_DIR is not set";
    Type("Plain, bold, italic and underlined words.");
    Select(7, 11);
    view.ExecuteCommand(Bold);
    Select(13, 19);
    view.ExecuteCommand(Italic);
    Select(24, 34);
    view.ExecuteCommand(Underline);
    view.moveCursor(QTextCursor::End);
    for (const char* item :
         {"First point", "Second point, long enough to wrap round onto a second line of the entry"}) {
        QTest::keyClick(&view, Qt::Key_Return);
        Type(item);
    }
    // The first sentence has 41 characters and its break takes one more, so the first list item
    // begins at 42.
    Select(42, EntryTextLength(text));
    view.ExecuteCommand(Bullets);
    view.moveCursor(QTextCursor::End);
    QTest::keyClick(&view, Qt::Key_Return);
    // A paragraph begun at the end of a list item belongs to the list too, so the command here
    // takes the bullet away before the picture's line is typed.
    view.ExecuteCommand(Bullets);
    Type("A picture: ");
    QImage picture(160, 90, QImage::Format_RGB32);
    picture.fill(QColor(250, 220, 120));
    QPainter painter(&picture);
    painter.setBrush(QColor(200, 60, 40));
    painter.drawEllipse(QRect(50, 15, 60, 60));
    // The painter has to finish with the image before it is saved.
    painter.end();
    QTemporaryDir dir;
    ASSERT_TRUE(picture.save(dir.filePath("sun.png")));
    prompts.PlanFileName(dir.filePath("sun.png"));
    view.ExecuteCommand(InsertObject);
    testgui::SaveScreenshot(view.grab().toImage(), QStringLiteral("entry.png"));

    CEntryFontDlg dialog(FontChoice{"Liberation Sans", 12, QColor(128, 0, 0), 700, true, true, false});
    testgui::SaveScreenshot(dialog.grab().toImage(), QStringLiteral("font-dialog.png"));
}

} // namespace

// Text typed in the journal's font carries no font of its own: the entry's default font is the journal's. A copy
// keeps that font, for our own paste and for other programs.
TEST_F(EditorTest, CopiedTextKeepsTheJournalFont)
{
    // Sets the font on the document and not on the characters, which is the case that a copy could
    // lose.
    text.setDefaultFont(QFont(QStringLiteral("Liberation Serif"), 14));
    Type("plain");
    view.ExecuteCommand(Bold);
    Type("bold");
    view.ExecuteCommand(EditSelectAll);
    view.ExecuteCommand(EditCopy);
    const QByteArray rtf = QGuiApplication::clipboard()->mimeData()->data("text/rtf");
    EXPECT_TRUE(rtf.contains("Liberation Serif;")) << rtf.constData();
    // RTF counts font sizes in half points, so 14 becomes 28.
    EXPECT_TRUE(rtf.contains("\\fs28")) << rtf.constData();

    view.moveCursor(QTextCursor::End);
    view.ExecuteCommand(EditPaste);
    ASSERT_EQ(EntryPlainText(text), "plainboldplainbold");
    // The first "plainbold" fills 0 to 8, so 9 is the pasted p and 14 the pasted b.
    for (int at : {9, 14}) {
        const QTextCharFormat format = FormatAt(at);
        // A pasted character may name the font itself or leave it to the document's default.
        // Either is right as long as the font that shows is the same.
        const QString family = format.hasProperty(QTextFormat::FontFamilies)
                                   ? format.fontFamilies().toStringList().value(0)
                                   : text.defaultFont().family();
        EXPECT_EQ(family, "Liberation Serif") << at;
        EXPECT_EQ(format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                 : text.defaultFont().pointSizeF(),
                  14)
            << at;
    }
}

// A copied piece of a paragraph pastes into the line; a copied paragraph mark pastes as one.
TEST_F(EditorTest, PastedPiecesBreakLinesOnlyWhereTheCopyDid)
{
    Type("one");
    QTest::keyClick(&view, Qt::Key_Return);
    Type("two");
    struct Case
    {
        int from, to;
        const char* after;
    };
    // The document counts the break as one position, while the plain text writes it as two
    // characters. So 0 to 2 is "on", which joins the last line, and 0 to 4 is "one" with its
    // break, which ends in a new line.
    for (const Case& c : {Case{0, 2, "one\r\ntwoon"}, Case{0, 4, "one\r\ntwoone\r\n"}}) {
        Select(c.from, c.to);
        view.ExecuteCommand(EditCopy);
        view.moveCursor(QTextCursor::End);
        view.ExecuteCommand(EditPaste);
        EXPECT_EQ(EntryPlainText(text), c.after) << c.to;
        // Takes the paste back, so the next case starts from the same two lines.
        view.ExecuteCommand(EditUndo);
        ASSERT_EQ(EntryPlainText(text), "one\r\ntwo");
    }
}

// A picture the view shows at its shown size (or not yet at all) is copied whole: another program pastes the
// picture itself.
TEST_F(EditorTest, ACopiedPictureIsTheWholePicture)
{
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(qRgb(30, 160, 90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPG");
    // The picture has 640 by 480 pixels but is shown at 960 by 720 twips, which is 48 by 36
    // points. A copy made from the shown size would be far too small and fail the last check.
    ASSERT_TRUE(ReadRtf(text, "{\\rtf1\\ansi {\\pict\\jpegblip\\picwgoal960\\pichgoal720\r\n" + jpeg.toHex() + "}}"));
    ASSERT_EQ(EntryPicturesToDecode(text).size(), 1) << "not decoded yet";
    view.ExecuteCommand(EditSelectAll);
    view.ExecuteCommand(EditCopy);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Looks for the start of the JPEG's own bytes, as RTF's hex digits, so a picture that was
    // decoded and encoded anew would not pass.
    EXPECT_TRUE(mime->data("text/rtf").contains(jpeg.left(64).toHex())) << mime->data("text/rtf").left(600).constData();

    // The ODF copy holds the picture at its own size (read with unzip, when it is there).
    if (!QFile::exists("/usr/bin/unzip"))
        GTEST_SKIP() << "unzip is not installed";
    QTemporaryDir dir;
    const QString odt = dir.filePath("copy.odt");
    QFile out(odt);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(mime->data("application/vnd.oasis.opendocument.text"));
    out.close();
    QProcess list;
    // Lists the names in the package one to a line. An ODF text keeps its pictures under
    // Pictures/.
    list.start("/usr/bin/unzip", {"-Z1", odt});
    ASSERT_TRUE(list.waitForFinished());
    QString picture;
    for (const QString& name : QString::fromUtf8(list.readAllStandardOutput()).split('\n'))
        if (name.startsWith("Pictures/"))
            picture = name.trimmed();
    ASSERT_FALSE(picture.isEmpty());
    QProcess extract;
    // Writes the picture to the standard output, so it is read from there without unpacking it to
    // the disk.
    extract.start("/usr/bin/unzip", {"-p", odt, picture});
    ASSERT_TRUE(extract.waitForFinished());
    EXPECT_EQ(QImage::fromData(extract.readAllStandardOutput()).size(), QSize(640, 480));
}
