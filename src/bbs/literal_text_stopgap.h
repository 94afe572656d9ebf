#pragma once
#include <string>
#include <string_view>
namespace term {
// Caller text for the output pipeline: backticks doubled, control characters dropped.
std::string literal_text(std::string_view text);
}  // namespace term
