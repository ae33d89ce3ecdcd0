// libFuzzer target for the RTF reader. Besides "no crash, no leak, no undefined behaviour" it checks what must
// hold for any input: the plain text without a document is the document's plain text, reading in pieces gives
// the document reading at once gives, and what the writer makes of the document reads again, soundly, to the same
// text.
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DQUILLORA_FUZZ=ON -DQUILLORA_TESTS=OFF \
//       -DQUILLORA_BENCHMARKS=OFF && ninja -C build/fuzz rtf_reader_fuzz
//   build/fuzz/fuzz/rtf/rtf_reader_fuzz -max_total_time=300 -dict=fuzz/rtf/rtf.dict corpus/ tests/data/rtf/

#include "rtf/EntryText.h"
#include "rtf/RtfPlainTextScan.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "rtf_reader_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The image decoders complain about every broken picture; that is expected here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    // Small limits reach the limit paths with small inputs.
    RtfLimits limits;
    limits.maxGroupDepth = 64;
    limits.maxBinBytes = 4096;
    limits.maxPictureBytes = 4096;

    QTextDocument whole;
    RtfReader reader(whole, limits);
    reader.Feed(input);
    const bool ok = reader.Finish();

    // In pieces: the piece size comes from the input's length.
    QTextDocument pieces;
    RtfReader pieceReader(pieces, limits);
    const qsizetype step = qsizetype(size % 13) + 1;
    for (qsizetype i = 0; i < input.size(); i += step)
        pieceReader.Feed(input.sliced(i, std::min(step, input.size() - i)));
    const bool piecesOk = pieceReader.Finish();
    Check(piecesOk == ok, "reading in pieces succeeds differently");
    const QString text = EntryPlainText(whole);
    Check(EntryPlainText(pieces) == text, "reading in pieces gives other text");

    // Default limits for the plain-text scan must agree with a document read with default limits.
    QTextDocument full;
    const bool fullOk = ReadRtf(full, input);
    bool scanOk = false;
    Check(RtfToPlainText(input, &scanOk) == EntryPlainText(full), "plain text without a document differs");
    Check(scanOk == fullOk, "plain text without a document succeeds differently");
    bool quickOk = false;
    Check(ScanRtfPlainText(input, &quickOk) == EntryPlainText(full), "the quick plain-text scan differs");
    Check(quickOk == fullOk, "the quick plain-text scan succeeds differently");

    const QByteArray rtf = WriteRtf(whole);
    QTextDocument again;
    Check(ReadRtf(again, rtf), "the writer's RTF does not read");
    Check(EntryPlainText(again) == text, "the writer's RTF reads to other text");
    Check(ScanRtfPlainText(rtf) == text, "the quick plain-text scan reads the writer's RTF to other text");
    Check(EntryTextLength(again) == EntryTextLength(whole), "the writer's RTF reads to another length");

    // Inserting into an entry in the middle of its text.
    QTextDocument entry;
    entry.setPlainText(QStringLiteral("before after"));
    QTextCursor c(&entry);
    c.setPosition(6);
    InsertRtf(c, input);
    return 0;
}
