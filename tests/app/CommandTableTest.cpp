/*
 * Checks the static tables behind the application's commands: prompts and tooltips, menu trees,
 * toolbar button lists, shortcut keys and help topics. Some tests compare chosen rows with literal
 * expected values, while others walk the real tables and check rules between them, so an entry
 * added to a menu, toolbar or key list is covered without changing the test. The command id joins
 * the tables: menus, buttons and keys hold ids, which FindCommand turns into a CommandInfo. The
 * tests share no state and can run in any order.
 */
#include "app/CommandTable.h"

#include <QSize>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

// The rows are a selection, so a command missing here is not checked for its wording. Both texts
// must match exactly, including the final full stops that only some prompts have.
TEST(CommandTable, PromptsAndTooltipsOfTheProgramsOwnCommands)
{
    const struct
    {
        int id;
        const char* prompt;
        const char* tooltip;
    } rows[] = {
        {cmd::TipOfTheDay, "Displays a Tip of the Day.", ""},
        {cmd::RestoreBackup, "Restore a backed up journal", ""},
        {cmd::Bold, "Makes the selection bold (toggle)", "Bold"},
        {cmd::InsertTime, "Insert current time at cursor position", "Time stamp"},
        {cmd::SpellCheck, "Spell check the current entry", "Spell Check"},
        {cmd::AlignCenter, "Center the selected text", "Center text"},
        {cmd::RepeatLocate, "Bring up the list of entries from the last locate command", "Repeat last locate"},
        {cmd::JumpToDate, "Jump to a date", "Jump to a date"},
        {cmd::PreviousEntry, "Go to previous filled entry in journal", "Previous entry in journal"},
        {cmd::PreviousDay, "Change to prior day's entry", "Back one day"},
        {cmd::NextDay, "Change to next day's entry", "Ahead one day"},
        {cmd::PageSetup, "Set margins, header, footer, etc.", ""},
        {cmd::Bookmarks, "Create or jump to a bookmark", "Bookmarks"},
        {cmd::ThoughtOfTheDay, "Display the \"Thought of the Day\"", "Thought of the Day"},
        {cmd::UndoAllChanges, "Undo all changes to the current entry", ""},
        {cmd::FileNew, "Create a new journal", "Create a new journal"},
        {cmd::FileOpen, "Open an existing journal", "Open a journal"},
        {cmd::FileClose, "Close the active journal", "Close"},
        {cmd::FileSave, "Save the current day's entry", "Save current entry"},
        {cmd::FilePrint, "Print the active journal", "Print"},
        {cmd::EditFind, "Find text in the current entry", "Find text in current entry"},
    };
    for (const auto& r : rows) {
        // Adds the command id to any failure message below, since the expectations would otherwise
        // not tell which row failed.
        SCOPED_TRACE(r.id);
        const CommandInfo* info = FindCommand(r.id);
        // Must be ASSERT, because the next lines dereference info. A missing command therefore
        // ends the whole test and leaves the later rows unchecked.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->prompt, QString::fromUtf8(r.prompt));
        EXPECT_EQ(info->tooltip, QString::fromUtf8(r.tooltip));
    }
    // An id outside the table gives a null pointer, not a default entry. The number has to stay
    // unused by real commands.
    EXPECT_EQ(FindCommand(12345), nullptr);
}

// Every menu item, toolbar button and key names a command of the table, and every toolbar button has a tooltip.
TEST(CommandTable, MenusToolbarsAndKeysUseKnownCommands)
{
    // A std::function rather than auto, because the lambda calls itself by name to descend into
    // submenus. It is captured by reference and so must not outlive this test.
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& items) {
        for (const auto& e : items) {
            if (e.kind == MenuEntry::Kind::Command) {
                EXPECT_NE(FindCommand(e.id), nullptr) << e.text.toStdString();
            }
            walk(e.children);
        }
    };
    for (const auto* menu : {&MainMenu(), &JournalMenu()})
        for (const auto& spec : *menu)
            walk(spec.items);
    // MainSmall is left out here because ToolbarsAndScreenWidth requires it to hold the same
    // buttons as MainLarge.
    for (auto kind : {ToolbarKind::MainLarge, ToolbarKind::Navigation}) {
        for (int id : ToolbarButtons(kind)) {
            // Zero is not a command but a gap between groups of buttons, so it has no table entry
            // to find.
            if (id == 0)
                continue;
            ASSERT_NE(FindCommand(id), nullptr) << id;
            EXPECT_FALSE(FindCommand(id)->tooltip.isEmpty()) << id;
        }
    }
    // Collects the keys as text; insert reports false for a text already present. One command may
    // have several keys, as ObjectProperties does, but one key may not belong to two commands.
    std::set<QString> keys;
    for (const auto& a : AcceleratorTable()) {
        EXPECT_NE(FindCommand(a.id), nullptr) << a.id;
        EXPECT_TRUE(keys.insert(a.key.toString()).second) << "key used twice: " << a.key.toString().toStdString();
    }
}

