#pragma once

// The DBF table file: a 32-byte header, 32-byte field descriptors ended by 0x0D, fixed-length records each
// starting with the deleted flag (' ' or '*'), and 0x1A after the last record. Layout in docs/formats/dbf.md.

#include "xbase/File.h"
#include "xbase/Status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase::dbf {

constexpr int kHeaderSize = 32;     // version 1, date 3, count 4, header length 2, record length 2, ...
constexpr int kDescriptorSize = 32; // name 11, type 1, displacement 4, width 1, decimals 1, reserved 14
constexpr int kFlagsOffset = 28;
constexpr int kCodePageOffset = 29;
constexpr unsigned char kVersionFoxPro = 0xF5; // FoxPro 2.x with memo
constexpr unsigned char kVersionNoMemo = 0x03; // FoxBASE+/dBASE III PLUS / FoxPro without memo
constexpr unsigned char kFlagStructuralCdx = 0x01;
constexpr unsigned char kCodePageWindows1252 = 0x03;
constexpr unsigned char kTerminator = 0x0D;
constexpr unsigned char kEndOfFile = 0x1A;
constexpr char kDeleted = '*';

struct Field
{
    std::string name; // upper case
    char type = 'C';
    int offset = 0; // in the record (the deleted flag is byte 0)
    int width = 0;
    int decimals = 0;
};

struct Header
{
    unsigned char version = kVersionNoMemo;
    int year = 0, month = 0, day = 0; // last update
    std::uint32_t count = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    unsigned char flags = 0;
    unsigned char codePage = kCodePageWindows1252;
    std::vector<Field> fields;

    bool hasMemo() const;
    std::uint64_t RecordOffset(std::uint32_t recno) const
    {
        return headerLength + static_cast<std::uint64_t>(recno - 1) * recordLength;
    }
};

// Parses and checks the header of an open DBF: descriptors inside the header, widths adding up to no more than
// the record length, and a record count that the file can hold.
Status ReadHeader(const File& file, Header& out);
// The header bytes (header, descriptors, terminator) of h; header length and record length are computed.
std::string EncodeHeader(Header& h);
// Bytes 1..7 (date and record count) as written after an append.
void EncodeDateAndCount(const Header& h, unsigned char* out7);
void Today(int& year, int& month, int& day);

} // namespace xbase::dbf
