#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The scramble under which entry memos (and theme texts) are stored: a fixed byte transform without key that
// changes every byte value and is its own inverse, so one function both scrambles and unscrambles.
inline constexpr std::uint8_t kMemoScrambleMask = 0xA5;

inline std::uint8_t ScrambleMemoByte(std::uint8_t b)
{
    return static_cast<std::uint8_t>(b ^ kMemoScrambleMask);
}

void ScrambleMemo(char* data, std::size_t size);
QByteArray ScrambleMemo(QByteArray bytes);

// Journals below format version 3 stored each memo byte raised by an addend (mod 256). Reading subtracts it;
// only conversion reads this form, and tests write it to make old journals.
inline constexpr std::uint8_t kOldMemoAddend = 0x2D;

QByteArray UnscrambleOldMemo(QByteArray bytes);
QByteArray ScrambleOldMemo(QByteArray bytes);
