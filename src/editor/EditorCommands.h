#pragma once

#include "base/CommandIds.h"

namespace editorcmd {

// The context menu (resource 150): its commands in order, 0 for a separator.
inline constexpr int kContextMenu[] = {cmd::TopicList,
                                       cmd::Bookmarks,
                                       cmd::ThoughtOfTheDay,
                                       cmd::InsertTime,
                                       0,
                                       cmd::EditCut,
                                       cmd::EditCopy,
                                       cmd::EditPaste,
                                       0,
                                       cmd::FormatFont};

} // namespace editorcmd
