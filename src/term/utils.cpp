#include "term/utils.h"

#include <algorithm>
#include <limits>

#include "door.h"
#include "platform/end_exceptions.h"
#include "term/idle_wait.h"
#include "term/keys.h"

namespace term {

std::string int_to_str(int32_t n) { return n <= 0 ? "0" : std::to_string(n); }

std::string char_string(char c, uint8_t count) { return std::string(count, c); }

std::string pad_left(std::string_view text, size_t width, char fill) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), fill) + std::string(text);
}

std::string pad_right(std::string_view text, size_t width, char fill) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), fill);
  return out;
}

bool is_blank(uint8_t c) { return c == 0 || c == 9 || c == 32 || c == 255; }

std::string trim_left(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(static_cast<uint8_t>(text[i]))) ++i;
  return std::string(text.substr(i));
}

std::string trim_right(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && is_blank(static_cast<uint8_t>(text[n - 1]))) --n;
  return std::string(text.substr(0, n));
}

std::string trim_blanks(std::string_view text) { return trim_left(trim_right(text)); }

std::string with_backslash(std::string_view text) {
  std::string out = trim_blanks(text);
  // A host path ending in "/" already has its separator.
  if (!out.empty() && out.back() != ':' && out.back() != '\\' && out.back() != '/')
    out.push_back('\\');
  return out;
}

char last_char(std::string_view text) { return text.empty() ? '\0' : text.back(); }

uint8_t upcase_char(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  switch (c) {
    case 129:
      return 154;
    case 130:
      return 144;
    case 132:
      return 142;
    case 134:
      return 143;
    case 135:
      return 128;
    case 145:
      return 146;
    case 148:
      return 153;
    case 164:
      return 165;
    default:
      return c;
  }
}

std::string upcase_string(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(upcase_char(static_cast<uint8_t>(c)));
  return out;
}

std::string upcase_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int32_t text_to_int(std::string_view text) {
  std::string t = trim_blanks(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  if (i == t.size()) return 0;
  int64_t value = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return 0;
    value = value * 10 + (t[i] - '0');
    if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return 0;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(value);
}

std::string first_name(std::string_view name) {
  return std::string(name.substr(0, name.find(' ')));
}

std::string hex_byte(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[b >> 4], digits[b & 15]};
}

uint8_t hex_value(std::string_view text) {
  uint8_t value = 0;
  for (char ch : upcase_string(text)) {
    int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    if (digit >= 0) value = static_cast<uint8_t>(value * 16 + digit);
  }
  return value;
}

namespace {
namespace FILE_LOCAL {
std::string two(int n) { return pad_left(std::to_string(n % 100), 2, '0'); }
}  // namespace FILE_LOCAL
}  // namespace

std::string date_string(Door& door) {
  platform::LocalTime t = door.dev.clock->now();
  return FILE_LOCAL::two(t.month) + "-" + FILE_LOCAL::two(t.day) + "-" +
         FILE_LOCAL::two(t.year % 100);
}

std::string time_string(Door& door, bool with_seconds, bool with_hundredths) {
  platform::LocalTime t = door.dev.clock->now();
  std::string out = FILE_LOCAL::two(t.hour) + ":" + FILE_LOCAL::two(t.minute);
  if (with_seconds) out += ":" + FILE_LOCAL::two(t.second);
  if (with_hundredths) out += "." + FILE_LOCAL::two(t.hundredths);
  return out;
}

void write_at(Door& door, int column, int row, std::string_view text) {
  if (row > 24) platform::run_time_error(255);
  if (column < 0 || column > 79 || row < 0) return;
  size_t room = static_cast<size_t>(80 - column);
  text = text.substr(0, std::min(room, text.size()));
  for (size_t i = 0; i < text.size(); ++i)
    door.screen.put(column + 1 + static_cast<int>(i), row + 1,
                    {static_cast<uint8_t>(text[i]), door.screen.attribute});
}

void write_status_at(Door& door, int column, int line, std::string_view text) {
  if (column < 0 || column > 79 || line < 0 || line >= platform::TextScreen::kStatusRows) return;
  const size_t room = static_cast<size_t>(80 - column);
  text = text.substr(0, std::min(room, text.size()));
  for (size_t i = 0; i < text.size(); ++i)
    door.screen.put_status(column + 1 + static_cast<int>(i), line + 1,
                           {static_cast<uint8_t>(text[i]), door.screen.attribute});
}

void detect_multitasker(Door& door) {
  // No DESQview on this host; the local screen is the TextScreen in colour text mode.
  door.layer.video_segment = door.screen.video_mode == 7 ? 0xB000 : 0xB800;
  door.layer.desqview_present = false;
  door.layer.desqview_version = 0;
}

// Waits block in the Waiter, so there is no busy loop whose time slice to give up.
void release_time_slice(Door&) {}

}  // namespace term

namespace term {

void delay_ms(Door& door, uint16_t ms) {
  platform::Clock& clock = *door.dev.clock;
  if (!door.call.door_started) {
    const uint64_t end = clock.monotonic_ms() + ms;
    for (uint64_t now = clock.monotonic_ms(); now < end; now = clock.monotonic_ms())
      idle_wait(door, static_cast<int>(end - now));
    return;
  }
  // Counted as ticks passed rather than against a target, so that the wrap of
  // the tick count at midnight does not end or stretch the wait.
  const uint32_t wanted = (ms + 27u) / 55u;
  const uint32_t start = clock.ticks();
  auto passed = [&] {
    return (clock.ticks() + platform::kTicksPerDay - start) % platform::kTicksPerDay;
  };
  while (passed() < wanted) {
    poll_input(door);
    release_time_slice(door);
    uint32_t left = wanted - passed();
    if (left > 0) idle_wait(door, static_cast<int>((left * 1000u + 17u) / 18u));
  }
}

}  // namespace term
