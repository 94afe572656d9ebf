#include "platform/linux/screen_render.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <memory>

#include "platform/cp437.h"

namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::render_update;
using platform::ShownScreen;
using platform::TextScreen;

// A real terminal emulator to play the renderer's bytes into.
class Terminal {
 public:
  Terminal() : vt_(vterm_new(TextScreen::kRows, TextScreen::kColumns), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }
  void play(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
  VTermScreenCell cell(int column, int row) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos p{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &p);
    return p;
  }

 private:
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_;
};

// The terminal shows every cell of the screen: glyph, colours, bright, blink.
void expect_shows(const Terminal& term, const TextScreen& screen) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      Cell want = screen.at(column, row);
      VTermScreenCell got = term.cell(column, row);
      ASSERT_EQ(got.chars[0], platform::cp437_to_unicode(want.ch)) << column << "," << row;
      ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got.fg));
      ASSERT_EQ(got.fg.indexed.idx, kAnsi[want.attr & 7]) << column << "," << row;
      ASSERT_EQ(got.bg.indexed.idx, kAnsi[(want.attr >> 4) & 7]) << column << "," << row;
      ASSERT_EQ(got.attrs.bold, (want.attr & 8) ? 1u : 0u) << column << "," << row;
      ASSERT_EQ(got.attrs.blink, (want.attr & 0x80) ? 1u : 0u) << column << "," << row;
    }
  }
  VTermPos cursor = term.cursor();
  EXPECT_EQ(cursor.row + 1, screen.cursor_row());
  EXPECT_EQ(cursor.col + 1, screen.cursor_column());
}

TEST(ScreenRender, ColoursFollowThePcOrder) {
  EXPECT_EQ(platform::sgr_for_attribute(0x07), "\x1b[0;37;40m");
  EXPECT_EQ(platform::sgr_for_attribute(0x1E), "\x1b[0;1;33;44m");  // yellow on blue
  EXPECT_EQ(platform::sgr_for_attribute(0x4C), "\x1b[0;1;31;41m");  // light red on red
  EXPECT_EQ(platform::sgr_for_attribute(0xF3), "\x1b[0;5;36;47m");  // blinking cyan on grey
}

