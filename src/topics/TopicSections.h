#pragma once

#include <QString>
#include <QStringList>
#include <QTextCharFormat>

class QTextCursor;
class QTextDocument;

// Topic headings divide an entry into sections: a heading is a line "[Topic]" or "[Topic:Subtopic]" and its
// section runs to the next heading. A line is a line of the plain text: a paragraph, or a piece of one between
// soft line breaks, so that an entry filters the same way whatever the width it is shown at. Text before the
// first heading belongs to the pseudo-topic kUnassignedTopic, which no filter names.

inline constexpr char kUnassignedTopic[] = "^*UNASSIGNED TOPIC*^";
// Only this many characters of a line are looked at for a heading.
inline constexpr int kHeadingExamineLength = 500;

// The names of a topic filter text, upper-cased: commas separate outside double quotes, a run of commas counts
// as one, each name is trimmed of blanks and control characters and loses its surrounding quotes; the first name
// empty after trimming ends the list.
QStringList TopicFilterNames(const QString& filterText);
// The names as the filter looks them up: a form feed, then each name followed by a form feed.
QString TopicFilterList(const QString& filterText);

// Whether the section under headingText goes. headingText is the upper-cased heading with its brackets replaced
// by form feeds, or kUnassignedTopic. A heading matches when the list holds it, or (with a colon) its topic
// alone or ":" and its subtopic, or (without one) "Topic:". With exclude the listed sections go (never the
// unassigned text, and nothing when the filter is empty); without it only the listed sections stay.
bool IsSectionRemoved(const QString& headingText, const QString& filterList, bool filterEmpty, bool exclude);

// Drops from text the sections the filter removes (see IsSectionRemoved) and, with removeHeadings, the heading
// lines of the sections that stay. A table is part of the section it stands in: no line in it is a heading. The
// headings stored in the journal are never touched: callers pass a copy (the document's scratch text).
void FilterTopicSections(QTextDocument& text, const QString& filterText, bool exclude, bool removeHeadings);

// "[Topic]" or "[Topic:Subtopic]".
QString TopicHeadingText(const QString& topic, const QString& subtopic);
// Puts the heading and a paragraph break at the start of the paragraph holding the cursor's selection start, as
// one undoable edit: the heading becomes a paragraph of its own with that paragraph's format, in headingFormat.
// The cursor ends after the break, at the paragraph's first character. In a table the heading goes on a line of its
// own before the table (an empty paragraph there takes it), and the cursor ends at the table's start.
void InsertTopicHeadingAt(QTextCursor& cursor, const QString& heading, const QTextCharFormat& headingFormat);
