#include "support/sauce_art.h"

#include "support/raw_bytes.h"

namespace support {

namespace {
namespace FILE_LOCAL {
// Where the record's fields lie.
constexpr size_t kId = 0, kVersion = 5, kTitle = 7, kAuthor = 42, kGroup = 62, kDate = 82,
                 kFileSize = 90, kDataType = 94, kFileType = 95, kWidth = 96, kHeight = 98,
                 kComments = 104, kFlags = 105, kRecordSize = 128;

void put_padded(std::string& image, size_t offset, size_t width, const std::string& text) {
  put_bytes(image, offset, (text + std::string(width, ' ')).substr(0, width));
}
}  // namespace FILE_LOCAL
}  // namespace

std::string sauce_record(const SauceFields& f) {
  std::string r(FILE_LOCAL::kRecordSize, '\0');
  put_bytes(r, FILE_LOCAL::kId, "SAUCE");
  put_bytes(r, FILE_LOCAL::kVersion, "00");
  FILE_LOCAL::put_padded(r, FILE_LOCAL::kTitle, 35, f.title);
  FILE_LOCAL::put_padded(r, FILE_LOCAL::kAuthor, 20, f.author);
  FILE_LOCAL::put_padded(r, FILE_LOCAL::kGroup, 20, f.group);
  put_bytes(r, FILE_LOCAL::kDate, f.date.substr(0, 8));
  put_u16(r, FILE_LOCAL::kFileSize, 4000);
  put_bytes(r, FILE_LOCAL::kDataType, "\x01");  // character
  put_bytes(r, FILE_LOCAL::kFileType, "\x01");  // ANSI
  put_u16(r, FILE_LOCAL::kWidth, 80);
  put_u16(r, FILE_LOCAL::kHeight, 25);
  put_bytes(r, FILE_LOCAL::kComments, std::string(1, static_cast<char>(f.comment_lines)));
  put_bytes(r, FILE_LOCAL::kFlags, std::string(1, f.ice_colours ? '\x01' : '\0'));
  return r;
}

std::string sauce_comments(const std::vector<std::string>& lines) {
  std::string block = "COMNT";
  for (const std::string& line : lines) block += (line + std::string(64, ' ')).substr(0, 64);
  return block;
}

std::string art_as_distributed(const std::string& body, const std::vector<std::string>& comments,
                               SauceFields fields) {
  fields.comment_lines = static_cast<int>(comments.size());
  return body + "\x1A" + (comments.empty() ? "" : sauce_comments(comments)) + sauce_record(fields);
}

std::string menu_art(int lines, bool ice_colours) {
  std::string art = ice_colours ? "\x1b[?33h" : "";
  art += "\x1b[0m\x1b[2J";
  for (int i = 1; i <= lines; ++i) {
    art += "\x1b[" + std::to_string(30 + i % 8) + ";" + std::to_string(40 + (i + 3) % 8) + "m";
    if (i % 3 == 0) art += "\x1b[5m";  // the blink bit: bright background under iCE colours
    art += "\xDB\xDB\xB1\x1b[" + std::to_string(1 + i % 5) + "C[" + std::to_string(i) + "] Entry";
    if (i % 4 == 0) art += "\x1b[K";
    art += "\x1b[0m\r\n";
  }
  return art;
}

}  // namespace support
