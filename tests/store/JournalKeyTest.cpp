/*
 * Checks how a journal's random key is kept under a password and used on its entries.
 * MakeKeyRecord wraps the key into a 128-byte record, ReadKeyRecord checks and splits that record
 * without the password, and UnwrapKeyRecord gets the key back for SealMemo and OpenMemo. The last
 * tests put the record into the journal header, where CheckVersionGate judges version and record
 * together. Failed calls are expected to leave key and memo outputs as they were. The tests share
 * only the cheap cost and small helpers, so their order does not matter.
 */
#include "store/JournalKey.h"
#include "store/CJournalStore.h"
#include "store/JournalHeader.h"
#include "store/MemoCipher.h"
#include "support/ScriptedPrompts.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sodium.h>

#include <functional>

namespace {

// The lowest cost a record may carry: keeps the tests fast. Only the one test of the default uses the real cost.
const KeyCost kCheap{1, KeyCost::kMinMemory};

// Recomputes the checksum in place: an unkeyed 16-byte BLAKE2b hash of the bytes before
// kChecksumOffset, written at that offset. Call it after the last change to a record, or the
// reader stops at the checksum and never reaches the field under test. The record must already
// have its full 128 bytes.
void FixChecksum(QByteArray& record)
{
    auto* p = reinterpret_cast<unsigned char*>(record.data());
    crypto_generichash(p + KeyRecord::kChecksumOffset, 16, p, KeyRecord::kChecksumOffset, nullptr, 0);
}

// Overwrites eight existing bytes with v, lowest byte first; the cast keeps the low 8 bits of each
// shift. For example, 4 GiB is 2^32, so at offset 16 it sets byte 20 to 1 and the other seven to
// 0.
void PutLE64(QByteArray& record, int offset, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        record[offset + i] = static_cast<char>(v >> (8 * i));
}

// Wrapping and unwrapping both derive a key from the password, so a cheap record saves time at
// each step of a test.
QByteArray CheapRecord(const SecretKey& key, const QString& password, SwitchPending pending = SwitchPending::None)
{
    return MakeKeyRecord(key, password, pending, kCheap);
}

} // namespace

TEST(JournalKey, RecordHoldsItsFieldsAndUnwrapsWithThePassword)
{
    const SecretKey key = SecretKey::Random();
    ASSERT_TRUE(key.IsValid());
    const QString password = QString::fromUtf8("Grüße, 日記!");
    const QByteArray record = CheapRecord(key, password);
    ASSERT_EQ(record.size(), 128);
    // The length is given because the bytes contain zeros, which would end a plain C string. Byte
    // 4 is the record version, byte 6 the algorithm and byte 7 the switch flag.
    EXPECT_EQ(record.left(8), QByteArray("QLEK\x01\x00\x01\x00", 8));
    // Two 64-bit little-endian numbers: opslimit 1 at offset 8 and memlimit at offset 16. The 0x80
    // is the third byte of memlimit, so it counts 0x80 * 65536 = 8388608 bytes, which is 8 MiB.
    EXPECT_EQ(record.mid(8, 16), QByteArray("\x01\0\0\0\0\0\0\0\0\0\x80\0\0\0\0\0", 16));
    EXPECT_FALSE(KeyRecordIsEmpty(record));

    KeyRecord fields;
    ASSERT_EQ(ReadKeyRecord(record, &fields), KeyStatus::Ok);
    EXPECT_EQ(fields.switchPending, SwitchPending::None);
    EXPECT_EQ(fields.cost.opslimit, 1u);
    EXPECT_EQ(fields.cost.memlimit, 8u * 1024 * 1024);
    // The salt takes bytes 24 to 39, followed by the nonce at 40 to 63, the wrapped key at 64 to
    // 111 and the checksum at 112 to 127.
    EXPECT_EQ(fields.salt, record.mid(24, 16));

    SecretKey unwrapped;
    ASSERT_EQ(UnwrapKeyRecord(record, password, &unwrapped), KeyStatus::Ok);
    EXPECT_TRUE(unwrapped == key);

    // Same key, same password: new salt and nonce every time.
    const QByteArray again = CheapRecord(key, password, SwitchPending::TurningOff);
    EXPECT_NE(again.mid(24, 16), record.mid(24, 16));
    EXPECT_NE(again.mid(40, 24), record.mid(40, 24));
    ASSERT_EQ(ReadKeyRecord(again, &fields), KeyStatus::Ok);
    EXPECT_EQ(fields.switchPending, SwitchPending::TurningOff);
}

