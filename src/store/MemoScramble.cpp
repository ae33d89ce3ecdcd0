/*
 * Applies the memo byte transforms to whole buffers, the current one in place or on a copy and the
 * old one on copies, without changing their length.
 */
#include "store/MemoScramble.h"

#include <cstring>

void ScrambleMemo(char* data, std::size_t size)
{
    // A memo of photos is megabytes: eight bytes at a time, four words a round.
    constexpr std::uint64_t kWide = 0x0101010101010101ull * kMemoScrambleMask;
    std::size_t i = 0;
    // Of 70 bytes this loop takes 64 and the byte loop the last 6. Copying through w allows data
    // of any alignment.
    for (; i + 32 <= size; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, data + i, sizeof w);
        for (std::uint64_t& x : w)
            x ^= kWide;
        std::memcpy(data + i, w, sizeof w);
    }
    for (; i < size; ++i)
        data[i] = static_cast<char>(ScrambleMemoByte(static_cast<std::uint8_t>(data[i])));
}

QByteArray ScrambleMemo(QByteArray bytes)
{
    ScrambleMemo(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return bytes;
}

QByteArray UnscrambleOldMemo(QByteArray bytes)
{
    // The cast wraps below zero: 0x10 - 0x2D becomes 0xE3, which ScrambleOldMemo turns back into
    // 0x10.
    for (char& c : bytes)
        c = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - kOldMemoAddend));
    return bytes;
}

QByteArray ScrambleOldMemo(QByteArray bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + kOldMemoAddend));
    return bytes;
}
