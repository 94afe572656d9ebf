#pragma once
// Reading a whole file the tool was pointed at: only a regular file, and no
// more than a limit of it.
#include <cstddef>
#include <optional>
#include <string>

namespace setup {

struct FileBytes {
  std::optional<std::string> bytes;  // nullopt: not read, why says why
  std::string why;                   // "no such file or directory", "it is not a regular file", ...
  bool missing = false;              // there is no such file
  bool cut = false;                  // longer than the limit: bytes holds the first limit of them
};

// What a file longer than the limit gives: nothing (with why), or its start.
enum class Longer { refused, cut };

// A regular file's bytes, at most limit of them, never more than its size
// reserved. A FIFO or a device would hold the tool up, or never end: it is
// refused without being read.
FileBytes read_regular_file(const std::string& path, size_t limit, Longer longer = Longer::refused);

}  // namespace setup
