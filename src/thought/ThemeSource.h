#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextDocument;

// The readable source of a theme table: its name, the paragraphs of its information page and one thought for
// every day of the year 2000 (366, 29 February included).
//
// Format (UTF-8): lines starting with '#' are comments; "name: TEXT" gives the name (plain ASCII, so that it can
// be found between the markers of the information record); "info: TEXT" adds a paragraph to the information
// page; "[January]" to "[December]" start a month, and each non-empty line after it is the thought of the next
// day. *Text between asterisks* is set in italics.
struct ThemeSource
{
    QString name;
    QStringList info;
    std::vector<QString> days; // days[0] is 1 January, days[365] is 31 December
};

// Parses a theme source; on failure nullopt and *error says which line is wrong or which month has the wrong
// number of days.
std::optional<ThemeSource> ParseThemeSource(const QString& text, QString* error);

// Fills document with the paragraphs, each set in the given font, *starred* pieces in italics.
void BuildThoughtDocument(QTextDocument& document, const QStringList& paragraphs, const QString& fontFamily,
                          int pointSize);
