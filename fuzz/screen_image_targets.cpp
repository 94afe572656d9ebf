// The crunched screen images the sysop tools draw: any bytes, drawn at any
// place, stay on the screen and come out the same however they are fed.
#include <string>

#include "harness.h"
#include "platform/text_screen.h"
#include "targets.h"
#include "tools/crunched_screen.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::TextScreen;

constexpr Cell kMark{'.', 0x55};

TextScreen marked_screen() {
  TextScreen s;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c) s.put(c, r, kMark);
  return s;
}

bool same_screen(const TextScreen& a, const TextScreen& b) {
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c)
      if (!(a.at(c, r) == b.at(c, r))) return false;
  return true;
}

}  // namespace FILE_LOCAL
}  // namespace

// Bytes 0-1: the top-left cell (0-1999, larger counts as off the screen);
// byte 2: where the feed is split; the rest: the image.
void fuzz_crunched_screen(const uint8_t* data, size_t size) {
  if (size < 3) return;
  const size_t first = static_cast<size_t>(data[0] | data[1] << 8) % 2100;
  const std::string_view image = as_text(data + 3, size - 3);

  FILE_LOCAL::TextScreen whole = FILE_LOCAL::marked_screen();
  tools::CrunchedDecoder d(whole, first);
  d.feed(image);

  FILE_LOCAL::TextScreen split = FILE_LOCAL::marked_screen();
  tools::CrunchedDecoder e(split, first);
  const size_t cut = image.empty() ? 0 : data[2] % image.size();
  e.feed(image.substr(0, cut));
  e.feed(image.substr(cut));
  check(FILE_LOCAL::same_screen(whole, split), "the same cells however the image is fed");
  check(d.attribute() == e.attribute(), "the same colour however the image is fed");

  // Nothing before the image's first cell is touched.
  for (size_t i = 0; i < first && i < 2000; ++i)
    check(whole.at(static_cast<int>(i % 80) + 1, static_cast<int>(i / 80) + 1) == FILE_LOCAL::kMark,
          "no cell before the image's corner changes");

  // A length of 0 draws nothing; the whole length draws what the decoder did.
  if (first < 2000) {
    FILE_LOCAL::TextScreen none = FILE_LOCAL::marked_screen();
    tools::draw_crunched(none, image, 0, static_cast<int>(first % 80) + 1,
                         static_cast<int>(first / 80) + 1);
    check(FILE_LOCAL::same_screen(none, FILE_LOCAL::marked_screen()),
          "a length of 0 draws nothing");
    FILE_LOCAL::TextScreen drawn = FILE_LOCAL::marked_screen();
    tools::draw_crunched(drawn, image, static_cast<int>(first % 80) + 1,
                         static_cast<int>(first / 80) + 1);
    check(FILE_LOCAL::same_screen(drawn, whole), "draw_crunched is the decoder at the corner");
  }
}

}  // namespace fuzz
