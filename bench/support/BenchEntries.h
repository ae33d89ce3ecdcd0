#pragma once

#include "rtf/RtfWriter.h"

#include <QByteArray>
#include <QFont>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <random>

// Entries the benchmarks fill their journals with, the same in each so that their figures compare.

// About 1.5 KB of RTF: four or five paragraphs of words drawn at random, some bold or italic, now and then a word
// outside Windows-1252, and rareWord in about one entry of two hundred.
inline QByteArray RandomDayEntryRtf(std::mt19937& random, const char* rareWord)
{
    static const QStringList words =
        QStringLiteral(
            "today the weather was mild and we walked along the river past the old mill where children played while "
            "I thought about the letter from my sister and what she wrote about her garden the roses and the bees "
            "after lunch we drove to town bought bread cheese apples and a newspaper then read by the fire until "
            "late café naïve Zürich Привет Καλημέρα rain snow wind cold warm happy tired")
            .split(u' ');
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Times New Roman")});
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    const int paragraphs = 4 + int(random() % 2);
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            c.insertBlock();
        for (int w = 0; w < 42; ++w) {
            const unsigned pick = random() % 16;
            const QTextCharFormat& f = pick == 0 ? bold : pick == 1 ? italic : plain;
            const QString word = (random() % 40000 == 0) ? QString::fromLatin1(rareWord)
                                                         : words.at(int(random() % unsigned(words.size())));
            c.insertText(word + (w + 1 < 42 ? QStringLiteral(" ") : QStringLiteral(".")), f);
        }
    }
    return WriteRtf(doc);
}

// A 20 KB entry of paragraphs with some bold and italic runs: the entry a save and a load are timed with.
inline void FillTwentyKilobyteEntry(QTextDocument& doc)
{
    QTextCursor cursor(&doc);
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    int i = 0;
    while (doc.characterCount() < 20000) {
        cursor.insertText(QStringLiteral("Today we walked along the river and talked about the summer. "), plain);
        cursor.insertText(QStringLiteral("It was warm. "), ++i % 2 ? bold : italic);
        if (i % 5 == 0)
            cursor.insertBlock();
    }
}
