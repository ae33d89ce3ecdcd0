#pragma once

// Command ids shared by menu items, toolbar buttons, keyboard shortcuts and the entry view. The numbers are stable:
// other modules attach their handlers by id, and the help file and tests name commands by them.
namespace cmd {

enum : int
{
    TipOfTheDay = 106,
    RestoreBackup = 32773,
    BackUpJournal = 32774,
    DeleteJournal = 32775,
    Bold = 32777,
    Italic = 32778,
    Underline = 32779,
    InsertTime = 32780,
    SpellCheck = 32781,
    ImportBatch = 32782,
    ExportMultiple = 32783,
    AlignLeft = 32787,
    AlignRight = 32788,
    AlignCenter = 32789,
    RebuildIndex = 32790,
    Locate = 32791,
    RepeatLocate = 32792,
    Information = 32793,
    NameAndPassword = 32795,
    DefaultJournalFont = 32796,
    TopicList = 32805,
    JumpToDate = 32807,
    FirstEntry = 32816,
    LastEntry = 32817,
    NextEntry = 32818,
    PreviousEntry = 32819,
    PreviousDay = 32821,
    Calendar = 32822,
    NextDay = 32823,
    Bullets = 32827,
    PageSetup = 32829,
    Options = 32830,
    CloseAll = 32831,
    ImportEntry = 32839,
    ExportEntry = 32840,
    DefaultTopicFont = 32841,
    Bookmarks = 32842,
    ThoughtOfTheDay = 32850,
    UndoAllChanges = 32851,
    JournalOverview = 32880, // the figures, the year view and the month chart
    OnThisDay = 32881,       // the entries of the day in view in earlier years
    FileNew = 57600,
    FileOpen = 57601,
    FileClose = 57602,
    FileSave = 57603,
    FilePrintSetup = 57606,
    FilePrint = 57607,
    FilePrintPreview = 57609,
    RecentFile1 = 57616, // 57616 to 57619: the four recent-file slots
    EditCopy = 57634,
    EditCut = 57635,
    EditFind = 57636,
    EditPaste = 57637,
    EditPasteSpecial = 57639,
    EditFindNext = 57640,
    EditReplace = 57641,
    EditSelectAll = 57642,
    EditUndo = 57643,
    WindowArrangeIcons = 57649,
    WindowCascade = 57650,
    WindowTileHorizontally = 57651,
    WindowTileVertically = 57652,
    AppAbout = 57664,
    AppExit = 57665,
    HelpTopics = 57667,
    ContextHelp = 57669,
    Help = 57670,
    DefaultHelp = 57671,
    FormatFont = 57696,
    InsertObject = 57856,
    EditLinks = 57857,
    ObjectProperties = 57860,
    ObjectVerbs = 57872,
    ViewToolbar = 59392,
    ViewStatusBar = 59393,
    FirstJournalWindow = 65280 // entries of the Window menu's list of open journal windows
};

constexpr int kRecentFileCount = 4;

} // namespace cmd
