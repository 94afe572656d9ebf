#pragma once
// A menu as the caller first sees it, drawn by the door's own code onto the
// door's text screen: the screen file, the entries, the bar on the first one.
#include <map>
#include <optional>
#include <string>

#include "platform/text_screen.h"

namespace setup {

struct PreviewOptions {
  std::string menu;                    // the RA menu name, any case
  std::string door_dir;                // TAVISEL.DAT and the screens
  std::optional<std::string> ra_dir;   // CONFIG.RA, for RA's text directory
  std::map<char, std::string> drives;  // DOS drive letters of RA's paths
};

struct PreviewResult {
  bool ok = false;
  std::string error;  // why nothing could be drawn
  std::string note;   // what the caller would see instead, when drawn anyway
  platform::TextScreen screen;
};

PreviewResult preview_menu(const PreviewOptions& options);

// The screen as terminal text, row after row: with colour, each cell in its
// PC colours (code page 437 as UTF-8); without, the characters only, each
// row without its trailing blanks.
std::string screen_as_text(const platform::TextScreen& screen, bool colour);

}  // namespace setup
