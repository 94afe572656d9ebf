#pragma once
// The local screen as text: one row, or a region of rows in one string, so
// that a test compares a whole picture in one assertion.
#include <gtest/gtest.h>

#include <string>

#include "platform/text_screen.h"

namespace support {

// The characters of one row, columns first..last (1-based, both included).
std::string row_text(const platform::TextScreen& screen, int row, int first = 1,
                     int last = platform::TextScreen::kColumns);

// A row (or columns first..last of it) as it shows: without its trailing
// blanks.
std::string shown_row(const platform::TextScreen& screen, int row, int first = 1,
                      int last = platform::TextScreen::kColumns);

// The sysop's status line, its rows numbered 24 (upper) and 25 (lower): the
// characters of columns first..last, and their one attribute (-1 when they
// differ).
std::string status_text(const platform::TextScreen& screen, int row, int first = 1,
                        int last = platform::TextScreen::kColumns);
int status_attribute(const platform::TextScreen& screen, int row, int first = 1,
                     int last = platform::TextScreen::kColumns);

// A row's text without its trailing blanks.
inline std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

// Rows top..bottom, columns first..last, each without its trailing blanks
// and ended by "\n".
std::string screen_text(const platform::TextScreen& screen, int top = 1,
                        int bottom = platform::TextScreen::kRows, int first = 1,
                        int last = platform::TextScreen::kColumns);

// Whether rows top..bottom of two screens hold the same cells, characters and
// colours; the failure names the first cell that differs.
testing::AssertionResult same_cells(const platform::TextScreen& a, const platform::TextScreen& b,
                                    int top = 1, int bottom = platform::TextScreen::kRows);

}  // namespace support
