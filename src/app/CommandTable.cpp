/*
 * Describes the program's commands as data: their texts, menus, shortcut keys and toolbar buttons,
 * tied together by command id. Each Build function fills one table, which a public accessor keeps
 * in a static local and hands out by reference. The lookups work on these tables: FindCommand
 * searches the command rows by id, the shortcut functions scan the accelerators, and HelpTopicFor
 * derives a help topic from the place of a command in the journal menus. Two orders matter: the
 * command rows must be sorted by id, and the journal menus must match the names in MenuAnchor.
 */
#include "app/CommandTable.h"

#include <algorithm>

namespace {

using Kind = MenuEntry::Kind;

// A menu line that runs a command. The ampersand in the text marks the mnemonic letter, so it
// should differ from the others in the same menu.
MenuEntry Item(int id, const char* text)
{
    return MenuEntry{Kind::Command, id, QString::fromUtf8(text), {}};
}

// The id 0 is only a filler; MenuHolds tests the kind first and so never matches a separator.
MenuEntry Separator()
{
    return MenuEntry{Kind::Separator, 0, {}, {}};
}

// The children are taken by value and moved into the entry, so a nested list is passed on without
// another copy. MenuHolds looks into them at any depth.
MenuEntry Submenu(const char* text, std::vector<MenuEntry> children)
{
    return MenuEntry{Kind::Submenu, 0, QString::fromUtf8(text), std::move(children)};
}

// One entry that stands for a whole range of commands. Its id is the first of kRecentFileCount
// consecutive ids, which is why MenuHolds treats this kind as a range and not as a single id.
MenuEntry RecentFiles()
{
    return MenuEntry{Kind::RecentFiles, cmd::RecentFile1, {}, {}};
}

// Marks where the list of windows belongs in the menu and carries the first id of that list.
// MenuHolds does not search this kind.
MenuEntry WindowList()
{
    return MenuEntry{Kind::WindowList, cmd::FirstJournalWindow, {}, {}};
}

// Builds the row of every command: the id, the longer prompt, the short tooltip and the theme
// icon's name. The rows may be written in any order because they are sorted at the end, but an id
// should appear once, as FindCommand returns a single row.
std::vector<CommandInfo> BuildTable()
{
    // The icon name may be left out; it is then empty, and CommandIcon uses the program's own
    // drawing.
    auto row = [](int id, const char* prompt, const char* tooltip, const char* icon = "") {
        return CommandInfo{id, QString::fromUtf8(prompt), QString::fromUtf8(tooltip), QString::fromUtf8(icon)};
    };
    // A row with empty texts, such as the one for ImportBatch, still counts as a known command:
    // FindCommand returns it, and the caller gets empty strings instead of a null pointer.
    std::vector<CommandInfo> t = {
        row(cmd::TipOfTheDay, "Displays a Tip of the Day.", "", "help-hint"),
        row(cmd::RestoreBackup, "Restore a backed up journal", ""),
        row(cmd::BackUpJournal, "Back up current journal", ""),
        row(cmd::DeleteJournal, "Delete the current journal", ""),
        row(cmd::Bold, "Makes the selection bold (toggle)", "Bold", "format-text-bold"),
        row(cmd::Italic, "Makes the selection italic (toggle)", "Italic", "format-text-italic"),
        row(cmd::Underline, "Underlines the selection (toggle)", "Underline", "format-text-underline"),
        row(cmd::InsertTime, "Insert current time at cursor position", "Time stamp"),
        row(cmd::SpellCheck, "Spell check the current entry", "Spell Check", "tools-check-spelling"),
        row(cmd::ImportBatch, "", ""),
        row(cmd::ExportMultiple, "", ""),
        row(cmd::ImportForeign, "Bring in the journal of another program", ""),
        row(cmd::ExportBook, "Write entries as Markdown files or one HTML book", ""),
        row(cmd::AlignLeft, "Left justify selected text", "Left justify text", "format-justify-left"),
        row(cmd::AlignRight, "Right justify selected text", "Right justify text", "format-justify-right"),
        row(cmd::AlignCenter, "Center the selected text", "Center text", "format-justify-center"),
        row(cmd::RebuildIndex, "Rebuild the indexes", ""),
        row(cmd::MergeJournal, "Merge the entries of another journal into this one", ""),
        row(cmd::Locate, "Locate all entries that contain text that you enter", "Locate entries"),
        row(cmd::RepeatLocate, "Bring up the list of entries from the last locate command", "Repeat last locate"),
        row(cmd::Information, "Display information about the current journal", ""),
        row(cmd::NameAndPassword, "", ""),
        row(cmd::DefaultJournalFont, "Set the default font for the current journal", ""),
        row(cmd::TopicList, "Bring up the topic list", "Topic list"),
        row(cmd::JumpToDate, "Jump to a date", "Jump to a date"),
        row(cmd::FirstEntry, "Go to first filled entry in journal", ""),
        row(cmd::LastEntry, "Go to last filled entry in journal", ""),
        row(cmd::NextEntry, "Go to next filled entry in journal", "Next entry in journal"),
        row(cmd::PreviousEntry, "Go to previous filled entry in journal", "Previous entry in journal"),
        row(cmd::PreviousDay, "Change to prior day's entry", "Back one day"),
        row(cmd::Calendar, "Select entry from a calendar", "Calendar"),
        row(cmd::NextDay, "Change to next day's entry", "Ahead one day"),
        row(cmd::Bullets, "Set paragraph into bullet mode", "Bullets", "format-list-unordered"),
        row(cmd::PageSetup, "Set margins, header, footer, etc.", ""),
        row(cmd::Options, "Select preferences for Quillora", ""),
        row(cmd::CloseAll, "Close all journals", ""),
        row(cmd::ImportEntry, "Import a text or RTF file into the current entry", ""),
        row(cmd::ExportEntry, "Export the current entry to a text or RTF file", ""),
        row(cmd::DefaultTopicFont, "Set the font for inserting new topics", ""),
        row(cmd::Bookmarks, "Create or jump to a bookmark", "Bookmarks"),
        row(cmd::ThoughtOfTheDay, "Display the \"Thought of the Day\"", "Thought of the Day"),
        row(cmd::UndoAllChanges, "Undo all changes to the current entry", ""),
        row(cmd::JournalOverview, "Show how much was written and when, and a year at a glance", "Journal overview"),
        row(cmd::OnThisDay, "Show the entries of this day in earlier years", "On this day"),
        row(cmd::FileNew, "Create a new journal", "Create a new journal", "document-new"),
        row(cmd::FileOpen, "Open an existing journal", "Open a journal", "document-open"),
        row(cmd::FileClose, "Close the active journal", "Close", "document-close"),
        row(cmd::FileSave, "Save the current day's entry", "Save current entry", "document-save"),
        row(cmd::FilePrintSetup, "Choose the printer, its paper and the page orientation", "Print Setup"),
        row(cmd::FilePrint, "Print the active journal", "Print", "document-print"),
        row(cmd::FilePrintPreview, "Show the pages as they will be printed", "Print Preview", "document-print-preview"),
        row(cmd::EditCopy, "Copy the selection to the clipboard", "Copy", "edit-copy"),
        row(cmd::EditCut, "Move the selection to the clipboard", "Cut", "edit-cut"),
        row(cmd::EditFind, "Find text in the current entry", "Find text in current entry", "edit-find"),
        row(cmd::EditPaste, "Insert the contents of the clipboard", "Paste", "edit-paste"),
        row(cmd::EditPasteSpecial, "Insert the contents of the clipboard in a form you choose", "Paste Special"),
        row(cmd::EditFindNext, "Find the next place that holds the text", "Find Next"),
        row(cmd::EditReplace, "Replace text with other text", "Replace"),
        row(cmd::EditSelectAll, "Select the whole entry", "Select All", "edit-select-all"),
        row(cmd::EditUndo, "Undo the last change", "Undo", "edit-undo"),
        row(cmd::WindowArrangeIcons, "Line up the icons of minimized journal windows", "Arrange Icons"),
        row(cmd::WindowCascade, "Arrange the journal windows so that they overlap", "Cascade Windows"),
        row(cmd::WindowTileHorizontally, "Arrange the journal windows in rows that do not overlap",
            "Tile Horizontally"),
        row(cmd::WindowTileVertically, "Arrange the journal windows side by side", "Tile Vertically"),
        row(cmd::AppAbout, "Show the program's name, version and notices", "About", "help-about"),
        row(cmd::AppExit, "Quit Quillora; every open journal saves its entry first", "Exit", "application-exit"),
        row(cmd::HelpTopics, "Open the list of help topics", "Help Topics", "help-contents"),
        row(cmd::ContextHelp, "Show help for the next button, menu or window you click", "Help"),
        row(cmd::Help, "Show help for the current window or command", "Help"),
        row(cmd::DefaultHelp, "Open the list of help topics", "Help Topics"),
        row(cmd::FormatFont, "Change the font of the selection", "Font"),
        row(cmd::InsertObject, "Insert a picture from a file", "Insert Object"),
        row(cmd::InsertTable, "Insert a table of rows and columns", "Insert Table"),
        row(cmd::EditLinks, "Edit the links of the entry's linked objects", "Links"),
        row(cmd::ObjectProperties, "Show the properties of the selected object", "Object Properties"),
        row(cmd::ObjectVerbs, "Work with the selected object", ""),
        row(cmd::ViewToolbar, "Show or hide the toolbar", "Toggle Toolbar"),
        row(cmd::ViewStatusBar, "Show or hide the status bar", "Toggle Status Bar"),
    };
    // The recent files share one prompt, so their rows are generated: RecentFile1, RecentFile1 + 1
    // and so on, kRecentFileCount in all. The ids of the menu's recent-files entry follow the same
    // count.
    for (int i = 0; i < cmd::kRecentFileCount; ++i)
        t.push_back(row(cmd::RecentFile1 + i, "Open this journal", ""));
    // FindCommand does a binary search, so without this sort it would miss rows that are present.
    std::sort(t.begin(), t.end(), [](const CommandInfo& a, const CommandInfo& b) { return a.id < b.id; });
    return t;
}

// A shorter set of menus without the commands that work on an entry or an open journal. Its
// commands all appear in the journal menus too, so HelpTopicFor finds a topic for them although it
// never looks here.
std::vector<MenuSpec> BuildMainMenu()
{
    return {
        {"&File",
         {Item(cmd::FileNew, "&New"), Item(cmd::FileOpen, "&Open..."), Separator(),
          Item(cmd::FilePrintSetup, "P&rint Setup..."), Separator(), Item(cmd::RestoreBackup, "Restore bac&kup..."),
          Separator(), RecentFiles(), Separator(), Item(cmd::AppExit, "E&xit")}},
        {"&View", {Item(cmd::ViewToolbar, "&Toolbar"), Item(cmd::ViewStatusBar, "&Status Bar")}},
        {"&Tools", {Item(cmd::Options, "&Options...")}},
        {"&Help",
         {Item(cmd::TipOfTheDay, "&Tip of the Day..."), Item(cmd::HelpTopics, "&Help Topics"), Separator(),
          Item(cmd::AppAbout, "&About Quillora...")}},
    };
}

// The order of these menus is part of the contract with MenuAnchor, which names them by position.
// Adding, removing or moving a menu needs the same change there, or help opens at the wrong topic.
std::vector<MenuSpec> BuildJournalMenu()
{
    // A command may appear in two menus, as FileClose does under "File" and "Window". HelpTopicFor
    // takes the first, so its topic is "file".
    return {
        {"&File",
         {Item(cmd::FileNew, "&New journal"),
          Item(cmd::FileOpen, "&Open journal..."),
          Item(cmd::FileClose, "&Close current journal"),
          Item(cmd::FileSave, "&Save current entry"),
          Item(cmd::DeleteJournal, "&Delete journal..."),
          Separator(),
          Item(cmd::PageSetup, "Page set&up..."),
          Item(cmd::FilePrint, "&Print..."),
          Item(cmd::FilePrintPreview, "Print Pre&view"),
          Item(cmd::FilePrintSetup, "P&rint Setup..."),
          Separator(),
          Item(cmd::BackUpJournal, "&Back up journal..."),
          Item(cmd::RestoreBackup, "Restore bac&kup..."),
          Separator(),
          Item(cmd::RebuildIndex, "Rebui&ld index..."),
          Item(cmd::Information, "&Information..."),
          Separator(),
          RecentFiles(),
          Separator(),
          Item(cmd::AppExit, "E&xit")}},
        {"&Edit",
         {Item(cmd::EditUndo, "&Undo"), Item(cmd::UndoAllChanges, "U&ndo all changes to this entry"), Separator(),
          Item(cmd::EditCut, "Cu&t"), Item(cmd::EditCopy, "&Copy"), Item(cmd::EditPaste, "&Paste"),
          Item(cmd::EditPasteSpecial, "Paste &Special..."), Item(cmd::EditSelectAll, "Select A&ll"), Separator(),
          Item(cmd::EditFind, "&Find text in current entry..."), Item(cmd::EditFindNext, "F&ind Next"),
          Item(cmd::EditReplace, "R&eplace text in current entry..."), Separator(), Item(cmd::EditLinks, "Lin&ks..."),
          Item(cmd::ObjectProperties, "Object P&roperties"), Item(cmd::ObjectVerbs, "&Object")}},
        {"&View",
         {Item(cmd::ViewToolbar, "T&oolbar"), Item(cmd::ViewStatusBar, "&Status Bar"), Separator(),
          Item(cmd::Calendar, "&Calendar..."), Item(cmd::TopicList, "&Topic list..."),
          Item(cmd::Bookmarks, "&Bookmarks..."), Separator(), Item(cmd::JournalOverview, "&Journal overview"),
          Item(cmd::OnThisDay, "O&n this day"), Separator(), Item(cmd::ThoughtOfTheDay, "Thought of the &Day...")}},
        {"&Go",
         {Item(cmd::Locate, "Locate &entries in journal..."), Item(cmd::RepeatLocate, "&Repeat last locate..."),
          Separator(), Item(cmd::PreviousEntry, "&Previous entry"), Item(cmd::NextEntry, "&Next entry"),
          Item(cmd::FirstEntry, "&First entry"), Item(cmd::LastEntry, "&Last entry"), Separator(),
          Item(cmd::NextDay, "Ne&xt day"), Item(cmd::PreviousDay, "Pre&vious day"), Separator(),
          Item(cmd::JumpToDate, "&Jump to a date...")}},
        {"&Insert",
         {Item(cmd::InsertTime, "&Time"), Item(cmd::InsertObject, "&Object..."), Item(cmd::InsertTable, "T&able...")}},
        {"F&ormat",
         {Item(cmd::FormatFont, "&Font..."),
          Submenu("&Characters",
                  {Item(cmd::Bold, "&Bold"), Item(cmd::Italic, "&Italics"), Item(cmd::Underline, "&Underline")}),
          Submenu("&Paragraph",
                  {Item(cmd::AlignLeft, "&Left justify text"), Item(cmd::AlignRight, "&Right justify text"),
                   Item(cmd::AlignCenter, "&Center text"), Item(cmd::Bullets, "&Bullet list")}),
          Separator(), Item(cmd::DefaultJournalFont, "&Default journal font..."),
          Item(cmd::DefaultTopicFont, "Default &topic font...")}},
        {"&Tools",
         {Item(cmd::SpellCheck, "&Spell check..."), Separator(),
          Item(cmd::ImportEntry, "&Import a file into the current entry..."),
          Item(cmd::ExportEntry, "&Export the current entry to a file..."), Separator(),
          Item(cmd::ImportBatch, "Import a &batch of files..."),
          Item(cmd::ExportMultiple, "E&xport multiple entries to files..."),
          Item(cmd::ImportForeign, "Import from another &program..."),
          Item(cmd::ExportBook, "Export as &Markdown or HTML..."), Separator(),
          Item(cmd::MergeJournal, "Mer&ge another journal..."), Separator(),
          Item(cmd::NameAndPassword, "&Name and password..."), Item(cmd::Options, "&Options...")}},
        {"&Window",
         {Item(cmd::WindowCascade, "&Cascade"), Item(cmd::WindowTileVertically, "Tile &vertically"),
          Item(cmd::WindowTileHorizontally, "&Tile horizontally"), Item(cmd::WindowArrangeIcons, "&Arrange Icons"),
          Separator(), Item(cmd::FileClose, "Cl&ose"), Item(cmd::CloseAll, "Close A&ll"), WindowList()}},
        {"&Help",
         {Item(cmd::TipOfTheDay, "&Tip of the Day..."), Item(cmd::HelpTopics, "&Help Topics"), Separator(),
          Item(cmd::AppAbout, "&About Quillora...")}},
    };
}

// Several keys may lead to one command. Their order then matters: ShortcutText shows the first, so
// the key to be shown in texts must come before its alternatives, as Ctrl+C does before
// Ctrl+Insert.
std::vector<Accelerator> BuildAccelerators()
{
    // The modifiers are held as plain ints, so that or-ing them with a key gives the single number
    // from which key builds the QKeySequence.
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    auto key = [](int combined, int id) { return Accelerator{QKeySequence(combined), id}; };
    // The keypad flag is part of the key: Ctrl with the keypad's plus is a different sequence from
    // Ctrl with the plus of the main keys. For the same reason Alt+Return and Alt with the
    // keypad's Enter need a row each.
    return {
        key(ctrl | Qt::Key_A, cmd::EditSelectAll),
        key(ctrl | Qt::Key_B, cmd::Bold),
        key(ctrl | Qt::Key_C, cmd::EditCopy),
        key(ctrl | Qt::Key_Insert, cmd::EditCopy),
        key(ctrl | Qt::Key_F, cmd::EditFind),
        key(ctrl | Qt::Key_H, cmd::EditReplace),
        key(ctrl | Qt::Key_I, cmd::Italic),
        key(ctrl | Qt::Key_J, cmd::JumpToDate),
        key(ctrl | Qt::Key_K, cmd::Calendar),
        key(ctrl | Qt::Key_L, cmd::Locate),
        key(ctrl | Qt::Key_M, cmd::Bookmarks),
        key(ctrl | Qt::Key_N, cmd::FileNew),
        key(ctrl | Qt::Key_O, cmd::FileOpen),
        key(ctrl | Qt::Key_P, cmd::FilePrint),
        key(ctrl | Qt::Key_R, cmd::RepeatLocate),
        key(ctrl | Qt::Key_S, cmd::FileSave),
        key(ctrl | Qt::Key_T, cmd::TopicList),
        key(ctrl | Qt::Key_U, cmd::Underline),
        key(ctrl | Qt::Key_V, cmd::EditPaste),
        key(shift | Qt::Key_Insert, cmd::EditPaste),
        key(ctrl | Qt::Key_X, cmd::EditCut),
        key(shift | Qt::Key_Delete, cmd::EditCut),
        key(ctrl | Qt::Key_Z, cmd::EditUndo),
        key(alt | Qt::Key_Backspace, cmd::EditUndo),
        key(ctrl | keypad | Qt::Key_Plus, cmd::NextDay),
        key(ctrl | keypad | Qt::Key_Minus, cmd::PreviousDay),
        key(alt | Qt::Key_Home, cmd::FirstEntry),
        key(alt | Qt::Key_End, cmd::LastEntry),
        key(alt | Qt::Key_Left, cmd::PreviousEntry),
        key(alt | Qt::Key_Right, cmd::NextEntry),
        key(alt | Qt::Key_Return, cmd::ObjectProperties),
        key(alt | keypad | Qt::Key_Enter, cmd::ObjectProperties),
        key(Qt::Key_F7, cmd::SpellCheck),
        key(Qt::Key_F1, cmd::Help),
        key(shift | Qt::Key_F1, cmd::ContextHelp),
        key(Qt::Key_F2, cmd::InsertTime),
        key(Qt::Key_F3, cmd::EditFindNext),
    };
}

// The names stand in the order of the journal menus, nine of each. The index is not checked, so it
// must be a position in JournalMenu, from 0 to 8.
const char* MenuAnchor(int index)
{
    static const char* const anchors[] = {"file", "edit", "view", "go", "insert", "format", "tools", "window", "help"};
    return anchors[index];
}

// Tells whether a command can be reached from these entries, going into submenus by calling
// itself. Bold, for example, is found inside "Characters" when the "Format" menu is searched. An
// empty list holds nothing.
bool MenuHolds(const std::vector<MenuEntry>& items, int id)
{
    for (const auto& e : items) {
        if ((e.kind == Kind::Command && e.id == id) || (e.kind == Kind::Submenu && MenuHolds(e.children, id)))
            return true;
        // The range excludes its end: with a first id of 100 and a count of 4 it would accept 100
        // to 103 and refuse 104.
        if (e.kind == Kind::RecentFiles && id >= cmd::RecentFile1 && id < cmd::RecentFile1 + cmd::kRecentFileCount)
            return true;
    }
    return false;
}

} // namespace

