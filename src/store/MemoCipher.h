#pragma once

#include "store/JournalKey.h"

#include <QByteArray>

// The memo of an entry in an encrypted journal: "QLEM" (4), version 1 (1), nonce (24), then the XChaCha20-Poly1305
// ciphertext of the entry's RTF with its 16-byte tag. The first 5 bytes and the record's 8-character date key are
// authenticated with it, so a memo altered or moved to another day does not open.
// docs/formats/journal-key.md has the layout.

namespace memocipher {
constexpr std::size_t kHeaderSize = 4 + 1 + 24; // signature, version, nonce
constexpr std::size_t kTagSize = 16;
constexpr std::uint8_t kVersion = 1;
} // namespace memocipher

// Whether a memo starts with "QLEM", the mark of an encrypted memo (whole or not).
bool IsEncryptedMemo(const QByteArray& memo);

// Seals rtf for the day dateKey ("YYYYMMDD") with a fresh nonce. Empty when the key is invalid or the date key is
// not 8 bytes.
QByteArray SealMemo(const QByteArray& rtf, const QByteArray& dateKey, const SecretKey& journalKey);

// Opens a memo sealed for dateKey. Returns false and leaves *rtf alone for a memo that is short, foreign, of another
// version, altered in any byte, sealed for another day or under another key.
[[nodiscard]] bool OpenMemo(const QByteArray& memo, const QByteArray& dateKey, const SecretKey& journalKey,
                            QByteArray* rtf);

// Sealing of other things of a journal under its key (recovery copies of unsaved text): a fresh nonce (24), then the
// ciphertext with its tag. The associated data is prefixed with the purpose, so that nothing sealed for one purpose
// opens as another, and no memo opens as one of them (nor one of them as a memo: a memo's associated data is 13
// bytes). Empty, or false, on any failure, as above.
QByteArray SealForPurpose(const QByteArray& plain, const QByteArray& purpose, const QByteArray& associatedData,
                          const SecretKey& journalKey);
[[nodiscard]] bool OpenForPurpose(const QByteArray& sealed, const QByteArray& purpose, const QByteArray& associatedData,
                                  const SecretKey& journalKey, QByteArray* plain);
