#include "support/screen_text.h"

#include <algorithm>

namespace support {

std::string row_text(const platform::TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= std::min(last, platform::TextScreen::kColumns); ++column)
    text.push_back(static_cast<char>(screen.at(column, row).ch));
  return text;
}

std::string shown_row(const platform::TextScreen& screen, int row) {
  std::string text = row_text(screen, row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string screen_text(const platform::TextScreen& screen, int top, int bottom, int first,
                        int last) {
  std::string text;
  for (int row = top; row <= bottom; ++row) {
    const std::string line = row_text(screen, row, first, last);
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

}  // namespace support
