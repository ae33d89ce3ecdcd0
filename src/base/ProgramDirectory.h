#pragma once

#include <QString>

// The folder of the program's own files (tips, help, topic lists, themes, dictionaries), with a trailing '/':
// $QUILLORA_DATA_DIR when set, else <prefix>/share/quillora beside an installed executable, else the data folder
// of the build tree.
QString ProgramDirectory();