TEST(JournalKey, WrongPasswordIsToldApartFromADamagedRecord)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray record = CheapRecord(key, "secret");
    SecretKey out;
    // The record is intact, so a password that differs only in case, or an empty one, must be
    // reported as wrong and not as damage.
    EXPECT_EQ(UnwrapKeyRecord(record, "Secret", &out), KeyStatus::WrongPassword);
    EXPECT_EQ(UnwrapKeyRecord(record, "", &out), KeyStatus::WrongPassword);
    EXPECT_FALSE(out.IsValid());

    // Any flipped bit is caught by the checksum before anything is derived.
    for (int i = 0; i < record.size(); ++i) {
        // Each round starts from an intact copy, so exactly one bit is off. The loop runs over the
        // checksum's own 16 bytes as well.
        QByteArray bad = record;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        EXPECT_EQ(UnwrapKeyRecord(bad, "secret", &out), KeyStatus::Damaged) << "offset " << i;
    }
    EXPECT_EQ(ReadKeyRecord(record.left(127), nullptr), KeyStatus::Damaged);
    // To the reader a record of zeros is simply damaged; KeyRecordIsEmpty is what tells that no
    // record was stored.
    EXPECT_EQ(ReadKeyRecord(QByteArray(128, '\0'), nullptr), KeyStatus::Damaged);
    EXPECT_TRUE(KeyRecordIsEmpty(QByteArray(128, '\0')));

    // With the checksum made to fit, an altered wrapped key or salt no longer unwraps.
    for (int offset : {24, 40, 64, 111}) {
        // The offsets are the first byte of the salt, the first of the nonce, and the first and
        // last of the wrapped key. With a fitting checksum, such a change cannot be told from a
        // wrong password, hence the status.
        QByteArray forged = record;
        forged[offset] = static_cast<char>(forged[offset] ^ 0x80);
        FixChecksum(forged);
        EXPECT_EQ(UnwrapKeyRecord(forged, "secret", &out), KeyStatus::WrongPassword) << "offset " << offset;
    }
    EXPECT_FALSE(out.IsValid());
}

