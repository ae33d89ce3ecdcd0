#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn here so that no image file can go missing.
QPixmap SplashPicture();
// The light bulb at the top left of the tip dialog.
QPixmap LightBulbPicture();
// The program icon: icons/quillora.svg from the program directory, or the same quill drawn here.
QIcon ProgramIcon();
QPixmap DrawProgramIcon(int size);
