#include "tools/user_editor_screens.h"

#include <string_view>
#include <vector>

#include "tools/crunched_screen.h"
#include "tools/user_editor_fields.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

// Box-drawing characters of code page 437.
namespace box {
constexpr uint8_t kH1 = 196, kV1 = 179, kH2 = 205, kV2 = 186;
constexpr uint8_t kTopLeft2 = 201, kTopRight2 = 187, kBottomLeft2 = 200, kBottomRight2 = 188;
// Double across, single down.
constexpr uint8_t kTopLeftMixed = 213, kTopRightMixed = 184, kBottomLeftMixed = 212,
                  kBottomRightMixed = 190;
constexpr uint8_t kTeeRight1 = 195, kTeeLeft1 = 180;
}  // namespace box

// A rectangle of cells composed in screen coordinates, then crunched.
class Canvas {
 public:
  Canvas(int column, int row, int width, int height, uint8_t attr)
      : column_(column),
        row_(row),
        width_(width),
        height_(height),
        cells_(static_cast<size_t>(width * height), platform::Cell{' ', attr}) {}

  void put(int column, int row, uint8_t ch, uint8_t attr) {
    const int x = column - column_, y = row - row_;
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    cells_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
        platform::Cell{ch, attr};
  }
  void text(int column, int row, std::string_view t, uint8_t attr) {
    for (size_t i = 0; i < t.size(); ++i)
      put(column + static_cast<int>(i), row, static_cast<uint8_t>(t[i]), attr);
  }
  void run(int column, int row, int n, uint8_t ch, uint8_t attr) {
    for (int i = 0; i < n; ++i) put(column + i, row, ch, attr);
  }
  // A frame on the rectangle's edge, the title centred in its top border.
  void frame(uint8_t attr, std::string_view title, bool double_sides) {
    using namespace box;
    const int right = column_ + width_ - 1, bottom = row_ + height_ - 1;
    const uint8_t side = double_sides ? kV2 : kV1;
    run(column_, row_, width_, kH2, attr);
    run(column_, bottom, width_, kH2, attr);
    for (int r = row_ + 1; r < bottom; ++r) {
      put(column_, r, side, attr);
      put(right, r, side, attr);
    }
    put(column_, row_, double_sides ? kTopLeft2 : kTopLeftMixed, attr);
    put(right, row_, double_sides ? kTopRight2 : kTopRightMixed, attr);
    put(column_, bottom, double_sides ? kBottomLeft2 : kBottomLeftMixed, attr);
    put(right, bottom, double_sides ? kBottomRight2 : kBottomRightMixed, attr);
    if (!title.empty())
      text(column_ + (width_ - static_cast<int>(title.size())) / 2, row_, title, attr);
  }

  ScreenImage image() const {
    return {crunch_cells(cells_, width_), column_, row_, width_, height_};
  }

 private:
  int column_, row_, width_, height_;
  std::vector<platform::Cell> cells_;
};

ScreenImage compose_main_form() {
  Canvas c(1, 1, 80, 25, kFormColour);
  c.frame(kFormColour, {}, false);
  c.text(71, 1, "Edit user", kFormColour);
  // The address block below a thin rule.
  c.put(1, 17, box::kTeeRight1, kFormColour);
  c.run(2, 17, 78, box::kH1, kFormColour);
  c.put(80, 17, box::kTeeLeft1, kFormColour);
  c.run(2, 24, 78, ' ', kEditColour);
  c.text(9, 24, "(TAB) Next field", kEditColour);
  c.text(31, 24, "(SHIFT-TAB) Previous field", kEditColour);
  c.text(63, 24, "(ESC) Exit", kEditColour);
  for (const EditorField& f : form_fields()) {
    if (!f.label.empty()) c.text(label_column(f), f.row, f.label, kFormColour);
    c.run(f.column, f.row, input_area_width(f), kFieldFill, kFormColour);
  }
  c.text(editor_field(kPasswordField).column, editor_field(kPasswordField).row, "Not visible",
         kFormColour);
  return c.image();
}

ScreenImage compose_flags_box() {
  Canvas c(51, 2, 26, 18, kFormColour);
  c.frame(kFormColour, "Edit flags", true);
  for (const EditorField& f : flag_rows()) {
    c.text(label_column(f), f.row, f.label, kFormColour);
    c.put(f.column, f.row, kFieldFill, kFormColour);
  }
  return c.image();
}

ScreenImage compose_password_box() {
  Canvas c(11, 3, 33, 5, kEditColour);
  c.frame(kEditColour, "Password", true);
  c.text(kPasswordTextColumn, kPasswordRow, "Enter new password? (y,N)", kEditColour);
  return c.image();
}

ScreenImage compose_save_box() {
  Canvas c(25, 9, 31, 5, kSaveBoxColour);
  c.frame(kSaveBoxColour, {}, true);
  c.text(29, kSaveRow, "Save changes (Y/n) ?", kSaveBoxColour);
  return c.image();
}

}  // namespace FILE_LOCAL
}  // namespace

const ScreenImage& main_form_image() {
  static const ScreenImage image = FILE_LOCAL::compose_main_form();
  return image;
}
const ScreenImage& flags_box_image() {
  static const ScreenImage image = FILE_LOCAL::compose_flags_box();
  return image;
}
const ScreenImage& password_box_image() {
  static const ScreenImage image = FILE_LOCAL::compose_password_box();
  return image;
}
const ScreenImage& save_box_image() {
  static const ScreenImage image = FILE_LOCAL::compose_save_box();
  return image;
}

void draw_image(platform::TextScreen& screen, const ScreenImage& image) {
  draw_crunched(screen, image.bytes, image.column, image.row);
}

}  // namespace tools