// Crafted records with a valid checksum but fields this program does not accept: refused at once, without a
// derivation (4 GiB of memory or a thousand passes would make this test run for minutes or fail).
TEST(JournalKey, CraftedFieldsAreADamagedRecordWithoutDerivation)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray record = CheapRecord(key, "secret");
    // Accepted are opslimit 1 to 10 and memlimit 8 MiB to 1 GiB, ends included. The value 2^63
    // would turn negative as a signed number and zero if cut to 32 bits, and must be refused all
    // the same.
    const struct
    {
        const char* name;
        std::function<void(QByteArray&)> change;
        KeyStatus expected;
    } cases[] = {
        {"memlimit 4 GiB", [](QByteArray& r) { PutLE64(r, 16, 4ull << 30); }, KeyStatus::Damaged},
        {"memlimit 1 GiB + 1", [](QByteArray& r) { PutLE64(r, 16, (1ull << 30) + 1); }, KeyStatus::Damaged},
        {"memlimit below 8 MiB", [](QByteArray& r) { PutLE64(r, 16, (8ull << 20) - 1); }, KeyStatus::Damaged},
        {"opslimit 0", [](QByteArray& r) { PutLE64(r, 8, 0); }, KeyStatus::Damaged},
        {"opslimit 11", [](QByteArray& r) { PutLE64(r, 8, 11); }, KeyStatus::Damaged},
        {"opslimit 2^63", [](QByteArray& r) { PutLE64(r, 8, 1ull << 63); }, KeyStatus::Damaged},
        {"record version 2", [](QByteArray& r) { r[4] = 2; }, KeyStatus::Damaged},
        {"algorithm 2", [](QByteArray& r) { r[6] = 2; }, KeyStatus::Damaged},
        {"switch flag 4", [](QByteArray& r) { r[7] = 4; }, KeyStatus::Damaged},
        {"signature", [](QByteArray& r) { r[3] = 'M'; }, KeyStatus::Damaged},
        // The limits themselves are accepted.
        {"opslimit 10", [](QByteArray& r) { PutLE64(r, 8, 10); }, KeyStatus::Ok},
        {"memlimit 1 GiB", [](QByteArray& r) { PutLE64(r, 16, 1ull << 30); }, KeyStatus::Ok},
    };
    for (const auto& c : cases) {
        QByteArray crafted = record;
        c.change(crafted);
        FixChecksum(crafted);
        EXPECT_EQ(ReadKeyRecord(crafted, nullptr), c.expected) << c.name;
        // Records at the accepted limits are only read: unwrapping them would run the real
        // derivation with up to 1 GiB of memory.
        if (c.expected == KeyStatus::Damaged) {
            SecretKey out;
            EXPECT_EQ(UnwrapKeyRecord(crafted, "secret", &out), KeyStatus::Damaged) << c.name;
        }
    }
}

TEST(JournalKey, RewrapKeepsTheJournalKeyUnderTheNewPasswordOnly)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray record = CheapRecord(key, "old", SwitchPending::TurningOn);

    // The marker text shows that a refused rewrap writes nothing to its output.
    QByteArray rewrapped = "untouched";
    EXPECT_EQ(RewrapKeyRecord(record, "wrong", "new", &rewrapped, kCheap), KeyStatus::WrongPassword);
    EXPECT_EQ(rewrapped, "untouched");

    ASSERT_EQ(RewrapKeyRecord(record, "old", "new", &rewrapped, kCheap), KeyStatus::Ok);
    // Rewrapping draws a new salt and nonce but carries the pending switch over, so a password
    // change does not lose the TurningOn state.
    EXPECT_NE(rewrapped.mid(24, 16), record.mid(24, 16));
    EXPECT_NE(rewrapped.mid(40, 24), record.mid(40, 24));
    KeyRecord fields;
    ASSERT_EQ(ReadKeyRecord(rewrapped, &fields), KeyStatus::Ok);
    EXPECT_EQ(fields.switchPending, SwitchPending::TurningOn);

    SecretKey out;
    EXPECT_EQ(UnwrapKeyRecord(rewrapped, "old", &out), KeyStatus::WrongPassword);
    ASSERT_EQ(UnwrapKeyRecord(rewrapped, "new", &out), KeyStatus::Ok);
    EXPECT_TRUE(out == key);

    // A memo sealed before the change still opens with the key unwrapped after it.
    const QByteArray memo = SealMemo("{\\rtf1 hello}", "20240229", key);
    QByteArray rtf;
    ASSERT_TRUE(OpenMemo(memo, "20240229", out, &rtf));
    EXPECT_EQ(rtf, "{\\rtf1 hello}");
}

