/*
 * Finds a picture's pixel size by reading a few header fields, and converts picture bytes to and
 * from the hex digits RTF stores them in. PictureFileSize picks the PNG or JPEG reader by the
 * leading signature bytes, and both readers give an invalid QSize when a check fails.
 * AppendHexBytes tries the widest method first (32 digits, then 16, then pairs, then single
 * characters) and returns to it after each stray character. Its only state between calls is the
 * caller's nibble, so one picture's pieces must be passed in order with the same variable.
 * AppendHexLines is the opposite direction.
 */
#include "rtf/PictureData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace rtfpict {

namespace {

std::uint32_t BigEndian32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

int BigEndian16(const unsigned char* p)
{
    return (p[0] << 8) | p[1];
}

QSize PngSize(const unsigned char* p, qsizetype size)
{
    // signature 8, chunk length 4, "IHDR", width 4, height 4
    if (size < 24 || std::memcmp(p + 12, "IHDR", 4) != 0)
        return {};
    const std::uint32_t w = BigEndian32(p + 16), h = BigEndian32(p + 20);
    // PNG limits both sides to 2^31 - 1, which is also the largest value the int casts below can
    // hold.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return {};
    return QSize(int(w), int(h));
}

// Walks the marker segments, hopping from one to the next by their length fields, until a frame
// header gives the size. The loop condition keeps the marker and its two length bytes inside the
// data; the frame branch checks its own further reads.
QSize JpegSize(const unsigned char* p, qsizetype size)
{
    qsizetype i = 2; // after the start-of-image marker
    while (i + 3 < size) {
        if (p[i] != 0xFF)
            return {};
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, start of scan: no frame header before them
            return {};
        // The length counts its own two bytes but not the marker's two, so anything below 2 is
        // malformed. A segment at 2 with length 16 puts the next marker at 2 + 2 + 16 = 20.
        const int length = BigEndian16(p + i + 2);
        if (length < 2)
            return {};
        // C4, C8 and CC lie within the frame header range but are other segments (Huffman tables,
        // a reserved marker, arithmetic coding conditions), so their bytes must not be read as a
        // size.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // length 2, precision 1, height 2, width 2
            if (length < 7 || i + 9 > size)
                return {};
            // The file stores height before width, the reverse of QSize's order.
            const int h = BigEndian16(p + i + 5), w = BigEndian16(p + i + 7);
            if (w == 0 || h == 0)
                return {};
            return QSize(w, h);
        }
        i += 2 + length;
    }
    return {};
}

// The value of each byte as a hex digit, -1 for any other byte.
constexpr std::array<signed char, 256> kHex = [] {
    std::array<signed char, 256> t{};
    // Zero is a real digit value, so every entry must start at -1 before the digits are filled in.
    for (auto& v : t)
        v = -1;
    for (int c = '0'; c <= '9'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        t[std::size_t(c)] = static_cast<signed char>(c - 'A' + 10);
    return t;
}();

#if defined(__x86_64__) && defined(__GNUC__)
// Thirty-two digits to sixteen bytes, on processors that have AVX2; returns where it stopped (at the first window
// that is not all digits).
__attribute__((target("avx2"))) const unsigned char* HexWide(const unsigned char* p, const unsigned char* end,
                                                             unsigned char*& o)
{
    // The comparisons are signed and strict, hence the bounds one outside each range. Bytes from
    // 0x80 up count as negative and fail both tests.
    const __m256i zero = _mm256_set1_epi8('0' - 1), nine = _mm256_set1_epi8('9' + 1);
    const __m256i a = _mm256_set1_epi8('a' - 1), f = _mm256_set1_epi8('f' + 1), bit = _mm256_set1_epi8(0x20);
    const __m256i weights = _mm256_set1_epi16(0x0110); // high half times 16 plus low half, a pair a lane
    while (end - p >= 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(v, zero), _mm256_cmpgt_epi8(nine, v));
        // Setting bit 0x20 folds A-F onto a-f, and no byte other than those twelve letters lands
        // in that range.
        const __m256i lower = _mm256_or_si256(v, bit);
        const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(lower, a), _mm256_cmpgt_epi8(f, lower));
        if (unsigned(_mm256_movemask_epi8(_mm256_or_si256(digit, letter))) != 0xFFFFFFFFu)
            break;
        const __m256i nibbles = _mm256_blendv_epi8(_mm256_sub_epi8(lower, _mm256_set1_epi8('a' - 10)),
                                                   _mm256_sub_epi8(v, _mm256_set1_epi8('0')), digit);
        // Each pair becomes first * 16 + second, so "41" gives 4 * 16 + 1 = 0x41. The largest
        // result, 255, still fits a byte when packed.
        const __m256i pairs = _mm256_maddubs_epi16(nibbles, weights);
        // Packing works on each 128-bit half separately, leaving the wanted bytes in quarters 0
        // and 2; the permute brings those together in the low half.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(pairs, pairs), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
        o += 16;
        p += 32;
    }
    return p;
}