// Every menu title and item has an Alt letter, and no two in one menu share it (the recent files and the window
// list bring their own numbers).
TEST(CommandTable, EveryMenuItemHasAnAltLetterOfItsOwnInItsMenu)
{
    // Returns the character after the first single ampersand, in lower case so that "&S" and "&s"
    // count as the same letter, or a null QChar if there is none. The bound i + 1 < size keeps the
    // look-ahead inside the text and ignores an ampersand at the very end.
    const auto letter = [](const QString& text) -> QChar {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) != u'&')
                continue;
            if (text.at(i + 1) != u'&')
                return text.at(i + 1).toLower();
            // A doubled ampersand is a literal one, so both characters are skipped. In "A && &B"
            // the pair at 2 and 3 is passed over, and the ampersand at 5 gives 'b'.
            ++i;
        }
        return {};
    };
    std::function<void(const QString&, const std::vector<MenuEntry>&)> check =
        [&](const QString& where, const std::vector<MenuEntry>& items) {
            // A fresh set for each call, so a submenu may reuse letters of the menu that contains
            // it.
            std::set<QChar> used;
            for (const MenuEntry& e : items) {
                if (e.kind != MenuEntry::Kind::Command && e.kind != MenuEntry::Kind::Submenu)
                    continue;
                const QChar c = letter(e.text);
                EXPECT_FALSE(c.isNull()) << where.toStdString() << ": no letter in " << e.text.toStdString();
                // Without this test, a second item lacking a letter would also be reported as a
                // duplicate of the null character.
                if (!c.isNull()) {
                    EXPECT_TRUE(used.insert(c).second) << where.toStdString() << ": '" << QString(c).toStdString()
                                                       << "' twice, again in " << e.text.toStdString();
                }
                check(e.text, e.children);
            }
        };
    // The bar is built anew for each menu set, so titles must differ within the main menu or
    // within the journal menu, but not between the two.
    for (const auto* menu : {&MainMenu(), &JournalMenu()}) {
        std::vector<MenuEntry> bar;
        for (const MenuSpec& spec : *menu) {
            // Wraps the title as a submenu entry so that check treats it like an item. Its
            // children stay empty because the call below already checks the items.
            bar.push_back(MenuEntry{MenuEntry::Kind::Submenu, 0, spec.title, {}});
            check(spec.title, spec.items);
        }
        check(QStringLiteral("menu bar"), bar);
    }
}

