/*
 * Converts between byte buffers and unsigned integers in either byte order, with the same result
 * on any host and at any alignment. The functions take bare pointers and check no bounds, so the
 * caller guarantees that 2, 4 or n bytes are there.
 */
#pragma once

// Fixed-width integer fields of the xBase formats, decoded and encoded byte by byte (never by casting structs).

#include <cstddef>
#include <cstdint>

namespace xbase::bytes {

inline std::uint16_t DecodeLE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t DecodeLE32(const unsigned char* p)
{
    // Each byte is widened before its shift: as a plain int, a top byte from 0x80 up would be
    // shifted into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t DecodeBE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
inline std::uint32_t DecodeBE32(const unsigned char* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
// Little-endian unsigned integer of n bytes (n <= 8).
inline std::uint64_t DecodeLEn(const unsigned char* p, int n)
{
    std::uint64_t v = 0;
    // Starts at the most significant byte, so 05 00 32 gives 0x320005.
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline void EncodeLE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void EncodeLE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void EncodeBE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline void EncodeBE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * (3 - i)));
}
inline void EncodeLEn(unsigned char* p, std::uint64_t v, int n)
{
    // Bits above n bytes are dropped, so the value must fit in n bytes.
    for (int i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Lets char buffers be passed to the functions above.
inline const unsigned char* U(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}
inline unsigned char* U(char* p)
{
    return reinterpret_cast<unsigned char*>(p);
}

} // namespace xbase::bytes
