#include "term/sauce.h"

#include <gtest/gtest.h>

#include <string>

#include "support/sauce_art.h"

namespace {
namespace FILE_LOCAL {

using support::art_as_distributed;
using support::sauce_comments;
using support::sauce_record;

// The text of a whole file, as the display reads it: the tail it is given is
// at most kSauceTailMost bytes of the file's end.
std::string text_of(const std::string& file) {
  const size_t tail = std::min(file.size(), term::kSauceTailMost);
  return file.substr(
      0, term::sauce_text_length(std::string_view(file).substr(file.size() - tail), file.size()));
}

TEST(Sauce, TheRecordItsCommentsAndTheCtrlZBeforeThemAreNoText) {
  const std::string body = "\x1b[1;31mMENU\x1a\r\n";  // a Ctrl-Z inside stays
  support::SauceFields three;
  three.comment_lines = 3;
  const struct {
    const char* what;
    std::string file, text;
  } cases[] = {
      {"no record", body, body},
      {"a record", art_as_distributed(body), body},
      {"a record with comments", art_as_distributed(body, {"one", "two"}), body},
      {"a record with 255 comment lines",
       art_as_distributed(body, std::vector<std::string>(255, "x")), body},
      {"no Ctrl-Z before the record", body + sauce_record({}), body},
      {"comments counted but no COMNT block", body + "\x1a" + sauce_record(three), body},
      {"comments counted, more than the file holds", "ab" + sauce_record(three), "ab"},
      {"only the record", sauce_record({}), ""},
      {"shorter than a record", "SAUCE00", "SAUCE00"},
      {"SAUCE not at the end", art_as_distributed(body) + "x", art_as_distributed(body) + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_of(c.file), c.text);
  }
}

}  // namespace FILE_LOCAL
}  // namespace
