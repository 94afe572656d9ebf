#include "bbs/limits.h"

#include <algorithm>
#include <array>
#include <optional>

#include "bbs/language.h"
#include "door.h"
#include "records/limits_record.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

// The best record for level: the first with the highest security level not
// above it. nullopt when no LIMITS.RA can be opened or read; an incomplete
// record at the end of the file is ignored.
std::optional<LimitsRecord> limits_lookup(Door& door, uint16_t level) {
  platform::OpenResult opened = door.fs.open(door.layer.start_dir + kLimitsFile,
                                             platform::Access::read, platform::Share::deny_write);
  if (!opened)
    opened = door.fs.open(door.layer.ra_dir + kLimitsFile, platform::Access::read,
                          platform::Share::deny_write);
  if (!opened) return std::nullopt;

  LimitsRecord best;
  LimitsRecord r;
  for (;;) {
    long got = opened.file.read(r.bytes.data(), r.bytes.size());
    if (got < 0) return std::nullopt;
    if (static_cast<size_t>(got) < r.bytes.size()) break;
    if (r.security() > best.security() && r.security() <= level) best = r;
  }
  return best;
}

// Month m (1-12) by name, as the caller's language has it. The colour the
// language file gives the prompt belongs to showing it, not to a word inside
// a date (a log line, the status line, a caller's data code).
std::string month_name(Door& door, int month) {
  return term::without_text_codes(prompt_text(door, prompt::month(month)));
}

// Characters from..to of text, counted from 1; fewer when text is shorter.
std::string_view chars(std::string_view text, size_t from, size_t to) {
  if (from > text.size()) return {};
  return text.substr(from - 1, to - from + 1);
}

}  // namespace FILE_LOCAL
}  // namespace

bool apply_security_level(Door& door, uint16_t level) {
  std::optional<LimitsRecord> limits = FILE_LOCAL::limits_lookup(door, level);
  if (limits) {
    int32_t minutes = limits->minutes_per_day();
    int32_t elapsed = door.record.elapsed();
    // A negative elapsed can lift the sum past what the field holds.
    int32_t left = minutes > elapsed ? std::min<int32_t>(minutes - elapsed, UINT16_MAX) : 1;
    door.record.set_time_limit(static_cast<uint16_t>(left));
    door.record.set_download_limit(limits->download_limit(door.record.baud()));
  }
  door.record.set_security(level);
  return limits.has_value();
}

std::string format_date(Door& door, std::string_view date, int f) {
  date = date.substr(0, std::min<size_t>(date.size(), 8));
  int32_t month = term::text_to_int(FILE_LOCAL::chars(date, 1, 2));
  int32_t day = term::text_to_int(FILE_LOCAL::chars(date, 4, 5));
  int32_t year = term::text_to_int(FILE_LOCAL::chars(date, 7, 8));
  if (month < 1 || month > 12 || day < 1 || day > 31 || year >= 100) return "Invalid  ";

  if (f == 0) f = door.record.date_format();
  if (f < 1 || f > 4) f = 4;

  std::string mm(FILE_LOCAL::chars(date, 1, 2)), dd(FILE_LOCAL::chars(date, 4, 5)),
      yy(FILE_LOCAL::chars(date, 7, 8));
  switch (f) {
    case 1:
      return dd + "-" + mm + "-" + yy + " ";
    case 2:
      return mm + "-" + dd + "-" + yy + " ";
    case 3:
      return yy + "-" + mm + "-" + dd + " ";
    default:
      return std::string(FILE_LOCAL::chars(date, 4, 6)) + FILE_LOCAL::month_name(door, month) +
             std::string(FILE_LOCAL::chars(date, 6, 8));
  }
}

std::string flags_text(uint8_t b) {
  std::string out(8, '-');
  for (int bit = 0; bit < 8; ++bit)
    if (b & (1u << bit)) out[bit] = 'X';
  return out;
}

uint32_t password_checksum(std::string_view text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (char c : term::upcase_string(text)) {
    crc ^= static_cast<uint8_t>(c);
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ ((crc & 1u) ? 0xEDB88320u : 0u);
  }
  return crc;
}

}  // namespace bbs