// The table is built at the first call and then kept until the program ends, so references to it
// and pointers into it stay valid. The language makes this first call safe even if two threads
// arrive together.
const std::vector<CommandInfo>& CommandTable()
{
    static const std::vector<CommandInfo> table = BuildTable();
    return table;
}

// Returns a pointer into the shared table, which the caller must not delete, or null for an id
// without a row. Callers have to test for null before they read a text.
const CommandInfo* FindCommand(int id)
{
    const auto& t = CommandTable();
    // lower_bound stops at the first id that is not smaller, which may be a larger one: with rows
    // 10 and 20, a search for 15 lands on 20. The comparison in the return line turns that into
    // null, and the test for the end comes before it because the end must not be read.
    auto it = std::lower_bound(t.begin(), t.end(), id, [](const CommandInfo& c, int v) { return c.id < v; });
    return it != t.end() && it->id == id ? &*it : nullptr;
}

// Built once and shared, like the command table. The entries are descriptions only, so whoever
// builds real menus from them has to create the actions.
const std::vector<MenuSpec>& MainMenu()
{
    static const std::vector<MenuSpec> menu = BuildMainMenu();
    return menu;
}

// Built once and shared. HelpTopicFor depends on the order of the result as well as on its
// contents.
const std::vector<MenuSpec>& JournalMenu()
{
    static const std::vector<MenuSpec> menu = BuildJournalMenu();
    return menu;
}

