#pragma once

#include <QByteArray>
#include <QString>

// Argon2id hashes of journal passwords (libsodium's crypto_pwhash_str form). The password is hashed as UTF-8;
// comparison is exact, so letter case matters.

// Empty when hashing fails (out of memory); the caller must not then drop the old protection.
QByteArray HashPassword(const QString& password);
bool VerifyPassword(const QByteArray& hash, const QString& password);

// Whether a stored hash is one this program tries: argon2id with one lane, at most 256 MiB of memory and 8 passes
// (well above what HashPassword uses). A header could otherwise make every opening allocate gigabytes and run for
// minutes; anything else is a damaged header.
bool HashCostIsAcceptable(const QByteArray& hash);
