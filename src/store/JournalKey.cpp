/*
 * Seals a journal's key under a password into a 128-byte record, opens such a record again, and
 * copies it in and out of the journal header. A new record starts from a random salt: the password
 * and salt give a wrapping key, which encrypts the journal key, and a checksum closes the record.
 * Opening runs ReadKeyRecord first, so a bad record is refused before the costly derivation, then
 * derives the same wrapping key and decrypts. Failures travel as invalid keys, empty arrays or a
 * KeyStatus, and output parameters are written only on success.
 */
#include "store/JournalKey.h"

#include "store/JournalHeader.h"

#include <sodium.h>

#include <cstring>
#include <utility>

namespace {

constexpr char kSignature[4] = {'Q', 'L', 'E', 'K'};
constexpr std::size_t kChecksumSize = 16;
// Where the record starts inside the reserved array: header offset 1061 is 134 bytes into an area
// that begins at 927. The asserts stop the build when this layout and libsodium's sizes disagree,
// as the offsets used below rely on both.
constexpr std::size_t kInReserved = KeyRecord::kOffset - JournalHeader::kReservedOffset;
static_assert(kInReserved == 134, "the key record follows the password block");
static_assert(kInReserved + KeyRecord::kSize <= JournalHeader::kReservedSize);
static_assert(KeyRecord::kChecksumOffset + kChecksumSize == KeyRecord::kSize);
static_assert(KeyRecord::kSaltSize == crypto_pwhash_SALTBYTES);
static_assert(KeyRecord::kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(SecretKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(KeyRecord::kWrappedSize == SecretKey::kSize + crypto_aead_xchacha20poly1305_ietf_ABYTES);

// Put together byte by byte, so neither the machine's byte order nor the alignment of p matters:
// the bytes 01 02 give 0x0201.
std::uint16_t DecodeLE16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint64_t DecodeLE64(const unsigned char* p)
{
    std::uint64_t v = 0;
    // From the highest byte down: each turn moves the value up by eight bits, so p[0] ends up
    // lowest.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void EncodeLE16(unsigned char* p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void EncodeLE64(unsigned char* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

const unsigned char* Bytes(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

// Hashes the 112 bytes before the checksum's own place. No key goes in, so damage can be told from
// a wrong password before anything is derived.
void Checksum(const unsigned char* record, unsigned char* out)
{
    crypto_generichash(out, kChecksumSize, record, KeyRecord::kChecksumOffset, nullptr, 0);
}

} // namespace

bool CryptoReady()
{
    // Runs once, even when several threads come here together, and the result, good or bad, stays
    // for the life of the process. sodium_init returns 1 when the library was already set up,
    // hence >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

SecretKey::~SecretKey()
{
    Release();
}

// The source is left null, so one object alone frees the memory.
SecretKey::SecretKey(SecretKey&& other) noexcept : m_bytes(std::exchange(other.m_bytes, nullptr)) {}

SecretKey& SecretKey::operator=(SecretKey&& other) noexcept
{
    // Without this test, moving a key onto itself would release the bytes first and then take over
    // a null pointer.
    if (this != &other) {
        Release();
        m_bytes = std::exchange(other.m_bytes, nullptr);
    }
    return *this;
}

void SecretKey::Release()
{
    if (m_bytes)
        sodium_free(m_bytes); // zeroes before freeing
    // Null again, so that a later Release, such as the destructor's, frees nothing twice.
    m_bytes = nullptr;
}

SecretKey SecretKey::Allocate()
{
    SecretKey key;
    if (!CryptoReady())
        return key;
    key.m_bytes = static_cast<unsigned char*>(sodium_malloc(kSize));
    // sodium_malloc fills new memory with a nonzero pattern, so the promised zeroes have to be
    // written.
    if (key.m_bytes)
        sodium_memzero(key.m_bytes, kSize);
    return key;
}

SecretKey SecretKey::Random()
{
    SecretKey key = Allocate();
    if (key.IsValid())
        randombytes_buf(key.m_bytes, kSize);
    return key;
}

bool SecretKey::operator==(const SecretKey& other) const
{
    // Two invalid keys are equal, an invalid and a valid one are not; in both cases no null
    // pointer reaches the comparison below.
    if (!IsValid() || !other.IsValid())
        return IsValid() == other.IsValid();
    // Takes the same time wherever the first difference lies, unlike memcmp.
    return sodium_memcmp(m_bytes, other.m_bytes, kSize) == 0;
}

bool KeyCost::IsAcceptable() const
{
    // Both ends are included: 8 MiB and 1 GiB pass, as do 1 and 10 operations, while 11 is
    // refused.
    return opslimit >= kMinOps && opslimit <= kMaxOps && memlimit >= kMinMemory && memlimit <= kMaxMemory;
}

bool KeyRecordIsEmpty(const QByteArray& bytes)
{
    // The size comes first, as sodium_is_zero reads 128 bytes whatever the array holds. An array
    // of another size counts as not empty.
    return bytes.size() == static_cast<qsizetype>(KeyRecord::kSize) &&
           sodium_is_zero(Bytes(bytes), KeyRecord::kSize) == 1;
}

KeyStatus ReadKeyRecord(const QByteArray& bytes, KeyRecord* record)
{
    if (!CryptoReady())
        return KeyStatus::Failed;
    // Has to come before Checksum, which reads 112 bytes without looking at the array's size.
    if (bytes.size() != static_cast<qsizetype>(KeyRecord::kSize))
        return KeyStatus::Damaged;
    const unsigned char* p = Bytes(bytes);
    unsigned char sum[kChecksumSize];
    Checksum(p, sum);
    if (sodium_memcmp(sum, p + KeyRecord::kChecksumOffset, kChecksumSize) != 0 ||
        std::memcmp(p, kSignature, sizeof kSignature) != 0)
        return KeyStatus::Damaged;

    KeyRecord r;
    r.version = DecodeLE16(p + 4);
    r.algorithm = p[6];
    // Kept as a plain number as well, so that the range test below works on the byte as stored: 3
    // passes, 4 makes the record Damaged.
    const std::uint8_t pending = p[7];
    r.switchPending = static_cast<SwitchPending>(pending);
    r.cost.opslimit = DecodeLE64(p + 8);
    r.cost.memlimit = DecodeLE64(p + 16);
    // The fixed offsets add up from the field sizes: 4 + 2 + 1 + 1 + 8 + 8 = 24 for the salt, then
    // 40 for the nonce and 64 for the wrapped key, which ends at the checksum at 112.
    r.salt = bytes.mid(24, KeyRecord::kSaltSize);
    r.nonce = bytes.mid(KeyRecord::kAssociatedSize, KeyRecord::kNonceSize);
    r.wrapped = bytes.mid(KeyRecord::kAssociatedSize + KeyRecord::kNonceSize, KeyRecord::kWrappedSize);
    if (r.version != KeyRecord::kVersion || r.algorithm != KeyRecord::kAlgorithm ||
        pending > static_cast<std::uint8_t>(SwitchPending::StagingPlain) || !r.cost.IsAcceptable())
        return KeyStatus::Damaged;
    // Reached only after every check, so a caller's record is never half filled. A null record
    // asks for the checks alone, as CheckVersionGate does.
    if (record)
        *record = std::move(r);
    return KeyStatus::Ok;
}

// The same password, salt and cost give the same key again, which is what lets a record be opened.
// The cost is used as given, so check it with IsAcceptable first.
SecretKey DeriveWrappingKey(const QString& password, const QByteArray& salt, const KeyCost& cost)
{
    // crypto_pwhash takes no salt length and reads 16 bytes, so a shorter array would be read past
    // its end.
    if (salt.size() != static_cast<qsizetype>(KeyRecord::kSaltSize))
        return {};
    SecretKey key = SecretKey::Allocate();
    if (!key.IsValid())
        return key;
    QByteArray utf8 = password.toUtf8();
    const int rc = crypto_pwhash(key.Data(), SecretKey::kSize, utf8.constData(),
                                 static_cast<unsigned long long>(utf8.size()), Bytes(salt), cost.opslimit,
                                 static_cast<std::size_t>(cost.memlimit), crypto_pwhash_ALG_ARGON2ID13);
    // Before the test of rc, so that the UTF-8 copy is wiped on failure too. The caller's QString
    // is not touched.
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    if (rc != 0)
        return {};
    return key;
}

QByteArray SealKeyRecord(const SecretKey& journalKey, const SecretKey& wrappingKey, const QByteArray& salt,
                         const KeyCost& cost, SwitchPending switchPending)
{
    if (!CryptoReady() || !journalKey.IsValid() || !wrappingKey.IsValid() ||
        salt.size() != static_cast<qsizetype>(KeyRecord::kSaltSize))
        return {};
    QByteArray out(KeyRecord::kSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    std::memcpy(p, kSignature, sizeof kSignature);
    EncodeLE16(p + 4, KeyRecord::kVersion);
    p[6] = KeyRecord::kAlgorithm;
    p[7] = static_cast<unsigned char>(switchPending);
    EncodeLE64(p + 8, cost.opslimit);
    EncodeLE64(p + 16, cost.memlimit);
    std::memcpy(p + 24, salt.constData(), KeyRecord::kSaltSize);
    // The 40 bytes before the nonce stay readable but go into the encryption as associated data,
    // so they must be complete by now. Changing even the switch flag later means sealing again
    // with the wrapping key.
    unsigned char* nonce = p + KeyRecord::kAssociatedSize;
    // JournalKeys::Seal uses one wrapping key for many records, and a nonce must not repeat under
    // the same key. At 24 bytes, random ones are long enough for that.
    randombytes_buf(nonce, KeyRecord::kNonceSize);
    unsigned long long wrappedSize = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + KeyRecord::kNonceSize, &wrappedSize, journalKey.Data(),
                                               SecretKey::kSize, p, KeyRecord::kAssociatedSize, nullptr, nonce,
                                               wrappingKey.Data());
    // 32 bytes of key and 16 of tag make the 48 expected.
    if (wrappedSize != KeyRecord::kWrappedSize)
        return {};
    // Last, because it covers everything written above, the nonce and the wrapped key included.
    Checksum(p, p + KeyRecord::kChecksumOffset);
    return out;
}

QByteArray MakeKeyRecord(const SecretKey& journalKey, const QString& password, SwitchPending switchPending,
                         const KeyCost& cost)
{
    if (!CryptoReady() || !journalKey.IsValid() || !cost.IsAcceptable())
        return {};
    QByteArray salt(KeyRecord::kSaltSize, '\0');
    randombytes_buf(salt.data(), KeyRecord::kSaltSize);
    // A failed derivation needs no test here: it gives an invalid key, for which SealKeyRecord
    // returns an empty array.
    const SecretKey wrappingKey = DeriveWrappingKey(password, salt, cost);
    return SealKeyRecord(journalKey, wrappingKey, salt, cost, switchPending);
}

KeyStatus UnwrapKeyRecord(const QByteArray& bytes, const QString& password, JournalKeys* keys)
{
    KeyRecord record;
    const KeyStatus status = ReadKeyRecord(bytes, &record);
    if (status != KeyStatus::Ok)
        return status;
    SecretKey wrappingKey = DeriveWrappingKey(password, record.salt, record.cost);
    SecretKey key = SecretKey::Allocate();
    if (!wrappingKey.IsValid() || !key.IsValid())
        return KeyStatus::Failed;
    unsigned long long size = 0;
    // Decrypts and checks the tag over the wrapped key and the first 40 bytes in one call. The
    // checksum has already matched, so a failure here is reported as a wrong password and not as
    // damage.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(key.Data(), &size, nullptr, Bytes(record.wrapped),
                                                   KeyRecord::kWrappedSize, Bytes(bytes), KeyRecord::kAssociatedSize,
                                                   Bytes(record.nonce), wrappingKey.Data()) != 0 ||
        size != SecretKey::kSize)
        return KeyStatus::WrongPassword;
    // Written only now, so a failed attempt leaves the caller's keys as they were.
    if (keys) {
        keys->journal = std::move(key);
        keys->wrapping = std::move(wrappingKey);
        keys->salt = record.salt;
        keys->cost = record.cost;
    }
    return KeyStatus::Ok;
}

KeyStatus UnwrapKeyRecord(const QByteArray& bytes, const QString& password, SecretKey* journalKey)
{
    JournalKeys keys;
    const KeyStatus status = UnwrapKeyRecord(bytes, password, &keys);
    // Only the journal key moves out; the wrapping key is zeroed and freed with keys on return.
    if (status == KeyStatus::Ok && journalKey)
        *journalKey = std::move(keys.journal);
    return status;
}

QByteArray JournalKeys::Seal(SwitchPending switchPending) const
{
    return SealKeyRecord(journal, wrapping, salt, cost, switchPending);
}

JournalKeys MakeJournalKeys(const QString& password, const SecretKey* journalKey, const KeyCost& cost)
{
    JournalKeys keys;
    if (!CryptoReady() || !cost.IsAcceptable())
        return keys;
    // SecretKey cannot be copied, so the bytes are copied into new guarded memory. A given key
    // that is invalid leads to an invalid result, never to a random key in its place, which could
    // not read the entries already written.
    if (journalKey) {
        keys.journal = SecretKey::Allocate();
        if (keys.journal.IsValid() && journalKey->IsValid())
            std::memcpy(keys.journal.Data(), journalKey->Data(), SecretKey::kSize);
        else
            keys.journal = SecretKey();
    } else {
        keys.journal = SecretKey::Random();
    }
    keys.salt = QByteArray(KeyRecord::kSaltSize, '\0');
    randombytes_buf(keys.salt.data(), KeyRecord::kSaltSize);
    keys.cost = cost;
    // This or the journal key may have failed alone, so callers have to ask JournalKeys::IsValid,
    // which wants both.
    keys.wrapping = DeriveWrappingKey(password, keys.salt, cost);
    return keys;
}

KeyStatus RewrapKeyRecord(const QByteArray& bytes, const QString& currentPassword, const QString& newPassword,
                          QByteArray* rewrapped, const KeyCost& cost)
{
    SecretKey key;
    const KeyStatus status = UnwrapKeyRecord(bytes, currentPassword, &key);
    if (status != KeyStatus::Ok)
        return status;
    KeyRecord record;
    // Read again only for the switch flag. The status needs no test, as UnwrapKeyRecord has just
    // put the same bytes through the same checks.
    ReadKeyRecord(bytes, &record);
    // The second derivation of a password change, after the one that checked the current password.
    QByteArray out = MakeKeyRecord(key, newPassword, record.switchPending, cost);
    if (out.isEmpty())
        return KeyStatus::Failed;
    if (rewrapped)
        *rewrapped = std::move(out);
    return KeyStatus::Ok;
}

QByteArray KeyRecordBytesOf(const JournalHeader& header)
{
    // This constructor copies the bytes, so the result stays good after the header changes or
    // goes.
    return QByteArray(reinterpret_cast<const char*>(header.reserved.data() + kInReserved), KeyRecord::kSize);
}

bool PutKeyRecordBytes(JournalHeader& header, const QByteArray& record)
{
    // Only the header in memory changes here; storing it is left to the caller.
    std::uint8_t* p = header.reserved.data() + kInReserved;
    if (record.isEmpty())
        std::memset(p, 0, KeyRecord::kSize);
    else if (record.size() == static_cast<qsizetype>(KeyRecord::kSize))
        std::memcpy(p, record.constData(), KeyRecord::kSize);
    else
        return false;
    return true;
}

VersionGate CheckVersionGate(const JournalHeader& header)
{
    if (header.version == JournalHeader::kCurrentVersion)
        return VersionGate::Current;
    if (header.version < JournalHeader::kCurrentVersion)
        return VersionGate::Earlier;
    // From here the version is above 3: 5 is Newer, and 4 goes on to the record check. An area of
    // zeroes has no signature, so version 4 without a record gives DamagedKey.
    if (header.version != kEncryptedJournalVersion)
        return VersionGate::Newer;
    return ReadKeyRecord(KeyRecordBytesOf(header), nullptr) == KeyStatus::Ok ? VersionGate::Encrypted
                                                                             : VersionGate::DamagedKey;
}
