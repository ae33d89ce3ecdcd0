#pragma once

#include "transfer/ExportFiles.h"

#include <QString>

class EntriesTable;
class QTextCharFormat;
class QTextDocument;

// Entries out in formats every tool reads: Markdown, one YYYY-MM-DD.md per day (GitHub dialect; pictures in
// assets/ beside them, named by day; underline, colours and fonts are lost, as Markdown has none), and one
// self-contained HTML book of a range (pictures as data: URIs, a title page, contents by year and month, each
// day's date as a heading, a print style sheet; nothing in it points outside the file).

struct BookExportOptions
{
    QString fromKey; // empty: open
    QString toKey;
    ExportOptions::Topics topics = ExportOptions::Topics::All;
    QString topicFilter;
    bool topicNames = true;
    QString journalName; // the book's title
};

// Writes the Markdown files into folder (ending in '/'); text is the work document and format the journal font.
ExportSummary ExportMarkdownFolder(EntriesTable& table, const BookExportOptions& options, const QString& folder,
                                   QTextDocument& text, const QTextCharFormat& format,
                                   const TopicSectionFilter& filter);

// Writes the HTML book to path. summary.written counts the days in it; nothing is written when no day has text.
ExportSummary ExportHtmlBook(EntriesTable& table, const BookExportOptions& options, const QString& path,
                             QTextDocument& text, const QTextCharFormat& format, const TopicSectionFilter& filter);

// One entry as Markdown; its pictures get the names assetPrefix + N + extension, and pictures receives each name
// with its bytes.
QString EntryMarkdown(QTextDocument& text, const QString& assetPrefix,
                      std::vector<std::pair<QString, QByteArray>>* pictures);
// One entry as the HTML between <body> and </body>: pictures as data: URIs, links out of the book as their text
// followed by the address.
QString EntryHtmlBody(QTextDocument& text);
