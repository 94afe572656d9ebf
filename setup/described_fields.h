#pragma once
// Which bytes of a record the description shows. A record rebuilt from its
// described fields alone differs from the file's record only in bytes no field
// covers (reserved bytes, stale text after a string's end, slots after the
// entry list); those travel in the description as "other bytes", so that a
// record comes back byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/animate_record.h"
#include "records/jump_menu_record.h"
#include "records/menu_config_record.h"
#include "records/quiz_record.h"

namespace setup {

template <size_t N>
struct Described {
  std::array<uint8_t, N> bytes{};  // the described fields, every other byte 0
  std::array<bool, N> covered{};   // bytes that belong to a described field
};

// The number of entries: the slots before the first whose key is 0 (at most 30).
int entry_count(const MenuConfigRecord& record);

Described<MenuConfigRecord::kSize> described_fields(const MenuConfigRecord& record);
Described<AnimationRecord::kSize> described_fields(const AnimationRecord& record);
Described<JumpMenuRecord::kSize> described_fields(const JumpMenuRecord& record);
Described<QuizRecord::kSize> described_fields(const QuizRecord& record);

struct ByteRun {
  size_t offset = 0;
  std::vector<uint8_t> bytes;
  bool operator==(const ByteRun&) const = default;
};

// The runs of bytes outside the described fields that are not 0. Runs closer
// than a few bytes are joined when only uncovered bytes lie between them.
template <size_t N>
std::vector<ByteRun> other_bytes(const std::array<uint8_t, N>& record, const Described<N>& d) {
  constexpr size_t kJoinGap = 4;
  std::vector<ByteRun> runs;
  size_t last_end = 0;  // one past the last byte put in a run
  for (size_t i = 0; i < N; ++i) {
    if (d.covered[i] || record[i] == d.bytes[i]) continue;
    bool join = !runs.empty() && i - last_end <= kJoinGap;
    for (size_t k = last_end; join && k < i; ++k) join = !d.covered[k];
    if (!join) runs.push_back({i, {}});
    for (size_t k = join ? last_end : i; k <= i; ++k) runs.back().bytes.push_back(record[k]);
    last_end = i + 1;
  }
  return runs;
}

// Puts the runs into the bytes no described field covers; bytes of a run that
// fall on a field are left to the field.
template <size_t N>
void apply_other_bytes(std::array<uint8_t, N>& record, const Described<N>& d,
                       const std::vector<ByteRun>& runs) {
  for (const ByteRun& run : runs)
    for (size_t k = 0; k < run.bytes.size() && run.offset + k < N; ++k)
      if (!d.covered[run.offset + k]) record[run.offset + k] = run.bytes[k];
}

// Offsets of covered bytes whose value the fields cannot carry (a length byte
// above its string's limit).
template <size_t N>
std::vector<size_t> damaged_bytes(const std::array<uint8_t, N>& record, const Described<N>& d) {
  std::vector<size_t> out;
  for (size_t i = 0; i < N; ++i)
    if (d.covered[i] && record[i] != d.bytes[i]) out.push_back(i);
  return out;
}

// "2000: 41 42 0a": the offset in decimal, the bytes in hexadecimal.
std::string format_byte_run(const ByteRun& run);
// The reverse; nullopt and a message for a malformed text or one that ends
// past record_size.
std::optional<ByteRun> parse_byte_run(std::string_view text, size_t record_size,
                                      std::string& error);

}  // namespace setup
