#include "tools/user_editor_screens.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/user_editor_fields.h"

namespace {
namespace FILE_LOCAL {

using platform::Cell;
using platform::TextScreen;
using tools::ScreenImage;

constexpr Cell kMark{'.', 0x55};

TextScreen drawn(const ScreenImage& image) {
  TextScreen s;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c) s.put(c, r, kMark);
  tools::draw_image(s, image);
  return s;
}

std::string text_at(const TextScreen& s, int column, int row, size_t n) {
  std::string t;
  for (size_t i = 0; i < n; ++i) t.push_back(static_cast<char>(s.at(column + int(i), row).ch));
  return t;
}

struct Place {
  const char* text;
  int column, row;
  uint8_t colour;
};

// Each image covers exactly its rectangle and shows its texts where they belong.
TEST(UserEditorScreens, ImagesCoverTheirBoxAndHoldTheirTexts) {
  struct Case {
    const char* name;
    const ScreenImage& image;
    int column, row, width, height;
    std::vector<Place> texts;
  };
  const Case cases[] = {
      {"main form",
       tools::main_form_image(),
       1,
       1,
       80,
       25,
       {{"Edit user", 71, 1, 0x07},
        {"(TAB) Next field", 9, 24, 0x1E},
        {"(SHIFT-TAB) Previous field", 31, 24, 0x1E},
        {"(ESC) Exit", 63, 24, 0x1E},
        {"Password : Not visible", 2, 5, 0x07},
        {"Flags", 64, 2, 0x07}}},
      {"flags box", tools::flags_box_image(), 51, 2, 26, 18, {{"Edit flags", 59, 2, 0x07}}},
      {"password box",
       tools::password_box_image(),
       11,
       3,
       33,
       5,
       {{"Password", 23, 3, 0x1E}, {"Enter new password? (y,N)", 13, 5, 0x1E}}},
      {"save box", tools::save_box_image(), 25, 9, 31, 5, {{"Save changes (Y/n) ?", 29, 11, 0x70}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextScreen s = drawn(c.image);
    for (int r = 1; r <= TextScreen::kRows; ++r)
      for (int col = 1; col <= TextScreen::kColumns; ++col) {
        const bool inside =
            col >= c.column && col < c.column + c.width && r >= c.row && r < c.row + c.height;
        ASSERT_EQ(s.at(col, r) == kMark, !inside) << col << "," << r;
      }
    for (const Place& p : c.texts) {
      EXPECT_EQ(text_at(s, p.column, p.row, std::string(p.text).size()), p.text);
      EXPECT_EQ(s.at(p.column, p.row).attr, p.colour) << p.text;
    }
  }
}

// Every label ends one blank before its value; every input area is a run of
// light shade as wide as the field, and nothing else on the form is one.
TEST(UserEditorScreens, FormAndFlagsBoxFollowTheFieldTable) {
  const TextScreen form = drawn(tools::main_form_image());
  int shaded = 0;
  for (const tools::EditorField& f : tools::form_fields()) {
    SCOPED_TRACE(f.number);
    if (!f.label.empty()) {
      EXPECT_EQ(text_at(form, tools::label_column(f), f.row, f.label.size()), f.label);
    }
    const uint8_t w = tools::input_area_width(f);
    EXPECT_EQ(text_at(form, f.column, f.row, w), std::string(w, '\xB0'));
    if (w) {
      EXPECT_NE(form.at(f.column + w, f.row).ch, 0xB0);
    }
    shaded += w;
  }
  int on_screen = 0;
  for (int r = 1; r <= TextScreen::kRows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c) on_screen += form.at(c, r).ch == 0xB0;
  EXPECT_EQ(on_screen, shaded);

  const TextScreen box = drawn(tools::flags_box_image());
  for (const tools::EditorField& f : tools::flag_rows()) {
    SCOPED_TRACE(f.number);
    EXPECT_EQ(text_at(box, tools::label_column(f), f.row, f.label.size() + 2),
              std::string(f.label) + " \xB0");
    EXPECT_EQ(f.column, 74);
  }
}

}  // namespace FILE_LOCAL
}  // namespace
