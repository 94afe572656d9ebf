#include "fakes/recording_view.h"

namespace fakes {
namespace {
namespace FILE_LOCAL {

bool same_cells(const platform::TextScreen& a, const platform::TextScreen& b) {
  for (int row = 1; row <= platform::TextScreen::kRows; ++row)
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
      if (!(a.at(column, row) == b.at(column, row))) return false;
  return a.video_mode == b.video_mode;
}

}  // namespace FILE_LOCAL
}  // namespace

void RecordingView::render(const platform::TextScreen& screen) {
  if (on_render) on_render(clock_.monotonic_ms());
  if (!shots.empty() && FILE_LOCAL::same_cells(shots.back().screen, screen)) return;
  shots.push_back({clock_.monotonic_ms(), screen});
}

}  // namespace fakes
