#pragma once
// A preview as a picture: the door's text screen rendered by libansilove in
// the IBM VGA font, as the BBS scene renders its ANSI art.
#include <string>

#include "platform/text_screen.h"

namespace setup {

// Cells of the VGA text mode: 9 by 16 pixels, so 80x25 is 720x400.
constexpr int kPngCellWidth = 9, kPngCellHeight = 16;

// Writes the screen as a PNG picture to path; false and why not in error.
bool write_screen_png(const platform::TextScreen& screen, const std::string& path,
                      std::string& error);

}  // namespace setup
