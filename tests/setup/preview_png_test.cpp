// preview --png: the door's drawing of a menu as a picture.
#include "preview_png.h"

#include <gtest/gtest.h>

#include "demo.h"
#include "preview.h"
#include "support/png_image.h"
#include "support/ra_tree.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

// The middle of a cell's first pixel row: the background of a blank cell.
support::Rgb cell_background(const support::PngImage& png, int column, int row) {
  return png.at((column - 1) * setup::kPngCellWidth + setup::kPngCellWidth / 2,
                (row - 1) * setup::kPngCellHeight);
}

TEST(PreviewPng, TheDemosMainMenuWithTheBarOnTheFirstEntry) {
  support::TempDir tmp;
  const std::string root = tmp.path().string() + "/";
  ASSERT_TRUE(setup::write_demo_tree(root).ok());
  setup::PreviewOptions options;
  options.menu = "MAIN";
  options.door_dir = root + "DOOR";
  setup::PreviewResult preview = setup::preview_menu(options);
  ASSERT_TRUE(preview.ok) << preview.error;
  // The first entry starts with a blank at column 8 of row 7, under the bar:
  // white on blue, where the next entry's blank is on black.
  ASSERT_EQ(preview.screen.at(8, 7).ch, ' ');
  ASSERT_EQ(preview.screen.at(8, 7).attr, 0x1F);

  std::string error;
  const std::string path = root + "main.png";
  ASSERT_TRUE(setup::write_screen_png(preview.screen, path, error)) << error;
  std::optional<support::PngImage> png = support::read_png(support::RaTree::read(path));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 720);
  EXPECT_EQ(png->height, 400);
  const support::Rgb vga_blue{0x00, 0x00, 0xAA}, black{0, 0, 0};
  EXPECT_EQ(cell_background(*png, 8, 7), vga_blue);
  EXPECT_EQ(cell_background(*png, 35, 7), vga_blue);  // the bar's last cell
  EXPECT_EQ(cell_background(*png, 8, 9), black);

  EXPECT_FALSE(setup::write_screen_png(preview.screen, root + "no/such/dir/x.png", error));
  EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos) << error;
}

// After ESC [ ? 33 h the blink bit is a bright background, in the picture too.
TEST(PreviewPng, IceColoursShowTheBlinkBitAsABrightBackground) {
  support::TempDir tmp;
  for (const bool ice : {false, true}) {
    platform::TextScreen screen;
    screen.put(1, 1, {' ', 0x90});  // blinking, on blue
    screen.ice_colours = ice;
    std::string error;
    const std::string path = tmp.path().string() + "/ice.png";
    ASSERT_TRUE(setup::write_screen_png(screen, path, error)) << error;
    std::optional<support::PngImage> png = support::read_png(support::RaTree::read(path));
    ASSERT_TRUE(png);
    const support::Rgb blue{0x00, 0x00, 0xAA}, bright_blue{0x55, 0x55, 0xFF};
    EXPECT_EQ(cell_background(*png, 1, 1), ice ? bright_blue : blue) << ice;
  }
}

}  // namespace FILE_LOCAL
}  // namespace
