/*
 * Makes and checks password hashes with libsodium. The hash string carries its own salt and costs,
 * so VerifyPassword needs only that string and the password, but it has HashCostIsAcceptable judge
 * the costs before it spends them. Each failure, a libsodium that does not start included, ends as
 * an empty hash or false.
 */
#include "store/PasswordHash.h"

#include <QList>

#include <sodium.h>

namespace {

bool SodiumReady()
{
    // sodium_init returns 1 when it has already run, so only a negative result is a failure. The
    // static runs it once here.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QByteArray HashPassword(const QString& password)
{
    if (!SodiumReady())
        return {};
    QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    const int rc = crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    // Wiped before rc is looked at, so the UTF-8 copy is cleared on failure too.
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (rc != 0)
        return {};
    // Stops at the first NUL, which leaves the padding of the fixed-size buffer out of the stored
    // hash.
    return QByteArray(out);
}

bool HashCostIsAcceptable(const QByteArray& hash)
{
    constexpr long long kMaxMemoryKiB = 256 * 1024;
    constexpr long long kMaxPasses = 8;
    // "$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>"
    const QList<QByteArray> parts = hash.split('$');
    // The leading '$' yields an empty first part, so a well-formed hash splits into six.
    if (parts.size() != 6 || !parts[0].isEmpty() || parts[1] != "argon2id" || parts[2] != "v=19" ||
        parts[4].isEmpty() || parts[5].isEmpty())
        return false;
    const QList<QByteArray> costs = parts[3].split(',');
    if (costs.size() != 3 || !costs[0].startsWith("m=") || !costs[1].startsWith("t=") || costs[2] != "p=1")
        return false;
    bool okMemory = false, okPasses = false;
    // Memory is counted in KiB: 65536 is 64 MiB and passes, while 262145 is one over the limit.
    const long long memory = costs[0].mid(2).toLongLong(&okMemory);
    const long long passes = costs[1].mid(2).toLongLong(&okPasses);
    return okMemory && okPasses && memory >= 8 && memory <= kMaxMemoryKiB && passes >= 1 && passes <= kMaxPasses;
}

bool VerifyPassword(const QByteArray& hash, const QString& password)
{
    if (!SodiumReady() || hash.isEmpty() || !HashCostIsAcceptable(hash))
        return false;
    QByteArray utf8 = password.toUtf8();
    const int rc =
        crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()));
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return rc == 0;
}
