/*
 * Checks a compact byte format for coloured text pictures in both directions. Hand-written images
 * are drawn on a screen filled with a marker, so that missing cells and stray ones both show.
 * Further tests cover the length limit, the screen's edges and images fed in two pieces, and a
 * last one crunches random cells and expects the decoder to give them back.
 */
#include "tools/crunched_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_screen.h"
#include "support/screen_text.h"

namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::TextScreen;

// Takes ints so that codes, characters and bytes above 127 can stand side by side in one list.
std::string b(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// A screen of '.' in colour 0x55, so that every cell the decoder writes shows.
TextScreen marked_screen() {
  TextScreen s;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c) s.put(c, r, Cell{'.', 0x55});
  return s;
}

// Covers one row only, so an image that runs on to further rows needs an entry for each.
struct Expect {
  int column, row;
  std::string chars;  // from (column, row) on, along the row
  uint8_t attr;       // of every one of them
};

struct DecodeCase {
  const char* name;
  std::string image;
  int column, row;
  std::vector<Expect> cells;  // and the cell after the last stays untouched
};

TEST(CrunchedDecoder, DrawsEachByteOfTheFormat) {
  // Codes 0 to 15 set the foreground, and 16 and up the background: 17 then 14 gives 0x1E, and a
  // following 7 gives 0x17. In the third case 12, blink (27) and 22 add up to 0x0C + 0x80 + 0x60 =
  // 0xEC. Code 24 returns to the column the image started in, here 5, whereas running over the
  // right edge goes on in column 1. The count byte 255 means 256 copies: three rows of 80 and 16
  // more.
  const DecodeCase cases[] = {
      {"characters start in colour 0", "AB", 1, 1, {{1, 1, "AB", 0x00}}},
      {"foreground keeps the background",
       b({16 + 1, 14, 'x', 7, 'y'}),
       3,
       2,
       {{3, 2, "x", 0x1E}, {4, 2, "y", 0x17}}},
      {"background keeps foreground and blink",
       b({12, 27, 16 + 6, 'z'}),
       1,
       1,
       {{1, 1, "z", 0xEC}}},
      {"blink toggles", b({7, 27, 'a', 27, 'b'}), 1, 1, {{1, 1, "a", 0x87}, {2, 1, "b", 0x07}}},
      {"25 n writes n + 1 spaces", b({7, 25, 2, 'q'}), 10, 5, {{10, 5, "   q", 0x07}}},
      {"26 n c writes n + 1 copies", b({7, 26, 3, 205}), 1, 1, {{1, 1, "\xCD\xCD\xCD\xCD", 7}}},
      {"a run may hold a control character", b({7, 26, 0, 24}), 1, 1, {{1, 1, "\x18", 7}}},
      {"24 goes to the next row's start",
       b({7, 'a', 'b', 24, 'c'}),
       5,
       3,
       {{5, 3, "ab", 7}, {5, 4, "c", 7}}},
      {"28 to 31 mean nothing", b({7, 28, 29, 30, 31, 'k'}), 1, 1, {{1, 1, "k", 7}}},
      {"a row runs on into the next",
       b({7, 'x', 'y', 'z'}),
       79,
       1,
       {{79, 1, "xy", 7}, {1, 2, "z", 7}}},
      {"run length 256",
       b({7, 26, 255, '#'}),
       1,
       1,
       {{1, 1, std::string(80, '#'), 7},
        {1, 2, std::string(80, '#'), 7},
        {1, 3, std::string(80, '#'), 7},
        {1, 4, std::string(16, '#'), 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen s = marked_screen();
    tools::draw_crunched(s, c.image, c.column, c.row);
    for (const Expect& e : c.cells)
      for (size_t i = 0; i < e.chars.size(); ++i) {
        const Cell got = s.at(e.column + static_cast<int>(i), e.row);
        EXPECT_EQ(got.ch, static_cast<uint8_t>(e.chars[i])) << "column " << e.column + i;
        EXPECT_EQ(got.attr, e.attr) << "column " << e.column + i;
      }
    const Expect& last = c.cells.back();
    const int next = last.column + static_cast<int>(last.chars.size());
    // Text that ends in column 80 has no next cell on its row to look at.
    if (next <= TextScreen::kColumns) {
      EXPECT_EQ(s.at(next, last.row), (Cell{'.', 0x55}));
    }
  }
}

TEST(CrunchedDecoder, LengthLimitsWhatIsDrawn) {
  TextScreen s = marked_screen();
  // The length counts image bytes, not cells: 0 draws nothing, and 2 below covers the colour code
  // and 'a' but not 'b'.
  tools::draw_crunched(s, b({7, 'a', 'b'}), 0, 1, 1);
  EXPECT_EQ(s.at(1, 1), (Cell{'.', 0x55}));
  tools::draw_crunched(s, b({7, 'a', 'b'}), 2, 1, 1);
  EXPECT_EQ(s.at(1, 1), (Cell{'a', 7}));
  EXPECT_EQ(s.at(2, 1), (Cell{'.', 0x55}));
}

TEST(CrunchedDecoder, NothingIsWrittenPastTheScreen) {
  TextScreen s = marked_screen();
  // Three copies from the last cell, then rows below the screen.
  tools::draw_crunched(s, b({7, 26, 2, 'e', 24, 24, 'f', 25, 255}), 80, 25);
  // The first copy fits and the other two are dropped. The two row codes then lead below row 25,
  // where 'f' and the 256 spaces are lost as well.
  EXPECT_EQ(s.at(80, 25), (Cell{'e', 7}));
  EXPECT_EQ(s.at(1, 1), (Cell{'.', 0x55}));  // nothing wrapped round to the top
  // A place off the screen draws nothing.
  tools::draw_crunched(s, b({'x'}), 81, 1);
  tools::draw_crunched(s, b({'x'}), 1, 26);
  EXPECT_EQ(s.at(1, 1), (Cell{'.', 0x55}));
}

TEST(CrunchedDecoder, ResumesAtAnyByte) {
  // Holds codes of one, two and three bytes, so some cuts fall inside a code and the decoder must
  // remember the half it has. In the last run 7 is the character to repeat, not a colour.
  const std::string image = b({7, 16 + 1, 'a', 25, 3, 26, 4, 176, 24, 27, 14, 'b', 26, 1, 7, 'c'});
  TextScreen whole = marked_screen();
  tools::draw_crunched(whole, image, 20, 10);
  for (size_t cut = 1; cut < image.size(); ++cut) {
    SCOPED_TRACE(cut);
    TextScreen split = marked_screen();
    // The decoder takes a cell offset counted from 0: row 10 and column 20 give 9 * 80 + 19 = 739,
    // the same place as in the whole drawing.
    tools::CrunchedDecoder d(split, 9 * 80 + 19);
    d.feed(std::string_view(image).substr(0, cut));
    d.feed(std::string_view(image).substr(cut));
    ASSERT_TRUE(support::same_cells(split, whole)) << "cut at " << cut;
  }
}

// Whatever cells are crunched, the decoder gives them back, control
// characters, long runs and every colour included.
TEST(CrunchCells, DecodesToTheSameCells) {
  // A fixed seed gives the same cells on every run, so a failing round can be repeated by its
  // number.
  std::mt19937 rng(7);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    const int width = 1 + static_cast<int>(rng() % 80), height = 1 + static_cast<int>(rng() % 25);
    std::vector<Cell> cells;
    for (int i = 0; i < width * height; ++i) {
      // Few characters and colours, so that runs come often.
      const uint8_t ch = std::array<uint8_t, 6>{' ', 'a', 0, 24, 176, 255}[rng() % 6];
      const uint8_t attr = std::array<uint8_t, 4>{0x07, 0x1E, 0x70, 0x8F}[rng() % 4];
      // Up to 300 equal cells, more than the 256 one run code can hold, and often more than a row.
      const int repeat = 1 + static_cast<int>(rng() % 300);
      for (int k = 0; k < repeat && static_cast<int>(cells.size()) < width * height; ++k)
        cells.push_back(Cell{ch, attr});
    }
    cells.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    TextScreen s = marked_screen();
    tools::draw_crunched(s, tools::crunch_cells(cells, width), 1, 1);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(s.at(x + 1, y + 1), cells[static_cast<size_t>(y * width + x)]) << x << "," << y;
    // The column to the right of a narrower picture must keep its marker, which shows that rows
    // end at the given width.
    if (width < 80) {
      EXPECT_EQ(s.at(width + 1, 1), (Cell{'.', 0x55}));
    }
  }
}

}  // namespace FILE_LOCAL
}  // namespace
