#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn here so that no image file can go missing.
// The splash picture; data/splash.png is made from it (the program loads the file, which is quicker).
QPixmap SplashPicture();
// The light bulb at the top left of the tip dialog.
QPixmap LightBulbPicture(qreal dpr = 1.0);
// The program icon, the quill of icons/quillora.svg drawn here.
QIcon ProgramIcon();
QPixmap DrawProgramIcon(int size, qreal dpr = 1.0);