// The only test at the written cost: libsodium's moderate values, as a new record carries them.
TEST(JournalKey, DefaultCostIsModerate)
{
    // The cost is compared with libsodium's constants here and with the plain numbers 3 and 256
    // MiB below, so a library with other moderate values would fail the test. The record carries
    // its own cost, which is why UnwrapKeyRecord is not given one.
    EXPECT_EQ(KeyCost().opslimit, crypto_pwhash_OPSLIMIT_MODERATE);
    EXPECT_EQ(KeyCost().memlimit, crypto_pwhash_MEMLIMIT_MODERATE);
    const SecretKey key = SecretKey::Random();
    const QByteArray record = MakeKeyRecord(key, "secret");
    KeyRecord fields;
    ASSERT_EQ(ReadKeyRecord(record, &fields), KeyStatus::Ok);
    EXPECT_EQ(fields.cost.opslimit, 3u);
    EXPECT_EQ(fields.cost.memlimit, 256u * 1024 * 1024);
    SecretKey out;
    ASSERT_EQ(UnwrapKeyRecord(record, "secret", &out), KeyStatus::Ok);
    EXPECT_TRUE(out == key);
}

TEST(MemoCipher, SealedMemoHasItsLayoutAndOpensForItsDay)
{
    const SecretKey key = SecretKey::Random();
    QByteArray big(20000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    for (const QByteArray& rtf : {QByteArray(), QByteArray("{\\rtf1\\ansi Dear diary \\'e9t\\'e9}"), big}) {
        const QByteArray memo = SealMemo(rtf, "20241231", key);
        // Signature, version, nonce and authentication tag add 45 bytes to the text: an empty memo
        // gives 45 bytes, the big one 20045.
        ASSERT_EQ(memo.size(), 4 + 1 + 24 + rtf.size() + 16);
        EXPECT_EQ(memo.left(5), QByteArray("QLEM\x01"));
        EXPECT_TRUE(IsEncryptedMemo(memo));
        // Any byte array contains the empty one, so the search for readable text makes sense only
        // when there is text.
        EXPECT_TRUE(rtf.isEmpty() || !memo.contains(rtf));
        // Starting from "x" shows that opening an empty memo really empties the output.
        QByteArray out = "x";
        ASSERT_TRUE(OpenMemo(memo, "20241231", key, &out));
        EXPECT_EQ(out, rtf);
        EXPECT_NE(SealMemo(rtf, "20241231", key), memo); // fresh nonce
    }
    EXPECT_FALSE(IsEncryptedMemo("{\\rtf1 QLEM}"));
    EXPECT_FALSE(IsEncryptedMemo("QLE"));
    // SealMemo reports failure as an empty array, here for a seven-digit day and then for an
    // invalid key. A sealed memo has at least 45 bytes, so the two cannot be confused, but a
    // caller must check before storing the result.
    EXPECT_TRUE(SealMemo("x", "2024123", key).isEmpty());
    EXPECT_TRUE(SealMemo("x", "20241231", SecretKey()).isEmpty());
}

TEST(MemoCipher, AlteredMovedShortOrForeignMemosDoNotOpen)
{
    const SecretKey key = SecretKey::Random();
    const QByteArray memo = SealMemo("{\\rtf1 secret}", "20240101", key);
    QByteArray out = "untouched";
    // One flipped bit must be enough wherever it falls: signature, version, nonce, text or tag.
    for (int i = 0; i < memo.size(); ++i) {
        QByteArray bad = memo;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        EXPECT_FALSE(OpenMemo(bad, "20240101", key, &out)) << "offset " << i;
    }
    // Tries each shorter length from 0 to 58, including those that cannot even hold the 45 bytes
    // around the text.
    for (int n = 0; n < memo.size(); ++n)
        EXPECT_FALSE(OpenMemo(memo.left(n), "20240101", key, &out)) << "length " << n;
    EXPECT_FALSE(OpenMemo(memo + 'x', "20240101", key, &out));
    // The day is bound into the sealed memo, so an intact memo moved to the next day does not open
    // even with the right key.
    EXPECT_FALSE(OpenMemo(memo, "20240102", key, &out));
    EXPECT_FALSE(OpenMemo(memo, "2024010", key, &out));
    EXPECT_FALSE(OpenMemo(memo, "20240101", SecretKey::Random(), &out));
    // At 63 bytes this text is longer than the 45 bytes of overhead, so its length alone does not
    // rule it out.
    EXPECT_FALSE(OpenMemo(QByteArray("{\\rtf1 plain text of the entry, long enough to pass for a memo}"), "20240101",
                          key, &out));
    EXPECT_EQ(out, "untouched");
}

TEST(JournalKey, VersionGateOpensFourOnlyWithASoundKeyRecord)
{
    const QByteArray record = CheapRecord(SecretKey::Random(), "secret");
    QByteArray damaged = record;
    // Byte 70 lies in the wrapped key. The checksum is left as it was, so the gate can find the
    // damage without a password.
    damaged[70] = static_cast<char>(damaged[70] ^ 0x04);
    // The record counts only at version 4. Version 3 is current with or without one, lower and
    // negative versions are earlier, and 5 or more is newer even with a sound record.
    const struct
    {
        std::int16_t version;
        QByteArray record;
        VersionGate expected;
    } cases[] = {
        {3, {}, VersionGate::Current},       {3, record, VersionGate::Current},     {2, {}, VersionGate::Earlier},
        {0, {}, VersionGate::Earlier},       {-1, {}, VersionGate::Earlier},        {4, record, VersionGate::Encrypted},
        {4, {}, VersionGate::DamagedKey},    {4, damaged, VersionGate::DamagedKey}, {5, record, VersionGate::Newer},
        {32767, record, VersionGate::Newer},
    };
    for (const auto& c : cases) {
        JournalHeader h = JournalHeader::NewJournal();
        h.version = c.version;
        // An empty record is accepted and stored as 128 zero bytes, while any other wrong length,
        // such as the 127 bytes tried below, is refused and leaves the header as it was.
        ASSERT_TRUE(PutKeyRecordBytes(h, c.record));
        // The record sits at offset 1061 of the written header and reads back from there.
        const auto back = JournalHeader::FromBytes(h.ToBytes());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->ToBytes().mid(1061, 128), c.record.isEmpty() ? QByteArray(128, '\0') : c.record);
        EXPECT_EQ(CheckVersionGate(*back), c.expected) << "version " << c.version;
    }
    JournalHeader h = JournalHeader::NewJournal();
    EXPECT_FALSE(PutKeyRecordBytes(h, record.left(127)));
    EXPECT_TRUE(KeyRecordIsEmpty(KeyRecordBytesOf(h)));
}

