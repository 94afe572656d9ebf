#pragma once
// Fixtures for the text codes: a caller record with a value in every field the
// data codes read, and the RA files they look into, written as raw bytes at
// the formats' offsets.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace support::text_code_files {

// Raw writers into an image: a length-prefixed text, little-endian integers.
void put_text(std::span<uint8_t> image, size_t offset, std::string_view text);
void put_u16(std::span<uint8_t> image, size_t offset, uint16_t value);
void put_u32(std::span<uint8_t> image, size_t offset, uint32_t value);

// EXITINFO.BBS offsets of the caller's texts that tests overwrite.
constexpr size_t kLastCaller = 6, kUserName = 241, kHandle = 507, kComment = 543;

// A 2363-byte caller record. Texts: last caller "Ann Other", name
// "John Q Smith", city "Springfield", addresses "1 Main St", "Suite 2", "USA",
// handle "Jonny", comment "Nice guy", phones "555-1234" and "555-9876", last
// call "21:45" on "12-20-26", first call "01-15-25", born "07-04-80",
// subscribed until "12-31-27", next event "03:00", no forward name.
// Numbers: baud 19200, total calls 123456, credit 250, messages 42, security
// 100, last read 1234, calls 77, uploads 4 (99 k), downloads 10 (1000 k),
// elapsed 15, screen 24 lines, time left 45, pages 2, download limit 500,
// message area 3, file area 5, file group 2, message group 1.
// Options: attribute 0x8A (ANSI, clear screen, bit 7), attribute2 0x82
// (AVATAR, bit 7); flags A-D 0x01, 0x80, 0xFF, 0x00; date format 1
// (DD-MM-YY); protocol 'Z'; sex 1.
std::array<uint8_t, 2363> rich_caller_record();

// MsgInfo.Bbs: lowest, highest and number of messages.
std::string msg_info_bytes(uint16_t lowest, uint16_t highest, uint16_t count);

// One 153-byte FGROUPS.RA or MGROUPS.RA record: its number, then its name at
// offset 2.
std::string group_record_bytes(uint16_t number, std::string_view name);

}  // namespace support::text_code_files
