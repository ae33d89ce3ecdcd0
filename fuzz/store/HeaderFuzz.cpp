// Reads arbitrary bytes as a journal header: decoding must never crash, and an untouched record must be written
// back exactly as read.
#include "store/JournalHeader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto header = JournalHeader::FromBytes(bytes);
    if (!header) {
        if (size >= JournalHeader::kSize)
            std::abort();
        return 0;
    }
    const QByteArray written = header->ToBytes();
    if (static_cast<std::size_t>(written.size()) != JournalHeader::kSize ||
        std::memcmp(written.constData(), data, JournalHeader::kSize) != 0)
        std::abort();
    // Every decoded view of the record.
    (void)header->Name();
    (void)header->HeaderText();
    (void)header->FooterText();
    (void)header->Theme();
    (void)header->journalFont.Face();
    (void)header->topicFont.Face();
    (void)header->headerFont.Face();
    (void)header->LegacyPassword();
    if (header->PasswordBlockKind() == JournalHeader::PasswordBlock::Hash && header->PasswordHash().isEmpty())
        std::abort();
    return 0;
}
