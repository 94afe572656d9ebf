// Stand-in until the text-code layer's own literal_text lands.
#include <string>
#include <string_view>

namespace term {

std::string literal_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<uint8_t>(c) < 32 || c == 127) continue;
    out.push_back(c);
    if (c == '`') out.push_back(c);
  }
  return out;
}

}  // namespace term
