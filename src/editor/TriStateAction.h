#pragma once

#include "editor/EntryFormatting.h"

class QAction;
class QIcon;

// Shows On, Off or Mixed on a checkable action. Qt's actions have two states, so Mixed is drawn: the action is
// unchecked and its icon carries a grey half-tone with a dash, in menus and on toolbars alike. The action's own
// icon is remembered the first time and comes back for On and Off.
void ShowTriState(QAction& action, TriState state);
TriState ShownTriState(const QAction& action);
// The icon Mixed shows for an action whose own icon is base (a plain dash box when base is null).
QIcon MixedStateIcon(const QIcon& base);
