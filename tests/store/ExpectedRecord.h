#pragma once

#include <QByteArray>

#include <cstdint>

// The header record of a new journal, written out from the field table rather than from the code under test.
QByteArray ExpectedNewJournalRecord();
