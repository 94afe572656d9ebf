#include "term/sauce.h"

namespace term {

namespace {
namespace FILE_LOCAL {
constexpr size_t kDataTypeAt = 94;   // 1: character art (ANSI, ASCII, AVATAR and the like)
constexpr size_t kCommentsAt = 104;  // the number of comment lines, in the record
constexpr size_t kFlagsAt = 105;     // for character art, bit 0: no blink, iCE colours
constexpr size_t kCommentLine = 64;
constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr char kEndOfFile = 0x1A;
}  // namespace FILE_LOCAL
}  // namespace

uint64_t sauce_text_length(std::string_view tail, uint64_t file_size) {
  if (tail.size() < kSauceRecordSize || tail.size() > file_size) return file_size;
  const std::string_view record = tail.substr(tail.size() - kSauceRecordSize);
  if (record.substr(0, FILE_LOCAL::kSauceId.size()) != FILE_LOCAL::kSauceId) return file_size;
  size_t cut = tail.size() - kSauceRecordSize;  // where the text ends, in tail
  // A comment block is only one when it says so; otherwise the text runs up
  // to the record.
  if (const size_t lines = static_cast<uint8_t>(record[FILE_LOCAL::kCommentsAt]); lines > 0) {
    const size_t block = FILE_LOCAL::kCommentId.size() + FILE_LOCAL::kCommentLine * lines;
    if (cut >= block &&
        tail.substr(cut - block, FILE_LOCAL::kCommentId.size()) == FILE_LOCAL::kCommentId)
      cut -= block;
  }
  if (cut > 0 && tail[cut - 1] == FILE_LOCAL::kEndOfFile) --cut;
  return file_size - (tail.size() - cut);
}

bool sauce_asks_for_ice(std::string_view tail) {
  if (tail.size() < kSauceRecordSize) return false;
  const std::string_view record = tail.substr(tail.size() - kSauceRecordSize);
  return record.substr(0, FILE_LOCAL::kSauceId.size()) == FILE_LOCAL::kSauceId &&
         record[FILE_LOCAL::kDataTypeAt] == 1 &&
         (static_cast<uint8_t>(record[FILE_LOCAL::kFlagsAt]) & 1) != 0;
}

}  // namespace term
