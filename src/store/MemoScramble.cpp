/*
 * Applies the memo byte transforms of the current and the old journal format to whole buffers,
 * keeping their length.
 */
#include "store/MemoScramble.h"

void ScrambleMemo(char* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>(ScrambleMemoByte(static_cast<std::uint8_t>(data[i])));
}

QByteArray ScrambleMemo(QByteArray bytes)
{
    ScrambleMemo(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return bytes;
}

QByteArray UnscrambleOldMemo(QByteArray bytes)
{
    // The cast back to 8 bits wraps below zero: 0x10 less 0x2D gives 0xE3, and ScrambleOldMemo
    // turns 0xE3 into 0x10 again.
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
