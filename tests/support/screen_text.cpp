#include "support/screen_text.h"

#include <algorithm>

namespace support {

std::string row_text(const platform::TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= std::min(last, platform::TextScreen::kColumns); ++column)
    text.push_back(static_cast<char>(screen.at(column, row).ch));
  return text;
}

std::string status_text(const platform::TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= std::min(last, platform::TextScreen::kColumns); ++column)
    text.push_back(static_cast<char>(screen.status_at(column, row - 23).ch));
  return text;
}

int status_attribute(const platform::TextScreen& screen, int row, int first, int last) {
  const int attr = screen.status_at(first, row - 23).attr;
  for (int column = first; column <= last; ++column)
    if (screen.status_at(column, row - 23).attr != attr) return -1;
  return attr;
}

std::string shown_row(const platform::TextScreen& screen, int row, int first, int last) {
  std::string text = row_text(screen, row, first, last);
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

testing::AssertionResult same_cells(const platform::TextScreen& a, const platform::TextScreen& b,
                                    int top, int bottom) {
  for (int row = top; row <= bottom; ++row)
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      const platform::Cell x = a.at(column, row), y = b.at(column, row);
      if (!(x == y))
        return testing::AssertionFailure()
               << "column " << column << ", row " << row << ": '" << static_cast<char>(x.ch)
               << "' in " << static_cast<int>(x.attr) << " against '" << static_cast<char>(y.ch)
               << "' in " << static_cast<int>(y.attr);
    }
  return testing::AssertionSuccess();
}

}  // namespace support
