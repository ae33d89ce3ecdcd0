#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

struct JournalHeader;

// The journal key of an encrypted journal and the key record that keeps it, wrapped under the password, in the
// header's reserved area. docs/formats/journal-key.md has the layout and what the encryption protects.

// Whether libsodium is ready; every function below fails cleanly when it is not.
bool CryptoReady();

// A 256-bit key in libsodium's guarded memory, zeroed when released. Move-only; an empty key (after a failed
// allocation or a move) reports !IsValid().
class SecretKey
{
public:
    static constexpr std::size_t kSize = 32;

    SecretKey() = default;
    ~SecretKey();
    SecretKey(SecretKey&& other) noexcept;
    SecretKey& operator=(SecretKey&& other) noexcept;
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;

    // A fresh random key; invalid when the guarded memory cannot be had.
    static SecretKey Random();
    // Room for a key, all zero, to be filled through Data().
    static SecretKey Allocate();

    bool IsValid() const { return m_bytes != nullptr; }
    const unsigned char* Data() const { return m_bytes; }
    unsigned char* Data() { return m_bytes; }
    bool operator==(const SecretKey& other) const;

private:
    void Release();
    unsigned char* m_bytes = nullptr;
};

// Cost of the password derivation (Argon2id13). Written with libsodium's "moderate" values; read only within the
// limits below, so a crafted record cannot make an opening allocate gigabytes or run for minutes.
struct KeyCost
{
    std::uint64_t opslimit = 3;
    std::uint64_t memlimit = 256ull * 1024 * 1024; // bytes

    static constexpr std::uint64_t kMinOps = 1;
    static constexpr std::uint64_t kMaxOps = 10;
    static constexpr std::uint64_t kMinMemory = 8ull * 1024 * 1024;
    static constexpr std::uint64_t kMaxMemory = 1024ull * 1024 * 1024;

    bool IsAcceptable() const;
};

// What a switch of the journal's encryption left to finish: set while the new table is being put in place.
enum class SwitchPending : std::uint8_t
{
    None = 0,
    TurningOn = 1,  // the staged table is encrypted: once in place, the flag is cleared
    TurningOff = 2, // the staged table is plain: once in place, the record goes and the version is 3 again
    // Turning off, the plain staged table is being written: an opening removes it and clears the flag, and the
    // journal stays encrypted.
    StagingPlain = 3,
};

// The 128-byte key record at header offset 1061.
struct KeyRecord
{
    static constexpr std::size_t kOffset = 1061;
    static constexpr std::size_t kSize = 128;
    // signature (4) version (2) algorithm (1) switch pending (1) opslimit (8) memlimit (8) salt (16)
    // | nonce (24) wrapped key and tag (48) | BLAKE2b-128 of the 112 bytes before (16)
    static constexpr std::size_t kSaltSize = 16;
    static constexpr std::size_t kNonceSize = 24;
    static constexpr std::size_t kWrappedSize = SecretKey::kSize + 16;
    static constexpr std::size_t kAssociatedSize = 4 + 2 + 1 + 1 + 8 + 8 + kSaltSize;           // 40
    static constexpr std::size_t kChecksumOffset = kAssociatedSize + kNonceSize + kWrappedSize; // 112
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint8_t kAlgorithm = 1; // Argon2id13 + XChaCha20-Poly1305

    std::uint16_t version = 0;
    std::uint8_t algorithm = 0;
    SwitchPending switchPending = SwitchPending::None;
    KeyCost cost;
    QByteArray salt;
    QByteArray nonce;
    QByteArray wrapped;
};

enum class KeyStatus
{
    Ok,
    WrongPassword, // the record is whole, but the password does not unwrap it
    Damaged,       // bad checksum, signature, version, algorithm, flag or cost: nothing is derived
    Failed,        // libsodium not ready or out of memory
};

// Whether the 128 bytes are all zero, as in a journal without a key record.
bool KeyRecordIsEmpty(const QByteArray& bytes);

// Checks and decodes a record without deriving anything. Damaged unless bytes is a whole, sound record.
KeyStatus ReadKeyRecord(const QByteArray& bytes, KeyRecord* record);

// Derives the wrapping key from the password (as UTF-8, zeroed after use) and the record's salt and cost.
SecretKey DeriveWrappingKey(const QString& password, const QByteArray& salt, const KeyCost& cost);

// Wraps journalKey under wrappingKey with a fresh nonce; the record's other fields are taken from the arguments.
// Empty when a key is invalid or the salt has the wrong size.
QByteArray SealKeyRecord(const SecretKey& journalKey, const SecretKey& wrappingKey, const QByteArray& salt,
                         const KeyCost& cost, SwitchPending switchPending);

// A record for journalKey under password with a new salt and nonce: used for a new journal key and for every
// password change (the journal key stays, so no entry is rewritten). Empty on failure. The cost is a parameter only
// so that tests can run cheaply; the program writes the default.
QByteArray MakeKeyRecord(const SecretKey& journalKey, const QString& password,
                         SwitchPending switchPending = SwitchPending::None, const KeyCost& cost = KeyCost());

// The keys of an open encrypted journal: the journal key and the key that wraps it under the password, with the
// derivation's salt and cost, so that the record can be written again (its switch flag set or cleared) without
// the password or another derivation.
struct JournalKeys
{
    SecretKey journal;
    SecretKey wrapping;
    QByteArray salt;
    KeyCost cost;

    bool IsValid() const { return journal.IsValid() && wrapping.IsValid(); }
    // The record of these keys with a fresh nonce; empty on failure.
    QByteArray Seal(SwitchPending switchPending) const;
};

// New keys for password: a fresh journal key (or journalKey's copy when given) and a wrapping key derived under a
// new salt. Invalid keys on failure.
JournalKeys MakeJournalKeys(const QString& password, const SecretKey* journalKey = nullptr,
                            const KeyCost& cost = KeyCost());

// Unwraps the journal key with password: one derivation when the record is sound. *journalKey is set only on Ok.
KeyStatus UnwrapKeyRecord(const QByteArray& bytes, const QString& password, SecretKey* journalKey);
// The same, keeping the wrapping key, salt and cost too.
KeyStatus UnwrapKeyRecord(const QByteArray& bytes, const QString& password, JournalKeys* keys);

// Checks currentPassword by unwrapping, then writes the same journal key under newPassword (new salt and nonce, the
// given cost, the switch flag kept). *rewrapped is set only on Ok.
KeyStatus RewrapKeyRecord(const QByteArray& bytes, const QString& currentPassword, const QString& newPassword,
                          QByteArray* rewrapped, const KeyCost& cost = KeyCost());

// The key record inside a header record: its 128 bytes, and writing them back (an empty array zeroes the area, as
// removing the password does). PutKeyRecordBytes returns false and changes nothing for any other size.
QByteArray KeyRecordBytesOf(const JournalHeader& header);
[[nodiscard]] bool PutKeyRecordBytes(JournalHeader& header, const QByteArray& record);

// The format version of an encrypted journal. An earlier build refuses it as newer, so it never shows ciphertext
// or writes plain memos into it.
constexpr std::int16_t kEncryptedJournalVersion = 4;

enum class VersionGate
{
    Current,    // version 3: entries unencrypted
    Earlier,    // 0 to 2: needs conversion
    Encrypted,  // 4 with a sound key record (the password is not yet checked)
    DamagedKey, // 4 whose key record is missing or damaged: not opened, nothing written
    Newer,      // above 4: refused
};

// What the header's version and key record allow, without deriving anything.
VersionGate CheckVersionGate(const JournalHeader& header);
