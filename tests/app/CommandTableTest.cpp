#include "app/CommandTable.h"

#include <QSize>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CommandTable, PromptsAndTooltipsOfTheProgramsOwnCommands)
{
    const struct
    {
        int id;
        const char* prompt;
        const char* tooltip;
    } rows[] = {
        {106, "Displays a Tip of the Day.", ""},
        {32773, "Restore a backed up journal", ""},
        {32777, "Makes the selection bold (toggle)", "Bold"},
        {32780, "Insert current time at cursor position", "Time stamp"},
        {32781, "Spell check the current entry", "Spell Check"},
        {32789, "Center the selected text", "Center text"},
        {32792, "Bring up the list of entries from the last locate command", "Repeat last locate"},
        {32807, "Jump to a date", "Jump to a date"},
        {32819, "Go to previous filled entry in journal", "Previous entry in journal"},
        {32821, "Change to prior day's entry", "Back one day"},
        {32823, "Change to next day's entry", "Ahead one day"},
        {32829, "Set margins, header, footer, etc.", ""},
        {32842, "Create or jump to a bookmark", "Bookmarks"},
        {32850, "Display the \"Thought of the Day\"", "Thought of the Day"},
        {32851, "Undo all changes to the current entry", ""},
        {57600, "Create a new journal", "Create a new journal"},
        {57601, "Open an existing journal", "Open a journal"},
        {57602, "Close the active journal", "Close"},
        {57603, "Save the current day's entry", "Save current entry"},
        {57607, "Print the active journal", "Print"},
        {57636, "Find text in the current entry", "Find text in current entry"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.id);
        const CommandInfo* info = FindCommand(r.id);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->prompt, QString::fromUtf8(r.prompt));
        EXPECT_EQ(info->tooltip, QString::fromUtf8(r.tooltip));
    }
    EXPECT_EQ(FindCommand(12345), nullptr);
}

// Every menu item, toolbar button and key names a command of the table, and every toolbar button has a tooltip.
TEST(CommandTable, MenusToolbarsAndKeysUseKnownCommands)
{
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
    for (auto kind : {ToolbarKind::MainLarge, ToolbarKind::Navigation}) {
        for (int id : ToolbarButtons(kind)) {
            if (id == 0)
                continue;
            ASSERT_NE(FindCommand(id), nullptr) << id;
            EXPECT_FALSE(FindCommand(id)->tooltip.isEmpty()) << id;
        }
    }
    std::set<QString> keys;
    for (const auto& a : AcceleratorTable()) {
        EXPECT_NE(FindCommand(a.id), nullptr) << a.id;
        EXPECT_TRUE(keys.insert(a.key.toString()).second) << "key used twice: " << a.key.toString().toStdString();
    }
}

TEST(CommandTable, AcceleratorTable)
{
    const struct
    {
        QKeySequence key;
        int id;
    } rows[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_A), 57642},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), 57634},
        {QKeySequence(Qt::CTRL | Qt::Key_J), 32807},
        {QKeySequence(Qt::CTRL | Qt::Key_K), 32822},
        {QKeySequence(Qt::CTRL | Qt::Key_M), 32842},
        {QKeySequence(Qt::CTRL | Qt::Key_R), 32792},
        {QKeySequence(Qt::CTRL | Qt::Key_T), 32805},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), 57637},
        {QKeySequence(Qt::SHIFT | Qt::Key_Delete), 57635},
        {QKeySequence(Qt::ALT | Qt::Key_Backspace), 57643},
        {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus), 32823},
        {QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus), 32821},
        {QKeySequence(Qt::ALT | Qt::Key_Home), 32816},
        {QKeySequence(Qt::ALT | Qt::Key_Right), 32818},
        {QKeySequence(Qt::ALT | Qt::Key_Return), 57860},
        {QKeySequence(Qt::AltModifier | Qt::KeypadModifier | Qt::Key_Enter), 57860},
        {QKeySequence(Qt::Key_F1), 57670},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), 57669},
        {QKeySequence(Qt::Key_F2), 32780},
        {QKeySequence(Qt::Key_F3), 57640},
        {QKeySequence(Qt::Key_F7), 32781},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.key.toString().toStdString());
        EXPECT_TRUE(ShortcutsFor(r.id).contains(r.key));
    }
    EXPECT_EQ(AcceleratorTable().size(), 37u);
    // The plain plus key is no shortcut: only the keypad's.
    EXPECT_FALSE(ShortcutsFor(32823).contains(QKeySequence(Qt::CTRL | Qt::Key_Plus)));
    EXPECT_EQ(ShortcutText(32823), QStringLiteral("Ctrl+Num +"));
    EXPECT_EQ(ShortcutText(57860), QStringLiteral("Alt+Enter"));
    EXPECT_EQ(ShortcutText(57634), QKeySequence(Qt::CTRL | Qt::Key_C).toString(QKeySequence::NativeText));
}

TEST(CommandTable, ToolbarsAndScreenWidth)
{
    const std::vector<int> main = {57600, 57601, 57603, 57607, 0,     57635, 57634, 57637, 32780,
                                   0,     57636, 32791, 32792, 32781, 0,     57696, 32777, 32778,
                                   32779, 0,     32787, 32789, 32788, 32827, 0,     57665};
    EXPECT_EQ(ToolbarButtons(ToolbarKind::MainLarge), main);
    EXPECT_EQ(ToolbarButtons(ToolbarKind::MainSmall), main);
    EXPECT_EQ(ToolbarButtons(ToolbarKind::Navigation),
              (std::vector<int>{32822, 32807, 0, 32819, 32821, 32823, 32818, 0, 32805, 32842}));
    EXPECT_EQ(MainToolbarForScreenWidth(640), ToolbarKind::MainSmall);
    EXPECT_EQ(MainToolbarForScreenWidth(799), ToolbarKind::MainSmall);
    EXPECT_EQ(MainToolbarForScreenWidth(800), ToolbarKind::MainLarge);
    int w = 0;
    int h = 0;
    ToolbarImageSize(ToolbarKind::MainSmall, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(16, 15));
    ToolbarImageSize(ToolbarKind::MainLarge, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(24, 24));
    ToolbarImageSize(ToolbarKind::Navigation, &w, &h);
    EXPECT_EQ(QSize(w, h), QSize(24, 20));
}

TEST(CommandTable, HelpTopicIsTheMenuHoldingTheCommand)
{
    EXPECT_EQ(HelpTopicFor(57603), QStringLiteral("file"));
    EXPECT_EQ(HelpTopicFor(57617), QStringLiteral("file"));
    EXPECT_EQ(HelpTopicFor(32777), QStringLiteral("format"));
    EXPECT_EQ(HelpTopicFor(32807), QStringLiteral("go"));
    EXPECT_EQ(HelpTopicFor(32831), QStringLiteral("window"));
    EXPECT_EQ(HelpTopicFor(57670), QStringLiteral("keys"));
}

} // namespace
