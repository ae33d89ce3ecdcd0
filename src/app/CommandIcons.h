#pragma once

#include <QIcon>
#include <QStyle>

// The toolbar picture of a command: the desktop's icon theme where it has the icon, else our own drawing,
// which stays sharp at every toolbar size and turns grey while the command is disabled.
QIcon CommandIcon(int id);
// Our own drawing only (screenshots and tests see the same pictures on every desktop).
QIcon DrawnCommandIcon(int id);
// The style's pictures that making a toolbar or a journal window asks for (the toolbar's extension button, the
// title bar buttons): ours, since the style's own are picture files whose format Qt finds out by loading every
// image plugin at start-up. A null icon for the others.
QIcon DrawnStyleIcon(QStyle::StandardPixmap pixmap);
