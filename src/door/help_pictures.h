#pragma once
// The help screen's two full-screen pictures, 80 x 25 cells: the title, and
// the frame the last page's texts are written into.
#include <array>

#include "platform/text_screen.h"

namespace door {

using Picture =
    std::array<platform::Cell, platform::TextScreen::kColumns * platform::TextScreen::kRows>;

const Picture& title_picture();
const Picture& frame_picture();

}  // namespace door