// A build that knows only version 3 took any version above it for a newer one and wrote nothing; this is its check
// on the header of an encrypted journal as this build writes it.
TEST(JournalKey, EncryptedJournalIsRefusedByTheVersionThreeGate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("diary.qlb");
    {
        // The inner block destroys the store before the file is read. Version and key record are
        // both set before the one WriteHeader call, so the file does not get the new version
        // without its key.
        ScriptedPrompts prompts;
        CJournalStore store(prompts);
        ASSERT_TRUE(store.CreateJournal(path));
        store.Header().version = kEncryptedJournalVersion;
        ASSERT_TRUE(PutKeyRecordBytes(store.Header(), CheapRecord(SecretKey::Random(), "secret")));
        ASSERT_TRUE(store.WriteHeader());
    }
    // CreateJournal was given diary.qlb, but the header is read from diary.QLB; on a
    // case-sensitive file system these are different names.
    const auto header = JournalHeader::FromBytes(testfiles::ReadAll(dir.filePath("diary.QLB")));
    ASSERT_TRUE(header);
    constexpr std::int16_t kVersionThreeReaderNewest = 3;
    // The comparison is spelled out here instead of calling CheckVersionGate, so later changes to
    // that function cannot alter what this test checks.
    const auto versionThreeGate = [&](const JournalHeader& h) { return h.version > kVersionThreeReaderNewest; };
    EXPECT_TRUE(versionThreeGate(*header));
    // Its password check came first, and found no hash to let anybody in: the password block stays zero.
    EXPECT_EQ(header->PasswordBlockKind(), JournalHeader::PasswordBlock::None);
    EXPECT_EQ(header->LegacyPassword(), QString());
}
