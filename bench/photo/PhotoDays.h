#pragma once

// The photo journal of the benchmarks: days of a few paragraphs of text, each with a JPEG photo of 1 to 2 MB.

#include <QByteArray>

// The RTF of day n: its text and, with photo, its picture (one of a set of photos, each day's its own bytes).
QByteArray PhotoDayRtf(int n, bool photo);