// Must be true before HexWide is called, since a processor without AVX2 cannot run its
// instructions.
bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#define QUILLORA_HEX_WIDE 1
#endif

} // namespace

QSize PictureFileSize(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return PngSize(p, size);
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return JpegSize(p, size);
    return {};
}

void AppendHexBytes(QByteArray& out, const char* text, qsizetype size, int& nibble)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* end = p + size;
    const qsizetype start = out.size();
    // Room for the most that can be written, so the loops below store without checking. With a
    // carried half byte and 5 digits that is 5 / 2 + 1 = 3 bytes, exactly filled.
    out.resize(start + size / 2 + 1);
    auto* o = reinterpret_cast<unsigned char*>(out.data()) + start;
    // Completes the half byte left by the previous piece. If this piece holds no digit at all,
    // nibble stays as it is for the next one.
    if (nibble >= 0) {
        while (p < end && kHex[*p] < 0)
            ++p;
        if (p < end) {
            *o++ = static_cast<unsigned char>(nibble * 16 + kHex[*p++]);
            nibble = -1;
        }
    }
    // The usual picture is pairs of digits in lines of 64 or 128: take pairs straight, sixteen digits at a time where
    // they are all digits, and step over the rest.
#if defined(QUILLORA_HEX_WIDE)
    const bool wide = HaveAvx2();
#endif
    while (p < end) {
#if defined(QUILLORA_HEX_WIDE)
        if (wide)
            p = HexWide(p, end, o);
#endif
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i digit =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
            const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
            const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                                 _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
            if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF)
                break;
            const __m128i nibbles = _mm_or_si128(_mm_and_si128(digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                                                 _mm_andnot_si128(digit, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
            // Even bytes are the high halves, odd ones the low: one byte a 16-bit lane, packed to eight.
            const __m128i high = _mm_slli_epi16(_mm_and_si128(nibbles, _mm_set1_epi16(0x00FF)), 4);
            const __m128i low = _mm_srli_epi16(nibbles, 8);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o),
                             _mm_packus_epi16(_mm_or_si128(high, low), _mm_setzero_si128()));
            o += 8;
            p += 16;
        }
#endif
        while (end - p >= 2) {
            const int hi = kHex[p[0]], lo = kHex[p[1]];
            // A non-digit is -1, so the OR is negative as soon as either character is not a digit.
            if ((hi | lo) < 0)
                break;
            *o++ = static_cast<unsigned char>(hi * 16 + lo);
            p += 2;
        }
        if (p >= end)
            break;
        // Reached at a stray character or a lone last one. A non-digit is dropped; a digit is
        // matched with the next digit however far on, so "4", CR, LF, "1" still gives 0x41.
        const int h = kHex[*p++];
        if (h < 0)
            continue;
        while (p < end && kHex[*p] < 0)
            ++p;
        // No partner in this piece: the half byte is handed to the caller instead of being
        // written.
        if (p >= end) {
            nibble = h;
            break;
        }
        *o++ = static_cast<unsigned char>(h * 16 + kHex[*p++]);
    }
    // Cuts the estimate back to the bytes really written.
    out.resize(o - reinterpret_cast<unsigned char*>(out.data()));
}

void AppendHexLines(QByteArray& out, const QByteArray& bytes)
{
    // Each byte's two digits, as they lie in memory.
    static const std::array<char[2], 256> kPairs = [] {
        std::array<char[2], 256> t{};
        const char* digits = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            t[std::size_t(b)][0] = digits[b >> 4];
            t[std::size_t(b)][1] = digits[b & 15];
        }
        return t;
    }();
    const qsizetype n = bytes.size();
    // Rounded up so that a short last line gets its CR LF too: 100 bytes make 2 lines and 200 + 4
    // characters. Empty input gives 0 lines and appends nothing.
    const qsizetype lines = (n + 63) / 64;
    const qsizetype start = out.size();
    out.resize(start + n * 2 + lines * 2);
    char* o = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype done = 0; done < n;) {
        const qsizetype line = std::min<qsizetype>(64, n - done);
        for (qsizetype i = 0; i < line; ++i, o += 2)
            std::memcpy(o, kPairs[p[done + i]], 2);
        *o++ = '\r';
        *o++ = '\n';
        done += line;
    }
}

} // namespace rtfpict