// Built once, in the order written in BuildAccelerators; it is not sorted, because the order of
// the keys for one command has a meaning.
const std::vector<Accelerator>& AcceleratorTable()
{
    static const std::vector<Accelerator> table = BuildAccelerators();
    return table;
}

// Collects the command's keys in table order and gives an empty list if it has none. EditPaste
// yields Ctrl+V and then Shift+Insert; AppAbout yields nothing.
QList<QKeySequence> ShortcutsFor(int id)
{
    QList<QKeySequence> keys;
    for (const auto& a : AcceleratorTable())
        if (a.id == id)
            keys << a.key;
    return keys;
}

// The text of one shortcut for display, not for parsing back into a key. Three commands have fixed
// texts that are not derived from the accelerator table, so changing their keys there means
// changing the texts here as well.
QString ShortcutText(int id)
{
    // The keypad keys read better spelled out than as Qt's "Num++".
    if (id == cmd::NextDay)
        return QStringLiteral("Ctrl+Num +");
    if (id == cmd::PreviousDay)
        return QStringLiteral("Ctrl+Num -");
    // Either Enter key: Qt would name only the main one, "Return".
    if (id == cmd::ObjectProperties)
        return QStringLiteral("Alt+Enter");
    // For the remaining commands the first key stands for all: EditCut shows Ctrl+X and leaves out
    // Shift+Delete. NativeText writes the key the way the platform does. A command without a key
    // gives a null string, so first is never called on an empty list.
    const auto keys = ShortcutsFor(id);
    return keys.isEmpty() ? QString() : keys.first().toString(QKeySequence::NativeText);
}

