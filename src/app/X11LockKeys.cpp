#include "app/X11LockKeys.h"

#include <X11/XKBlib.h>

namespace {

bool Named(Display* display, const char* name, bool* on)
{
    const Atom atom = XInternAtom(display, name, True);
    Bool state = False;
    if (atom == None || !XkbGetNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr))
        return false;
    *on = state == True;
    return true;
}

} // namespace

bool QueryX11LockKeys(void* display, bool* caps, bool* num, bool* scroll)
{
    auto* d = static_cast<Display*>(display);
    const bool known = Named(d, "Caps Lock", caps);
    const bool numKnown = Named(d, "Num Lock", num);
    const bool scrollKnown = Named(d, "Scroll Lock", scroll);
    return known || numKnown || scrollKnown;
}
