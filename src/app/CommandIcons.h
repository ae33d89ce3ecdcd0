#pragma once

#include <QIcon>

// The toolbar picture of a command: the desktop's icon theme where it has the icon, else our own drawing,
// which stays sharp at every toolbar size and turns grey while the command is disabled.
QIcon CommandIcon(int id);
// Our own drawing only (screenshots and tests see the same pictures on every desktop).
QIcon DrawnCommandIcon(int id);
// The toolbar's extension button (the buttons that do not fit): ours, so that making a toolbar reads no picture
// file, which would make Qt load every image plugin at start-up.
QIcon ToolBarExtensionIcon(bool horizontal);
