#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CJournalStore;

// The journal's topic file and bookmark file: the existing file of the base path with that extension, found
// without regard to its case, or the base path with .TPC / .BMK.
QString TopicFilePath(const CJournalStore& store);
QString BookmarkFilePath(const CJournalStore& store);
// The same from a journal's base path (folder and name, no extension).
QString TopicFilePathOf(const QString& basePath);

// The longest topic filter text that marked topics are turned into; a topic that would pass it is left out.
inline constexpr int kTopicFilterTextLimit = 1990;

// The filter text of the marked entries (indexes into entries, ascending): each entry with its separator shown as
// ":", joined by commas, an entry holding a comma in double quotes.
QString TopicFilterTextFor(const QStringList& entries, const QList<int>& marked);

// Mark Topics: shows the entries (in file order, nothing marked) and returns the marked indexes in ascending
// order, or nothing on Cancel. The print and export dialogs are given one; their tests script it.
using MarkTopicsChooser = std::function<std::optional<QList<int>>(const QStringList& entries)>;

// The "Topic List" button of the print and export dialogs: loads the topic file, lets the user mark topics and
// returns their filter text; nothing on Cancel (the dialog's field then keeps what it holds).
std::optional<QString> BuildTopicFilterText(const QString& topicFilePath, const MarkTopicsChooser& chooseTopics);
