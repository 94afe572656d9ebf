#pragma once
// Screen art as distributed ends with a SAUCE record (its title, author and
// size), maybe a comment block before it, and a Ctrl-Z before both: none of
// that is part of the picture.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace term {

inline constexpr size_t kSauceRecordSize = 128;
// The most a file's end may hold of a SAUCE record, its longest comment block
// and the Ctrl-Z before them.
inline constexpr size_t kSauceTailMost = 1 + 5 + 64 * 255 + kSauceRecordSize;

// How many bytes of a file are its text, given the file's size and its last
// bytes (tail; as many as the file has, up to kSauceTailMost): the size
// itself when it ends with no SAUCE record.
uint64_t sauce_text_length(std::string_view tail, uint64_t file_size);

// Whether a file's SAUCE record (at the end of its last bytes) says that the
// art is drawn with iCE colours, the blink bit as a bright background.
bool sauce_asks_for_ice(std::string_view tail);

}  // namespace term
