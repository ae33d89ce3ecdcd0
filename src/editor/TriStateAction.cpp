/*
 * Gives a two-state QAction a third, mixed look. The action itself carries the memory, in two
 * dynamic properties: its original icon and the state last shown. ShownTriState reads the state
 * back from there, since the checked flag is false for Off and Mixed alike.
 */
#include "editor/TriStateAction.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {
const char* const kBaseIcon = "quilloraBaseIcon";
const char* const kState = "quilloraTriState";
} // namespace

QIcon MixedStateIcon(const QIcon& base)
{
    QIcon mixed;
    for (int size : {16, 22, 24, 32}) {
        QPixmap pixmap = base.isNull() ? QPixmap(size, size) : base.pixmap(size, size);
        if (base.isNull())
            pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // drawRect with a one-pixel pen reaches one pixel further than the box: at size 16 the
        // frame runs from pixel 1 to 14, leaving a free pixel on each side.
        const QRect box(1, 1, size - 3, size - 3);
        painter.fillRect(box, QBrush(QColor(128, 128, 128, 110), Qt::Dense4Pattern));
        painter.setPen(QPen(QColor(64, 64, 64), 1));
        painter.drawRect(box);
        painter.fillRect(QRect(size / 4, size / 2 - 1, size / 2, 2), QColor(32, 32, 32));
        mixed.addPixmap(pixmap);
    }
    return mixed;
}

void ShowTriState(QAction& action, TriState state)
{
    // Must come before any setIcon here, or the mixed icon would be kept as the original.
    if (!action.property(kBaseIcon).isValid())
        action.setProperty(kBaseIcon, QVariant::fromValue(action.icon()));
    const QIcon base = action.property(kBaseIcon).value<QIcon>();
    const TriState before = ShownTriState(action);
    action.setCheckable(true);
    action.setChecked(state == TriState::On);
    if (state == TriState::Mixed && (before != TriState::Mixed || !action.property(kState).isValid()))
        action.setIcon(MixedStateIcon(base));
    else if (state != TriState::Mixed)
        action.setIcon(base);
    action.setProperty(kState, static_cast<int>(state));
}

TriState ShownTriState(const QAction& action)
{
    const QVariant state = action.property(kState);
    if (!state.isValid())
        return action.isChecked() ? TriState::On : TriState::Off;
    return static_cast<TriState>(state.toInt());
}
