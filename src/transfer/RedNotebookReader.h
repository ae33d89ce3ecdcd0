#pragma once

#include "transfer/ForeignImport.h"

// RedNotebook's data folder: one YAML file per month, YYYY-MM.txt, mapping each day number to the day's text and
// its categories. The save's leftovers (YYYY-MM.new.txt, .old.txt, conflict backups) are not read.

ForeignSource ReadRedNotebookFolder(const QString& folder);

// The day's text in RedNotebook's markup as an HTML fragment: pictures become <img> elements named in *pictures,
// relative paths taken from dataFolder.
QString RedNotebookMarkupToHtml(const QString& markup, const QString& dataFolder,
                                QHash<QString, ForeignPicture>* pictures);

// The #hashtags of a text by RedNotebook's rule: at least one letter, not six hex digits, not #include; lower case.
QStringList RedNotebookHashtags(const QString& text);