TEST(ScreenRender, FirstRenderDrawsEverythingThenOnlyChanges) {
  TextScreen screen;
  for (int i = 0; i < 256; ++i)
    screen.put(1 + i % 80, 1 + i / 80, Cell{static_cast<uint8_t>(i), static_cast<uint8_t>(i)});
  screen.put(80, 25, Cell{0xDB, 0x4E});
  screen.set_cursor_absolute(10, 12);
  ShownScreen shown;
  std::string out;
  render_update(shown, screen, out);
  Terminal term;
  term.play(out);
  expect_shows(term, screen);

  // Nothing changed: nothing to send.
  out.clear();
  render_update(shown, screen, out);
  EXPECT_EQ(out, "");

  // Two changed cells: one jump, the second next door, no other cell written.
  screen.put(40, 20, Cell{'X', 0x1F});
  screen.put(41, 20, Cell{'Y', 0x1F});
  out.clear();
  render_update(shown, screen, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[20;40H\x1b[0;1;37;44mXY\x1b[12;10H\x1b[?25h");
  term.play(out);
  expect_shows(term, screen);

  // A small gap in the colour the terminal already writes in is filled, not jumped.
  screen.put(50, 21, Cell{'P', 0x07});
  screen.put(53, 21, Cell{'Q', 0x07});
  out.clear();
  render_update(shown, screen, out);
  EXPECT_EQ(out, "\x1b[?25l\x1b[21;50H\x1b[0;37;40mP  Q\x1b[12;10H\x1b[?25h");
  term.play(out);
  expect_shows(term, screen);
}

TEST(ScreenRender, AfterTheRightEdgeAndAfterWideLookingGlyphsTheCursorIsPlacedAgain) {
  TextScreen screen;
  ShownScreen shown;
  std::string out;
  render_update(shown, screen, out);
  Terminal term;
  term.play(out);
  screen.put(80, 3, Cell{'E', 7});
  screen.put(1, 4, Cell{'S', 7});
  screen.put(5, 5, Cell{0x03, 7});  // heart
  screen.put(6, 5, Cell{'h', 7});
  screen.set_cursor_absolute(1, 1);
  out.clear();
  render_update(shown, screen, out);
  EXPECT_NE(out.find("\x1b[4;1HS"), std::string::npos);
  EXPECT_NE(out.find("\x1b[5;6Hh"), std::string::npos);
  term.play(out);
  expect_shows(term, screen);
}

TEST(ScreenRender, BellsRingOncePerRender) {
  TextScreen screen;
  ShownScreen shown;
  std::string out;
  screen.bells = 3;  // rung before the view came up: not rung again
  render_update(shown, screen, out);
  EXPECT_EQ(out.find('\a'), std::string::npos);
  screen.bells = 5;
  out.clear();
  render_update(shown, screen, out);
  EXPECT_EQ(out, "\a");
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

TEST(ScreenRender, APaletteChangeRecoloursOnlyWhereTheTerminalHas24BitColour) {
  TextScreen screen;
  screen.put(1, 1, {'A', 0x1F});
  platform::RgbPalette dim = platform::kDefaultRgbPalette;
  dim[15] = {21, 21, 21};
  dim[1] = {0, 0, 0};
  for (bool true_colour : {false, true}) {
    SCOPED_TRACE(true_colour);
    platform::ShownScreen shown;
    shown.true_colour = true_colour;
    std::string out;
    screen.rgb_palette = platform::kDefaultRgbPalette;
    platform::render_update(shown, screen, out);
    out.clear();
    screen.rgb_palette = dim;
    platform::render_update(shown, screen, out);
    if (!true_colour) {
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_NE(out.find("\x1b[0;38;2;85;85;85;48;2;0;0;0mA"), std::string::npos);
    out.clear();
    screen.rgb_palette = platform::kDefaultRgbPalette;
    platform::render_update(shown, screen, out);
    EXPECT_NE(out.find("\x1b[0;1;37;44mA"), std::string::npos);  // plain colours again
  }
}

// In a graphics mode the monitor shows the text in the mode's colours on
// black, with a note of the mode on the bottom row; back in text mode, all of
// it as it is.
TEST(ScreenRender, GraphicsModesShowTheirTextAndANote) {
  struct Case {
    uint8_t mode;
    uint8_t cga_colour;
    uint8_t shown_attr;  // of text written in 0x1E (yellow on blue)
    const char* note;
  } cases[] = {
      {4, 0, 0x04, " Graphics mode 4: 320 x 200, 4 colours "},
      {5, 0, 0x07, " Graphics mode 5: 320 x 200, 4 greys "},
      {6, 15, 0x00, " Graphics mode 6: 640 x 200, 2 colours "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    TextScreen screen;
    screen.video_mode = c.mode;
    screen.cga_colour = c.cga_colour;
    screen.put(1, 1, Cell{'A', 0x1E});
    screen.put(2, 1, Cell{'B', 0x0F});
    screen.put(1, 25, Cell{'S', 0x07});
    EXPECT_EQ(platform::displayed_cell(screen, 1, 1), (Cell{'A', c.shown_attr}));
    EXPECT_EQ(platform::displayed_cell(screen, 2, 1).ch, 'B');
    std::string note;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      Cell cell = platform::displayed_cell(screen, column, 25);
      EXPECT_EQ(cell.attr, 0x70);
      note.push_back(static_cast<char>(cell.ch));
    }
    EXPECT_EQ(note.substr(0, std::string(c.note).size()), c.note);

    ShownScreen shown;
    std::string out;
    render_update(shown, screen, out);
    Terminal term;
    term.play(out);
    EXPECT_EQ(term.cell(1, 25).chars[0], uint32_t{' '});
    EXPECT_EQ(term.cell(2, 25).chars[0], uint32_t{'G'});
  }
  TextScreen text;
  text.put(1, 25, Cell{'S', 0x1E});
  EXPECT_EQ(platform::displayed_cell(text, 1, 25), (Cell{'S', 0x1E}));
}

}  // namespace FILE_LOCAL
}  // namespace