// Lists a toolbar's commands from left to right, with 0 for a gap between groups, so a caller has
// to test for 0 before it looks up a command. The lists are static, so the returned reference
// stays valid.
const std::vector<int>& ToolbarButtons(ToolbarKind kind)
{
    static const std::vector<int> main = {cmd::FileNew,    cmd::FileOpen,    cmd::FileSave,     cmd::FilePrint,  0,
                                          cmd::EditCut,    cmd::EditCopy,    cmd::EditPaste,    cmd::InsertTime, 0,
                                          cmd::EditFind,   cmd::Locate,      cmd::RepeatLocate, cmd::SpellCheck, 0,
                                          cmd::FormatFont, cmd::Bold,        cmd::Italic,       cmd::Underline,  0,
                                          cmd::AlignLeft,  cmd::AlignCenter, cmd::AlignRight,   cmd::Bullets,    0,
                                          cmd::AppExit};
    static const std::vector<int> navigation = {cmd::Calendar, cmd::JumpToDate, 0, cmd::PreviousEntry, cmd::PreviousDay,
                                                cmd::NextDay,  cmd::NextEntry,  0, cmd::TopicList,     cmd::Bookmarks};
    // Both main kinds share one list; they differ in picture size only, which ToolbarImageSize
    // gives.
    return kind == ToolbarKind::Navigation ? navigation : main;
}

