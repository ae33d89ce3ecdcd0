#pragma once

// Dialogs wide enough for their captions: a window manager cuts a caption that does not fit between the window's
// icon and its buttons.

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <QWidget>

// The window width that shows caption whole in a title bar of bold text.
inline int WidthForCaption(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // Room for the window icon and three title buttons, and the margins around them.
    constexpr int kTitleBarExtras = 140;
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarExtras;
}

inline void FitCaption(QWidget* dialog, const QString& caption)
{
    dialog->setMinimumWidth(std::max(dialog->minimumWidth(), WidthForCaption(caption)));
}
