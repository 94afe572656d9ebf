#include "described_fields.h"

#include <cctype>
#include <cstdio>

namespace setup {

namespace {
namespace FILE_LOCAL {

template <size_t N>
void copy_bytes(const std::array<uint8_t, N>& from, Described<N>& to, size_t off, size_t n) {
  for (size_t i = off; i < off + n; ++i) {
    to.bytes[i] = from[i];
    to.covered[i] = true;
  }
}

// A String[max]: its length byte and the characters it counts.
template <size_t N>
void copy_string(const std::array<uint8_t, N>& from, Described<N>& to, size_t off, size_t max) {
  std::string text = rec::str(from, off, max);
  rec::put_str(to.bytes, off, max, text);
  for (size_t i = off; i <= off + text.size(); ++i) to.covered[i] = true;
}

}  // namespace FILE_LOCAL
}  // namespace

int entry_count(const MenuConfigRecord& record) {
  int n = 0;
  while (n < MenuConfigRecord::kSlots && record.slot_key(n + 1) != 0) ++n;
  return n;
}

Described<MenuConfigRecord::kSize> described_fields(const MenuConfigRecord& r) {
  Described<MenuConfigRecord::kSize> d;
  FILE_LOCAL::copy_string(r.bytes, d, 0, 8);
  FILE_LOCAL::copy_string(r.bytes, d, 9, 255);
  FILE_LOCAL::copy_bytes(r.bytes, d, 265, 5);  // escape key and the four colours
  FILE_LOCAL::copy_bytes(r.bytes, d, 2850, 1);
  int n = entry_count(r);
  for (int i = 0; i < n; ++i) {
    size_t slot = MenuConfigRecord::kSlotBase + MenuConfigRecord::kSlotSize * i;
    FILE_LOCAL::copy_bytes(r.bytes, d, slot, 5);  // key, column, row
    FILE_LOCAL::copy_string(r.bytes, d, slot + 5, MenuConfigRecord::kLabelMax);
  }
  if (n < MenuConfigRecord::kSlots)  // the 0 key that ends the list
    FILE_LOCAL::copy_bytes(r.bytes, d,
                           MenuConfigRecord::kSlotBase + MenuConfigRecord::kSlotSize * n, 1);
  return d;
}

Described<AnimationRecord::kSize> described_fields(const AnimationRecord& r) {
  Described<AnimationRecord::kSize> d;
  FILE_LOCAL::copy_string(r.bytes, d, 0, 8);
  FILE_LOCAL::copy_bytes(r.bytes, d, 9, 11);  // style, colours, area
  for (int i = 0; i < AnimationRecord::kTextLines; ++i)
    FILE_LOCAL::copy_string(r.bytes, d,
                            AnimationRecord::kTextLineBase + AnimationRecord::kTextLineSize * i,
                            AnimationRecord::kTextLineMax);
  FILE_LOCAL::copy_string(r.bytes, d, 507, AnimationRecord::kAnimationFileMax);
  return d;
}

Described<JumpMenuRecord::kSize> described_fields(const JumpMenuRecord& r) {
  Described<JumpMenuRecord::kSize> d;
  FILE_LOCAL::copy_string(r.bytes, d, 0, 8);
  FILE_LOCAL::copy_string(r.bytes, d, 9, JumpMenuRecord::kDescriptionMax);
  FILE_LOCAL::copy_string(r.bytes, d, 40, JumpMenuRecord::kSecurityMax);
  for (int set = 0; set < 4; ++set)
    FILE_LOCAL::copy_string(r.bytes, d, JumpMenuRecord::flags_offset(set),
                            JumpMenuRecord::kFlagsMax);
  return d;
}

Described<QuizRecord::kSize> described_fields(const QuizRecord& r) {
  Described<QuizRecord::kSize> d;
  FILE_LOCAL::copy_string(r.bytes, d, 2, QuizRecord::kTextMax);
  for (int i = 1; i <= 4; ++i)
    FILE_LOCAL::copy_string(r.bytes, d, QuizRecord::answer_offset(i), QuizRecord::kTextMax);
  FILE_LOCAL::copy_bytes(r.bytes, d, 1282, 1);
  return d;
}

std::string format_byte_run(const ByteRun& run) {
  std::string out = std::to_string(run.offset) + ":";
  char hex[4];
  for (uint8_t b : run.bytes) {
    std::snprintf(hex, sizeof hex, " %02x", b);
    out += hex;
  }
  return out;
}

std::optional<ByteRun> parse_byte_run(std::string_view text, size_t record_size,
                                      std::string& error) {
  ByteRun run;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  auto hex_value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  skip_blanks();
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 7) {
    run.offset = run.offset * 10 + static_cast<size_t>(text[i] - '0');
    ++i, ++digits;
  }
  skip_blanks();
  if (digits == 0 || i >= text.size() || text[i] != ':') {
    error = "expected \"OFFSET: HH HH ...\" (a decimal offset, a colon, hexadecimal bytes)";
    return std::nullopt;
  }
  ++i;
  for (skip_blanks(); i < text.size(); skip_blanks()) {
    int hi = hex_value(text[i]);
    int lo = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
    bool separated = i + 2 >= text.size() || text[i + 2] == ' ' || text[i + 2] == '\t';
    if (hi < 0 || lo < 0 || !separated) {
      error = "expected two hexadecimal digits per byte, separated by blanks";
      return std::nullopt;
    }
    run.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
    i += 2;
  }
  if (run.bytes.empty()) {
    error = "no bytes after the offset";
    return std::nullopt;
  }
  if (run.offset + run.bytes.size() > record_size) {
    error = "reaches past the end of the " + std::to_string(record_size) + "-byte record";
    return std::nullopt;
  }
  return run;
}

}  // namespace setup
