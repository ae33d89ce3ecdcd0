#pragma once

#include "editor/EntryFonts.h"

#include <optional>
#include <vector>

// A font chooser that records what it was shown and gives a planned answer (none: Cancel).
class ScriptedFontChooser : public CFontChooser
{
public:
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override
    {
        shown.push_back(initial);
        return answer;
    }
    std::optional<FontChoice> answer;
    std::vector<FontChoice> shown;
};
