#pragma once

#include <QString>
#include <QStringList>

namespace themefixtures {

// The folder of the themes built with the program.
QString BuiltThemeFolder();
// Builds a theme named name into folder as fileName with the real tool; every thought is prefix + its date.
bool MakeTheme(const QString& folder, const QString& fileName, const QString& name, const QString& prefix);
// Copies the built themes (their three files each) into folder.
bool CopyBuiltThemes(const QString& folder);

} // namespace themefixtures
