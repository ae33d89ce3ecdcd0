#pragma once

#include <QByteArray>

#include <cstdint>

// The header record of a new journal, written out from the field table rather than from the code under test.
QByteArray ExpectedNewJournalRecord();

// Record bytes by hand: value over bytes at offset, and v as width little-endian bytes.
void Put(QByteArray& bytes, int offset, const QByteArray& value);
QByteArray LE(std::uint32_t v, int width);
