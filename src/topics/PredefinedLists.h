#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The predefined topic lists installed with the program: files *.tpt in the program directory, each a title line
// followed by topic entries in the form of the topic file.
struct PredefinedTopicList
{
    QString title;
    QString fileName; // without folder
};

// Every list of the folder that opens and has a title line, ordered by title (A-Z compared without case).
std::vector<PredefinedTopicList> FindPredefinedTopicLists(const QString& folder);

struct PredefinedTopicListContent
{
    QString title;
    QStringList entries; // at most 1000, in file order
};
// The title and the topics of one list; empty when the file cannot be read.
PredefinedTopicListContent ReadPredefinedTopicList(const QString& path);
