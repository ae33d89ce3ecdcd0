#include "app/CApplicationStyle.h"

#include "app/CommandIcons.h"

QIcon CApplicationStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const
{
    switch (pixmap) {
    case SP_ToolBarHorizontalExtensionButton:
        return ToolBarExtensionIcon(true);
    case SP_ToolBarVerticalExtensionButton:
        return ToolBarExtensionIcon(false);
    default:
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }
}
