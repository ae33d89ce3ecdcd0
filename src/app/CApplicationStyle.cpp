#include "app/CApplicationStyle.h"

#include "app/CommandIcons.h"
#include "app/ProgramPictures.h"

QIcon CApplicationStyle::standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const
{
    if (pixmap == SP_TitleBarMenuButton) {
        // A journal window asks for it when it is made, then shows the program's icon.
        if (m_programIcon.isNull())
            m_programIcon = ProgramIcon();
        return m_programIcon;
    }
    QIcon drawn = DrawnStyleIcon(pixmap);
    return drawn.isNull() ? QProxyStyle::standardIcon(pixmap, option, widget) : drawn;
}
