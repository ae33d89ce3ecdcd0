#pragma once

// Reads the lock-key indicators of the X server behind display (a Display*); false when it names none of them.
// Kept apart because X11's headers define names that clash with Qt's.
bool QueryX11LockKeys(void* display, bool* caps, bool* num, bool* scroll);
