// Waits on the display for a viewable window whose title holds NAME and prints a line the moment one is up: the
// benchmark reads the line, so the time it takes stops when the window appears and not at its next poll.
//
//     quillora_window_watch NAME [SECONDS]
//
// Prints "ready" once it listens (a window mapped after that is seen), then "up" when the window is viewable.
// Exits 0 then, 1 on a timeout or without a display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

std::string TitleOf(Display* display, Window window)
{
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

bool Viewable(Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Window itself or a window below it (a window manager reparents clients into frames), viewable and titled with
// name.
bool FindUp(Display* display, Window window, const char* name, int depth = 0)
{
    if (depth > 0 && TitleOf(display, window).find(name) != std::string::npos)
        return Viewable(display, window);
    if (depth > 3)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = FindUp(display, children[i], name, depth + 1);
    if (children)
        XFree(children);
    return found;
}

int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0; // windows go away while they are looked at
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const char* name = argv[1];
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(IgnoreErrors);
    const Window root = DefaultRootWindow(display);
    // A window becomes viewable when it or its frame (under a window manager) maps: only that one is looked into;
    // the whole tree again only after a quiet while.
    XSelectInput(display, root, SubstructureNotifyMask);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    bool up = FindUp(display, root, name);
    std::set<Window> clients;
    std::printf("ready\n");
    std::fflush(stdout);
    while (!up && std::chrono::steady_clock::now() < end) {
        if (!XPending(display)) {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            if (poll(&fd, 1, 50) == 0) {
                up = FindUp(display, root, name);
                continue;
            }
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XSelectInput(display, event.xcreatewindow.window, SubstructureNotifyMask); // a frame: its client's map
        } else if (event.type == ReparentNotify && event.xreparent.parent != root) {
            clients.insert(event.xreparent.window); // a client taken into a frame
        } else if (event.type == MapNotify) {
            // Only a frame or a client is looked into: a window manager maps a dozen decorations with each frame,
            // and asking after each one's title would leave the watch behind the display.
            const Window mapped = event.xmap.window;
            if (event.xmap.event == root) {
                for (Window client : clients)
                    up = up || (TitleOf(display, client).find(name) != std::string::npos && Viewable(display, client));
                up = up || FindUp(display, mapped, name, 1);
            } else if (clients.count(mapped)) {
                up = FindUp(display, mapped, name, 1);
            }
        }
    }
    if (up) {
        std::printf("up\n");
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return up ? 0 : 1;
}
