#pragma once
// The demo's readable sources (demo/ in the source tree), built into the tool
// so that an installed tavisel-setup writes the demo on its own.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace setup {

struct EmbeddedFile {
  const char* name;  // path below demo/, "screens/MAIN.ANS"
  const unsigned char* data;
  size_t size;
  std::string_view bytes() const { return {reinterpret_cast<const char*>(data), size}; }
};

// Every demo source, sorted by name.
std::span<const EmbeddedFile> demo_sources();

}  // namespace setup
