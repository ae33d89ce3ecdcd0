/*
 * Encrypts and decrypts byte arrays with libsodium's XChaCha20-Poly1305 under a journal key, in
 * two layouts: a memo with signature, version and nonce in front, and a purpose-sealed array with
 * the nonce alone. The seal functions size the whole output first and let the cipher write into it
 * behind the nonce. The open functions rebuild the same associated data from their arguments and
 * hand out plaintext only after the tag has verified. Nothing is kept between calls, so the date
 * key or purpose given at sealing must be given again to open.
 */
#include "store/MemoCipher.h"

#include <sodium.h>

#include <cstring>

namespace {

// Separate characters rather than a string literal, so that sizeof is 4 and counts no terminating
// zero.
constexpr char kSignature[4] = {'Q', 'L', 'E', 'M'};
constexpr std::size_t kDateKeySize = 8;
constexpr std::size_t kPrefixSize = 5; // signature and version, authenticated
static_assert(memocipher::kHeaderSize == kPrefixSize + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(memocipher::kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);

QByteArray AssociatedData(const QByteArray& memo, const QByteArray& dateKey)
{
    // The nonce is left out because the cipher takes it as its own argument, and a changed nonce
    // already makes the tag check fail.
    return memo.left(kPrefixSize) + dateKey;
}

const unsigned char* Bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

} // namespace

bool IsEncryptedMemo(const QByteArray& memo)
{
    return memo.startsWith(QByteArrayView(kSignature, sizeof kSignature));
}

QByteArray SealMemo(const QByteArray& rtf, const QByteArray& dateKey, const SecretKey& journalKey)
{
    if (!CryptoReady() || !journalKey.IsValid() || dateKey.size() != static_cast<qsizetype>(kDateKeySize))
        return {};
    // For 100 bytes of rtf this is 29 + 16 + 100 = 145 bytes. An empty rtf still gives 45, so an
    // empty result can only mean failure.
    QByteArray out(static_cast<qsizetype>(memocipher::kHeaderSize + memocipher::kTagSize) + rtf.size(), '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(p, kSignature, sizeof kSignature);
    p[4] = memocipher::kVersion;
    unsigned char* nonce = p + kPrefixSize;
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    // Signature and version must be in place by now: the first 5 bytes are copied from out, and
    // OpenMemo will rebuild the same 13 bytes from the finished memo.
    const QByteArray ad = AssociatedData(out, dateKey);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        p + memocipher::kHeaderSize, &size, Bytes(rtf), static_cast<unsigned long long>(rtf.size()), Bytes(ad),
        static_cast<unsigned long long>(ad.size()), nullptr, nonce, journalKey.Data());
    // The cipher reports ciphertext and tag together, 116 for 100 bytes of rtf.
    if (size != static_cast<unsigned long long>(rtf.size()) + memocipher::kTagSize)
        return {};
    return out;
}

bool OpenMemo(const QByteArray& memo, const QByteArray& dateKey, const SecretKey& journalKey, QByteArray* rtf)
{
    // The length is tested before memo[4] is read, and its minimum of 45 also keeps the unsigned
    // subtractions below from wrapping.
    if (!CryptoReady() || !journalKey.IsValid() || dateKey.size() != static_cast<qsizetype>(kDateKeySize) ||
        memo.size() < static_cast<qsizetype>(memocipher::kHeaderSize + memocipher::kTagSize) ||
        !IsEncryptedMemo(memo) || static_cast<std::uint8_t>(memo[4]) != memocipher::kVersion)
        return false;
    const QByteArray ad = AssociatedData(memo, dateKey);
    const auto cipherSize = static_cast<unsigned long long>(memo.size()) - memocipher::kHeaderSize;
    QByteArray plain(static_cast<qsizetype>(cipherSize - memocipher::kTagSize), '\0');
    unsigned long long size = 0;
    // Decrypts into a local buffer, so a tag that does not match leaves the caller's *rtf as it
    // was.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &size, nullptr,
                                                   Bytes(memo) + memocipher::kHeaderSize, cipherSize, Bytes(ad),
                                                   static_cast<unsigned long long>(ad.size()),
                                                   Bytes(memo) + kPrefixSize, journalKey.Data()) != 0)
        return false;
    // With a null rtf the call only tells whether the memo opens.
    if (rtf)
        *rtf = std::move(plain);
    return true;
}

namespace {

QByteArray PurposeData(const QByteArray& purpose, const QByteArray& associatedData)
{
    // The zero byte marks where the purpose ends: without it, purpose "ab" with data "c" would
    // give the same bytes as "a" with "bc". A memo's associated data begins with "QLEM" and this
    // with "quillora:", so the two differ whatever their lengths.
    return QByteArray("quillora:") + purpose + '\0' + associatedData;
}

} // namespace

QByteArray SealForPurpose(const QByteArray& plain, const QByteArray& purpose, const QByteArray& associatedData,
                          const SecretKey& journalKey)
{
    constexpr std::size_t nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // An empty purpose is refused, but plain may be empty and then gives 24 + 16 = 40 bytes.
    if (!CryptoReady() || !journalKey.IsValid() || purpose.isEmpty())
        return {};
    QByteArray out(static_cast<qsizetype>(nonceSize + memocipher::kTagSize) + plain.size(), '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(p, nonceSize);
    const QByteArray ad = PurposeData(purpose, associatedData);
    unsigned long long size = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        p + nonceSize, &size, Bytes(plain), static_cast<unsigned long long>(plain.size()), Bytes(ad),
        static_cast<unsigned long long>(ad.size()), nullptr, p, journalKey.Data());
    if (size != static_cast<unsigned long long>(plain.size()) + memocipher::kTagSize)
        return {};
    return out;
}

bool OpenForPurpose(const QByteArray& sealed, const QByteArray& purpose, const QByteArray& associatedData,
                    const SecretKey& journalKey, QByteArray* plain)
{
    constexpr std::size_t nonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    if (!CryptoReady() || !journalKey.IsValid() || purpose.isEmpty() ||
        sealed.size() < static_cast<qsizetype>(nonceSize + memocipher::kTagSize))
        return false;
    const QByteArray ad = PurposeData(purpose, associatedData);
    // A sealed array of 60 bytes has 36 of ciphertext and tag, hence 20 of plaintext.
    const auto cipherSize = static_cast<unsigned long long>(sealed.size()) - nonceSize;
    QByteArray out(static_cast<qsizetype>(cipherSize - memocipher::kTagSize), '\0');
    unsigned long long size = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(out.data()), &size, nullptr, Bytes(sealed) + nonceSize, cipherSize,
            Bytes(ad), static_cast<unsigned long long>(ad.size()), Bytes(sealed), journalKey.Data()) != 0)
        return false;
    if (plain)
        *plain = std::move(out);
    return true;
}
