/*
 * Builds a journal day as RTF from its number alone, with no clock or outside randomness, so a
 * day's text repeats from run to run. The text comes first, then, if asked for, a JPEG written as
 * hex digits from a small cache of generated pictures.
 */
#include "PhotoDays.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <map>

namespace {

// A photo's worth of detail: noise over gradients, as a camera's picture of leaves or gravel; 1 to 2 MB as JPEG.
QByteArray Photo(int n)
{
    // Filled on first use and kept until exit, so each picture is drawn and encoded once; days 12
    // apart share one.
    static std::map<int, QByteArray> made;
    const int kind = n % 12;
    auto it = made.find(kind);
    if (it == made.end()) {
        QRandomGenerator random(quint32(kind + 1));
        const int width = 1300 + 50 * kind, height = 950 + 30 * kind;
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                const quint32 r = random.generate();
                line[x] =
                    qRgb(int((x * 255 / width + (r & 127)) & 255), int((y * 255 / height + ((r >> 8) & 127)) & 255),
                         int(((x + y) & 255) ^ ((r >> 16) & 127)));
            }
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        it = made.emplace(kind, jpeg).first;
    }
    return it->second;
}

} // namespace

QByteArray PhotoDayRtf(int n, bool photo)
{
    static const char* const words[] = {"morning", "river",  "walked",  "garden", "letter",   "quiet",  "rain",
                                        "friends", "market", "evening", "bread",  "mountain", "coffee", "window"};
    quint64 seed = quint64(n) * 2654435761u + 17;
    auto pick = [&](unsigned k) {
        // Unsigned overflow wraps by design. The shift drops the low bits, which repeat soonest in
        // such a generator.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return unsigned((seed >> 33) % k);
    };
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}}"
                     "\\viewkind4\\uc1\\pard\\f0\\fs24 ";
    for (int para = 0; para < 4; ++para) {
        for (int w = 0; w < 60; ++w) {
            const unsigned k = pick(14);
            if (k == 0)
                rtf += "\\b ";
            rtf += words[pick(14)];
            // The first space after \b0 ends the control word; the second is the one that shows.
            rtf += k == 0 ? "\\b0  " : " ";
        }
        rtf += "\\par\r\n";
    }
    // The picture draws nothing from pick, so a day's words are the same with or without it.
    if (photo) {
        const QByteArray jpeg = Photo(n);
        rtf += "{\\pict\\jpegblip\\picwgoal7200\\pichgoal5400\r\n";
        const QByteArray hex = jpeg.toHex();
        // Each line of 128 digits adds two bytes, hence size / 64; the last 64 cover a short final
        // line and the closing text.
        rtf.reserve(rtf.size() + hex.size() + hex.size() / 64 + 64);
        for (qsizetype i = 0; i < hex.size(); i += 128) {
            rtf += hex.mid(i, 128);
            rtf += "\r\n";
        }
        rtf += "}\\par\r\n";
    }
    rtf += "}";
    return rtf;
}
