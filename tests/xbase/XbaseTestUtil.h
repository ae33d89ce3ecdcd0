#pragma once

// Helpers of the engine's tests: a fresh folder per test, the two table layouts the program uses, byte access.

#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace xbasetest {

// A fresh, empty folder under the system's temporary folder, removed when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// DATE D 8, ENTRY M 10; tag DATE on DATE for .NOT. DELETED().
std::vector<xbase::FieldSpec> EntriesFields();
std::vector<xbase::TagSpec> EntriesTags();
// DATE D 8, CONTEXT C 80; tag DATE on DATE, no filter.
std::vector<xbase::FieldSpec> ResultFields();
std::vector<xbase::TagSpec> ResultTags();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
void Poke(const std::string& path, std::uint64_t offset, const std::string& bytes);
std::uint32_t LE32(const std::string& bytes, std::size_t at);
std::uint16_t LE16(const std::string& bytes, std::size_t at);

// "YYYYMMDD" of day number n counted from 1 January 1990.
std::string DayKey(int n);

#define XB_ASSERT_OK(expr)                                                                                             \
    do {                                                                                                               \
        const auto& xb_status_ = (expr);                                                                               \
        ASSERT_TRUE(xb_status_.ok()) << #expr << ": " << xb_status_.message();                                         \
    } while (0)
#define XB_EXPECT_OK(expr)                                                                                             \
    do {                                                                                                               \
        const auto& xb_status_ = (expr);                                                                               \
        EXPECT_TRUE(xb_status_.ok()) << #expr << ": " << xb_status_.message();                                         \
    } while (0)

} // namespace xbasetest
