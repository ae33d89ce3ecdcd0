#pragma once

#include "transfer/ForeignImport.h"

// A folder of Markdown daily notes: Obsidian's YYYY-MM-DD.md anywhere in the vault (its ![[picture]] and [[link]]
// turned into Markdown first) and Logseq's journals/YYYY_MM_DD.md (key:: value lines kept as "key: value", its
// own collapsed:: and id:: lines dropped; a note's YAML front matter likewise, its tags becoming topics). Pictures with
// a relative path inside the folder are embedded; nothing outside it is read.

ForeignSource ReadMarkdownNotes(const QString& folder);

// One note's Markdown as the importer reads it: wiki pictures and links converted, Logseq's properties and a YAML
// front matter as "key: value" lines (their tags, tags:: or tags:, added to *tags). Pictures found are added to
// *pictures, resolved against noteFolder, never outside vault; files names every file of the vault by its name in
// lower case (Obsidian finds a picture by its name alone).
QString PrepareNoteMarkdown(const QString& markdown, const QString& noteFolder, const QString& vault,
                            const QHash<QString, QString>& files, QHash<QString, ForeignPicture>* pictures,
                            QStringList* tags);
