#pragma once

// The ids of the commands the entry view handles; the same numbers as in the application's command table.
namespace editorcmd {

enum : int
{
    Bold = 32777,
    Italic = 32778,
    Underline = 32779,
    InsertTime = 32780,
    AlignLeft = 32787,
    AlignRight = 32788,
    AlignCenter = 32789,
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
    DefaultTopicFont = 32841,
    Bookmarks = 32842,
    ThoughtOfTheDay = 32850,
    EditCopy = 57634,
    EditCut = 57635,
    EditFind = 57636,
    EditPaste = 57637,
    EditPasteSpecial = 57639,
    EditFindNext = 57640,
    EditReplace = 57641,
    EditSelectAll = 57642,
    EditUndo = 57643,
    FormatFont = 57696,
    InsertObject = 57856,
    EditLinks = 57857,
    ObjectProperties = 57860,
};

// The context menu (resource 150): its commands in order, 0 for a separator.
inline constexpr int kContextMenu[] = {TopicList, Bookmarks, ThoughtOfTheDay, InsertTime, 0,
                                       EditCut,   EditCopy,  EditPaste,       0,          FormatFont};

} // namespace editorcmd
