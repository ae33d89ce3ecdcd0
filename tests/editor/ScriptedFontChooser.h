#pragma once

#include "editor/EntryFonts.h"

#include <optional>
#include <vector>

// A font chooser that records what it was shown and gives a planned answer (none: Cancel).
class ScriptedFontChooser : public CFontChooser
{
public:
    std::optional<FontChoice> ChooseFont(const FontChoice& initial, const QString& caption) override
    {
        shown.push_back(initial);
        captions.push_back(caption);
        return answer;
    }
    std::optional<FontChoice> answer;
    std::vector<FontChoice> shown;
    std::vector<QString> captions;
};