// Each row needs its key to be among the command's shortcuts, in whatever position, so a command
// may have more keys than are listed here.
TEST(CommandTable, AcceleratorTable)
{
    const struct
    {
        QKeySequence key;
        int id;
    } rows[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_A), cmd::EditSelectAll},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), cmd::EditCopy},
        {QKeySequence(Qt::CTRL | Qt::Key_J), cmd::JumpToDate},
        {QKeySequence(Qt::CTRL | Qt::Key_K), cmd::Calendar},
        {QKeySequence(Qt::CTRL | Qt::Key_M), cmd::Bookmarks},
        {QKeySequence(Qt::CTRL | Qt::Key_R), cmd::RepeatLocate},
        {QKeySequence(Qt::CTRL | Qt::Key_T), cmd::TopicList},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), cmd::EditPaste},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), cmd::EditCut},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), cmd::EditUndo},
        {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus), cmd::NextDay},
        {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus), cmd::PreviousDay},
        {QKeySequence(Qt::ALT | Qt::Key_Home), cmd::FirstEntry},
        {QKeySequence(Qt::ALT | Qt::Key_Right), cmd::NextEntry},
        {QKeySequence(Qt::ALT | Qt::Key_Return), cmd::ObjectProperties},
        {QKeySequence(Qt::AltModifier | Qt::KeypadModifier | Qt::Key_Enter), cmd::ObjectProperties},
        {QKeySequence(Qt::Key_F1), cmd::Help},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), cmd::ContextHelp},
        {QKeySequence(Qt::Key_F2), cmd::InsertTime},
        {QKeySequence(Qt::Key_F3), cmd::EditFindNext},
        {QKeySequence(Qt::Key_F7), cmd::SpellCheck},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key.toString().toStdString());
        EXPECT_TRUE(ShortcutsFor(r.id).contains(r.key));
    }
    // Pins the size of the whole table, as the rows above cover only part of it. Adding or
    // removing a shortcut means changing this number.
    EXPECT_EQ(AcceleratorTable().size(), 37u);
    // The plain plus key is no shortcut: only the keypad's.
    EXPECT_FALSE(ShortcutsFor(cmd::NextDay).contains(QKeySequence(Qt::CTRL | Qt::Key_Plus)));
    EXPECT_EQ(ShortcutText(cmd::NextDay), QStringLiteral("Ctrl+Num +"));
    EXPECT_EQ(ShortcutText(cmd::ObjectProperties), QStringLiteral("Alt+Enter"));
    // Copy also answers to Ctrl+Insert, but the text shown is that of Ctrl+C. The expected value
    // is built with NativeText because Qt spells it differently on some platforms.
    EXPECT_EQ(ShortcutText(cmd::EditCopy), QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText));
}

TEST(CommandTable, ToolbarsAndScreenWidth)
{
    // Order matters as well as content, and the zeros between groups are part of the comparison.
    const std::vector<int> main = {cmd::FileNew,    cmd::FileOpen,    cmd::FileSave,     cmd::FilePrint,  0,
                                   cmd::EditCut,    cmd::EditCopy,    cmd::EditPaste,    cmd::InsertTime, 0,
                                   cmd::EditFind,   cmd::Locate,      cmd::RepeatLocate, cmd::SpellCheck, 0,
                                   cmd::FormatFont, cmd::Bold,        cmd::Italic,       cmd::Underline,  0,
                                   cmd::AlignLeft,  cmd::AlignCenter, cmd::AlignRight,   cmd::Bullets,    0,
                                   cmd::AppExit};
    EXPECT_EQ(ToolbarButtons(ToolbarKind::MainLarge), main);
    EXPECT_EQ(ToolbarButtons(ToolbarKind::MainSmall), main);
    EXPECT_EQ(ToolbarButtons(ToolbarKind::Navigation),
              (std::vector<int>{cmd::Calendar, cmd::JumpToDate, 0, cmd::PreviousEntry, cmd::PreviousDay, cmd::NextDay,
                                cmd::NextEntry, 0, cmd::TopicList, cmd::Bookmarks}));
    EXPECT_EQ(MainToolbarForScreenWidth(640), ToolbarKind::MainSmall);
    // 799 and 800 pin the boundary: the large toolbar starts at exactly 800.
    EXPECT_EQ(MainToolbarForScreenWidth(799), ToolbarKind::MainSmall);
    EXPECT_EQ(MainToolbarForScreenWidth(800), ToolbarKind::MainLarge);
    int w = 0;
    int h = 0;
    ToolbarImageSize(ToolbarKind::MainSmall, &w, &h);
    // Wrapping the two output values in a QSize compares width and height in one expectation.
    EXPECT_EQ(QSize(w, h), QSize(16, 15));
    ToolbarImageSize(ToolbarKind::MainLarge, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(24, 24));
    ToolbarImageSize(ToolbarKind::Navigation, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(24, 20));
}

TEST(CommandTable, HelpTopicIsTheMenuHoldingTheCommand)
{
    EXPECT_EQ(HelpTopicFor(cmd::FileSave), QStringLiteral("file"));
    // An id counted on from RecentFile1 must resolve too, not just the first of them.
    EXPECT_EQ(HelpTopicFor(cmd::RecentFile1 + 1), QStringLiteral("file"));
    EXPECT_EQ(HelpTopicFor(cmd::Bold), QStringLiteral("format"));
    EXPECT_EQ(HelpTopicFor(cmd::JumpToDate), QStringLiteral("go"));
    EXPECT_EQ(HelpTopicFor(cmd::CloseAll), QStringLiteral("window"));
    EXPECT_EQ(HelpTopicFor(cmd::Help), QStringLiteral("keys"));
}

} // namespace
