#include "door/menu_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_text.h"
#include "support/started_door.h"
#include "term/std_output.h"

namespace {
namespace FILE_LOCAL {

std::vector<std::string> writes;
void record_write(Door& door, std::string_view text) {
  writes.emplace_back(text);
  term::std_write(door, text);
}

// Labels go out a run of text at a time, the colour codes between them
// carried out and never shown.
TEST(PipeCodedText, WritesTheRunsBetweenColourCodes) {
  struct Case {
    std::string text;
    std::vector<std::string> runs;
    std::string shown;
  };
  const Case cases[] = {
      {" |14F|11  File areas ", {" ", "F", "  File areas "}, " F  File areas "},
      {"plain", {"plain"}, "plain"},
      {"|1xab|", {"ab"}, "ab"},   // a code without two digits is dropped all the same
      {"end|1", {"end"}, "end"},  // a cut-off code ends the text
      {"`C:mid", {"`", "C:mid"}, "`C:mid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto t = support::make_started_door(support::Terminal::ansi);
    Door& door = **t;
    writes.clear();
    door::write_pipe_coded(door, c.text, record_write);
    EXPECT_EQ(writes, c.runs);
    const std::string row = support::row_text(door.screen, 1, 1, static_cast<int>(c.shown.size()));
    if (c.text[0] != '`') {
      EXPECT_EQ(row, c.shown);
    }
  }
  auto t = support::make_started_door(support::Terminal::ansi);
  door::write_pipe_coded(**t, "|14Y|03n", record_write);
  EXPECT_EQ((**t).screen.at(1, 1).attr & 0x0F, 14);
  EXPECT_EQ((**t).screen.at(2, 1).attr & 0x0F, 3);
}

}  // namespace FILE_LOCAL
}  // namespace
