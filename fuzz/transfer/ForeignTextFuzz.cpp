// libFuzzer target for the text readers of other programs' journals: the first byte chooses RedNotebook markup
// (0), a Markdown note (1), or a jrnl journal file (2); the rest is the text. The entry is composed as an import
// composes it; then what must hold for any input: the composed entry's RTF reads again, soundly, to the same text.
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQUILLORA_FUZZ=ON -DQUILLORA_TESTS=OFF \
//       -DQUILLORA_BENCHMARKS=OFF && ninja -C build/fuzz foreign_text_fuzz
//   build/fuzz/fuzz/transfer/foreign_text_fuzz -max_total_time=300 -timeout=10 work/ fuzz/transfer/foreign-corpus

#include "rtf/EntryText.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "transfer/JrnlReader.h"
#include "transfer/MarkdownNotesReader.h"
#include "transfer/RedNotebookReader.h"
#include "transfer/TransferText.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "foreign_text_fuzz: %s\n", what);
        std::abort();
    }
}

QTemporaryDir* Folder()
{
    static QTemporaryDir dir;
    return &dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    std::vector<ForeignEntry> entries;
    switch (data[0] % 3) {
    case 0: {
        ForeignEntry entry;
        entry.kind = ForeignEntry::Body::Html;
        entry.body = RedNotebookMarkupToHtml(text, Folder()->path(), &entry.pictures);
        entry.tags = RedNotebookHashtags(text);
        entries.push_back(std::move(entry));
        break;
    }
    case 1: {
        ForeignEntry entry;
        entry.kind = ForeignEntry::Body::Markdown;
        entry.body = PrepareNoteMarkdown(text, Folder()->path(), Folder()->path(), {}, &entry.pictures, &entry.tags);
        entries.push_back(std::move(entry));
        break;
    }
    default: {
        const QString path = Folder()->filePath(QStringLiteral("journal.txt"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data) + 1, qint64(size) - 1);
        file.close();
        ForeignSource source = ReadJrnlFile(path);
        Check(source.error.isEmpty() || source.entries.empty(), "a refused source has entries");
        entries = std::move(source.entries);
        break;
    }
    }
    std::vector<const ForeignEntry*> day;
    for (const ForeignEntry& e : entries)
        day.push_back(&e);
    QTextDocument composed;
    const QTextCharFormat font;
    PrepareEntryText(composed, font);
    QTextCursor cursor(&composed);
    (void)ComposeForeignDay(cursor, day, font, font, {});
    const QByteArray rtf = WriteRtf(composed);
    QTextDocument again;
    Check(ReadRtf(again, rtf), "the composed entry's RTF does not read");
    if (qEnvironmentVariableIsSet("FOREIGN_FUZZ_SHOW") && EntryPlainText(again) != EntryPlainText(composed))
        std::fprintf(stderr, "[%s]\n[%s]\n", qPrintable(EntryPlainText(composed).toHtmlEscaped()),
                     qPrintable(EntryPlainText(again).toHtmlEscaped()));
    Check(EntryPlainText(again) == EntryPlainText(composed), "the composed entry's RTF reads to other text");
    return 0;
}
