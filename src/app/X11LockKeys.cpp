#include "app/X11LockKeys.h"

#include <X11/XKBlib.h>

namespace {

// Where the server keeps the three indicators: looked up once per display, since each lookup is a round trip
// and the status bar asks twice a second.
struct Indicators
{
    Display* display = nullptr;
    int index[3] = {-1, -1, -1};
};

Indicators& IndicatorsOf(Display* display)
{
    static Indicators known;
    if (known.display != display) {
        known = Indicators{display, {-1, -1, -1}};
        static const char* const names[] = {"Caps Lock", "Num Lock", "Scroll Lock"};
        for (int i = 0; i < 3; ++i) {
            const Atom atom = XInternAtom(display, names[i], True);
            int index = -1;
            if (atom != None && XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr))
                known.index[i] = index;
        }
    }
    return known;
}

} // namespace

bool QueryX11LockKeys(void* display, bool* caps, bool* num, bool* scroll)
{
    auto* d = static_cast<Display*>(display);
    const Indicators& indicators = IndicatorsOf(d);
    if (indicators.index[0] < 0 && indicators.index[1] < 0 && indicators.index[2] < 0)
        return false;
    unsigned int state = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &state) != Success)
        return false;
    bool* const out[] = {caps, num, scroll};
    for (int i = 0; i < 3; ++i)
        *out[i] = indicators.index[i] >= 0 && (state & (1u << indicators.index[i])) != 0;
    return true;
}
