#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A word of a text to check: where it starts and how long it is, in UTF-16 units of the text.
struct WordSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// The words of a piece of text (a paragraph) by Unicode word boundaries, apostrophes inside a word kept (don't,
// o'clock, don’t). Numbers, words with digits, e-mail addresses and URLs are not words and are left out.
QList<WordSpan> SplitWords(QStringView text);

// The form handed to the dictionary: a typographic apostrophe (U+2019) becomes '.
QString DictionaryForm(QStringView word);
