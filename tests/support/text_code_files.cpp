/*
 * Builds binary records byte by byte for tests, without the structures of the code under test. The
 * put_ writers place a value at an offset of a caller's image and check no bounds, so the image
 * must have room. The record makers start from zero bytes and fill in their fields.
 */
#include "support/text_code_files.h"

#include <algorithm>

#include "support/exitinfo_offsets.h"

namespace support::text_code_files {

void put_text(std::span<uint8_t> image, size_t offset, std::string_view text) {
  // The length byte comes first: "Ann Other" at offset 6 puts 9 there and the text at 7 to 15. A
  // text longer than 255 would not fit the length byte.
  image[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), image.begin() + static_cast<long>(offset) + 1);
}

void put_u16(std::span<uint8_t> image, size_t offset, uint16_t value) {
  // Low byte first: 19200 is 0x4B00, stored as 00 4B.
  image[offset] = static_cast<uint8_t>(value);
  image[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void put_u32(std::span<uint8_t> image, size_t offset, uint32_t value) {
  // Byte i takes bits 8i to 8i+7, so 123456 (0x0001E240) is stored as 40 E2 01 00.
  for (size_t i = 0; i < 4; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::array<uint8_t, 2363> rich_caller_record() {
  // The zero start matters: a text field left unwritten has length 0 and so reads as empty.
  std::array<uint8_t, 2363> r{};
  put_u16(r, 0, 19200);
  put_u32(r, 2, 123456);
  put_text(r, kLastCaller, "Ann Other");
  put_text(r, kUserName, "John Q Smith");
  put_text(r, 277, "Springfield");
  put_text(r, 354, "1 Main St");
  put_text(r, 405, "Suite 2");
  put_text(r, 456, "USA");
  put_text(r, kHandle, "Jonny");
  put_text(r, kComment, "Nice guy");
  put_text(r, 628, "555-1234");
  put_text(r, 644, "555-9876");
  put_text(r, 660, "21:45");
  put_text(r, 666, "12-20-26");
  r[675] = 0x8A;
  r[676] = 0x82;
  r[677] = 0x01;
  r[678] = 0x80;
  r[679] = 0xFF;
  r[680] = 0x00;
  put_u32(r, 681, 250);
  put_u16(r, 689, 42);
  put_u16(r, exitinfo::kSecurity, 100);
  put_u32(r, 693, 1234);
  put_u32(r, 697, 77);
  put_u32(r, 701, 4);
  put_u32(r, 705, 10);
  put_u32(r, 709, 99);
  put_u32(r, 713, 1000);
  put_u16(r, exitinfo::kElapsed, 15);
  put_u16(r, 723, 24);
  put_text(r, 1128, "01-15-25");
  put_text(r, 1137, "07-04-80");
  put_text(r, 1146, "12-31-27");
  r[1157] = 1;
  put_u16(r, 1194, 3);
  put_u16(r, 1196, 5);
  r[1198] = 'Z';
  put_u16(r, 1199, 2);
  r[1202] = 1;
  put_u16(r, 1207, 1);
  put_text(r, 1258, "03:00");
  put_u16(r, exitinfo::kTimeLimit, 45);
  put_u16(r, 1303, 2);
  put_u16(r, 1305, 500);
  return r;
}

std::string msg_info_bytes(uint16_t lowest, uint16_t highest, uint16_t count) {
  std::string b(6, '\0');
  for (auto [at, v] : {std::pair{0, lowest}, {2, highest}, {4, count}}) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  }
  return b;
}

std::string group_record_bytes(uint16_t number, std::string_view name) {
  std::string b(153, '\0');
  b[0] = static_cast<char>(number & 0xFF);
  b[1] = static_cast<char>(number >> 8);
  b[2] = static_cast<char>(name.size());
  // Replacing as many zeros as the name has characters keeps the record at 153 bytes, for names of
  // up to 150 characters.
  b.replace(3, name.size(), name);
  return b;
}

}  // namespace support::text_code_files