// The limit belongs to the large kind: a width of 800 gives MainLarge, 799 gives MainSmall.
ToolbarKind MainToolbarForScreenWidth(int screenWidth)
{
    return screenWidth >= 800 ? ToolbarKind::MainLarge : ToolbarKind::MainSmall;
}

// Writes the size through both pointers, so neither may be null. A value outside the three kinds
// would leave both targets as they were, so a new kind needs a case here.
void ToolbarImageSize(ToolbarKind kind, int* width, int* height)
{
    switch (kind) {
    case ToolbarKind::MainLarge:
        *width = 24;
        *height = 24;
        return;
    case ToolbarKind::MainSmall:
        *width = 16;
        *height = 15;
        return;
    case ToolbarKind::Navigation:
        *width = 24;
        *height = 20;
        return;
    }
}

// Finds the first journal menu that holds the command and returns its name from MenuAnchor.
// Underline sits in a submenu of the sixth menu, index 5, which gives "format". A command in none
// of them, such as ContextHelp, gets "keys", so the result is never empty.
QString HelpTopicFor(int id)
{
    const auto& menus = JournalMenu();
    // Going from the first menu to the last decides between several places for one command. The
    // index also selects the anchor, so it must stay the menu's true position.
    for (size_t i = 0; i < menus.size(); ++i)
        if (MenuHolds(menus[i].items, id))
            return QString::fromLatin1(MenuAnchor(static_cast<int>(i)));
    return QStringLiteral("keys");
}
