#pragma once

#include "base/CommandIds.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <vector>

// One row per command: the single source of menus, toolbars, keyboard shortcuts, status-bar prompts and tooltips.
struct CommandInfo
{
    int id = 0;
    QString prompt;  // shown in the status bar while the item or button is highlighted
    QString tooltip; // shown under a toolbar button
    QString themeIcon;
};

// One key of the accelerator table.
struct Accelerator
{
    QKeySequence key;
    int id = 0;
};

struct MenuEntry
{
    enum class Kind
    {
        Command,
        Separator,
        Submenu,
        RecentFiles, // the four recent-file slots
        WindowList   // the list of open journal windows
    };
    Kind kind = Kind::Command;
    int id = 0;
    QString text;
    std::vector<MenuEntry> children; // items of a sub-menu
};

struct MenuSpec
{
    QString title;
    std::vector<MenuEntry> items;
};

// Every command the program knows, in id order.
const std::vector<CommandInfo>& CommandTable();
// The row of id, or nullptr for an unknown id.
const CommandInfo* FindCommand(int id);

// Menu 128 (no journal open) and menu 129 (a journal window is active).
const std::vector<MenuSpec>& MainMenu();
const std::vector<MenuSpec>& JournalMenu();

// The one accelerator table that serves both menus.
const std::vector<Accelerator>& AcceleratorTable();
// The keys of id in table order; the first one is the one menus show.
QList<QKeySequence> ShortcutsFor(int id);
// The shortcut text a menu item shows after its tab, or empty.
QString ShortcutText(int id);

// Toolbar buttons in order, 0 marking a separator.
enum class ToolbarKind
{
    MainLarge,  // 24 by 24 buttons, screens at least 800 pixels wide
    MainSmall,  // 16 by 15 buttons, narrower screens
    Navigation, // each journal window's own toolbar, 24 by 20
};
const std::vector<int>& ToolbarButtons(ToolbarKind kind);
ToolbarKind MainToolbarForScreenWidth(int screenWidth);
// Button image size of a toolbar, as width and height.
void ToolbarImageSize(ToolbarKind kind, int* width, int* height);

// The help page anchor that explains id: the menu of the journal window that holds it.
QString HelpTopicFor(int id);
