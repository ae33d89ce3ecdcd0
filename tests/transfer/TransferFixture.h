/*
 * Gives the transfer tests a journal in a temporary folder and answers the program's questions in
 * place of a user, so that export and import run without a window. A test queues its answers
 * first, and the code under test then takes them in that order. Entries go in through the
 * document's editor and its save, but are read back from the stored table, so a check does not
 * rest on what the editor still shows.
 */
#pragma once

#include "dates/DateText.h"
#include "doc/CDocDialogs.h"
#include "doc/CJournalDoc.h"
#include "doc/CJournalDocManager.h"
#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "store/CJournalStore.h"
#include "store/EntriesTable.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"
#include "transfer/TransferDialogs.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <deque>

class NameOnlyDocDialogs : public CDocDialogs
{
public:
    std::optional<JournalNameValues> EditJournalName(const QString&, const JournalNameValues&, CUserPrompts&) override
    {
        return JournalNameValues{QStringLiteral("Transfer"), {}};
    }
    void ShowJournalInfo(const JournalInfo&) override {}
};

// An exhausted queue gives nullopt, just as a queued nullopt does, so a forgotten answer reaches
// the caller as an empty one.
class ScriptedTransferDialogs : public CTransferDialogs
{
public:
    std::optional<bool> AskImportOverwrite() override
    {
        if (imports.empty())
            return std::nullopt;
        auto a = imports.front();
        imports.pop_front();
        return a;
    }
    std::optional<ExportOptions> EditExportOptions(const QString& topicFile, CUserPrompts&) override
    {
        // Noted before the queue is looked at, so that a call without a planned answer is recorded
        // too.
        topicFiles.push_back(topicFile);
        if (exports.empty())
            return std::nullopt;
        auto a = exports.front();
        exports.pop_front();
        return a;
    }
    std::deque<std::optional<bool>> imports;
    std::deque<std::optional<ExportOptions>> exports;
    std::vector<QString> topicFiles;
};

// A small PNG, so that a picture travels through export and import.
inline QByteArray SamplePng()
{
    // The size must agree with picw6 and pich4 in FormattedRtf.
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An entry with bold, colour, bullets, a picture and text outside Windows-1252.
inline QByteArray FormattedRtf(const QString& words)
{
    return QByteArrayLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red200\\green0\\blue0;}"
                             "\\f0\\fs24 Plain {\\b bold} {\\cf1 red} ") +
           words.toUtf8() +
           QByteArrayLiteral(
               " caf\\u233? \\u8364? \\u12354?\\par"
               "{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}\\fi-360\\li360 first bullet\\par"
               "\\pard {\\pict\\pngblip\\picw6\\pich4 ") +
           SamplePng().toHex() + QByteArrayLiteral("}\\par}");
}

class TransferTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // ASSERT needs a void function, so a failure is only recorded here and the caller must check
    // for null.
    CJournalDoc* NewJournal(const QString& name)
    {
        prompts.PlanFileName(Path(name + ".qlb"));
        CJournalDoc* doc = manager.NewJournal(docDialogs);
        EXPECT_NE(doc, nullptr);
        return doc;
    }

    // Stores text (RTF when it looks like RTF) as the entry of day, through the editor.
    static void PutEntry(CJournalDoc& doc, const JournalDate& day, const QByteArray& content, CUserPrompts& prompts)
    {
        // SaveEntry writes the current day, so the move comes first. A failed ASSERT leaves this
        // helper only, and the calling test runs on.
        ASSERT_TRUE(doc.GoToDay(day, prompts));
        if (LooksLikeRtf(content)) {
            QTextCursor cursor(doc.Editor());
            ASSERT_TRUE(InsertRtf(cursor, content));
        } else {
            QTextCursor(doc.Editor()).insertText(QString::fromUtf8(content));
        }
        ASSERT_TRUE(doc.SaveEntry(CJournalDoc::TableUse::OpenHere, nullptr));
    }

    // The stored memo of a day, straight from the table.
    static std::optional<QByteArray> Memo(CJournalDoc& doc, const QString& key)
    {
        auto table = doc.Store().OpenEntriesForReading();
        if (!table.ok())
            return std::nullopt;
        auto memo = (*table)->ReadEntry(key);
        (void)(*table)->Close();
        // The table is already closed here, so a failed read and a day without an entry both end
        // in nullopt with nothing left open.
        if (!memo.ok() || !memo->has_value())
            return std::nullopt;
        return **memo;
    }
    static std::optional<QString> Stored(CJournalDoc& doc, const QString& key)
    {
        const std::optional<QByteArray> memo = Memo(doc, key);
        if (!memo)
            return std::nullopt;
        QTextDocument text;
        (void)ReadRtf(text, *memo);
        return EntryPlainText(text);
    }

    QString Folder(const QString& name)
    {
        QDir(m_dir.path()).mkpath(name);
        return Path(name);
    }

    QTemporaryDir m_dir;
    ScriptedPrompts prompts;
    NameOnlyDocDialogs docDialogs;
    ScriptedTransferDialogs dialogs;
    // Declared after prompts, which it is built with, and so destroyed before prompts and the
    // folder.
    CJournalDocManager manager{prompts};
};

inline const JournalDate kMay3(1998, 5, 3);
inline const JournalDate kMay7(1998, 5, 7);
inline const JournalDate kMay13(1998, 5, 13);
