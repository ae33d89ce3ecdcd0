/*
 * Supplies the scratch folders, table layouts, raw file edits and date keys for the engine's
 * tests. Poke goes through ReadFile and WriteFile, rewriting the whole file to change a few bytes,
 * while LE16 and LE32 decode integers from bytes already in memory. DayKey turns consecutive
 * integers into sortable date text.
 */
#include "XbaseTestUtil.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace xbasetest {

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "xbase-test-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer, which then holds the
    // real path.
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::vector<xbase::FieldSpec> EntriesFields()
{
    return {{"DATE", xbase::FieldType::Date, 8, 0}, {"ENTRY", xbase::FieldType::Memo, 10, 0}};
}
std::vector<xbase::TagSpec> EntriesTags()
{
    return {{"DATE", "DATE", ".NOT. DELETED()"}};
}
std::vector<xbase::FieldSpec> ResultFields()
{
    return {{"DATE", xbase::FieldType::Date, 8, 0}, {"CONTEXT", xbase::FieldType::Character, 80, 0}};
}
std::vector<xbase::TagSpec> ResultTags()
{
    return {{"DATE", "DATE", ""}};
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Poke(const std::string& path, std::uint64_t offset, const std::string& bytes)
{
    std::string all = ReadFile(path);
    // Writing past the end zero-fills the gap: 2 bytes at offset 5 of a 3-byte file give 7 bytes,
    // with 3 and 4 zero.
    if (all.size() < offset + bytes.size())
        all.resize(offset + bytes.size(), '\0');
    all.replace(offset, bytes.size(), bytes);
    WriteFile(path, all);
}

std::uint32_t LE32(const std::string& b, std::size_t at)
{
    // Without the unsigned char casts, a byte of 0x80 or more could sign-extend and set the higher
    // bits. The caller must ensure that at + 4 is within the string.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

std::uint16_t LE16(const std::string& b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::string DayKey(int n)
{
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm), offset to 1990-01-01.
    long z = n + 7305 + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long y = yoe + era * 400;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, which puts the leap day last. For n = 0, doy is 306, giving mp 10,
    // day 1, month 1, and the year steps from 1989 to 1990.
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04ld%02ld%02ld", y, m, d);
    return buf;
}

} // namespace xbasetest
