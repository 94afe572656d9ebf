#include "tools/user_editor_boxes.h"

#include "bbs/limits.h"
#include "door.h"
#include "platform/control_chars.h"
#include "term/keys.h"
#include "term/line_input.h"
#include "term/terminal.h"
#include "term/utils.h"
#include "tools/user_editor_fields.h"
#include "tools/user_editor_screens.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

constexpr uint8_t kPasswordLength = 14;
constexpr std::string_view kNewPassword = "New password : ", kAgain = "Type it again: ";
// Each typed character shows as this, unlike the field's empty part (the fill).
constexpr uint8_t kPasswordMask = '*';
constexpr std::string_view kDiffer = "The two differ: not changed  ";

term::ScreenSave save_under(Door& door, const ScreenImage& image) {
  return term::save_screen(door, static_cast<uint8_t>(image.column),
                           static_cast<uint8_t>(image.row), static_cast<uint8_t>(image.width),
                           static_cast<uint8_t>(image.height));
}

// Reads keys until one of keys comes (upper-cased).
uint8_t read_answer(Door& door, std::string_view keys) {
  for (;;) {
    const uint8_t k = read_upcased_key(door);
    if (k != 0 && keys.find(static_cast<char>(k)) != std::string_view::npos) return k;
  }
}

// One entry of the password at the box's text place; false when Esc ended it.
bool type_password(Door& door, std::string_view prompt, std::string& typed) {
  put_text(door, kPasswordTextColumn, kPasswordRow, prompt, kEditColour);
  term::goto_xy(door, static_cast<uint8_t>(kPasswordTextColumn + prompt.size()), kPasswordRow);
  term::set_foreground(door, kEditColour & 0x0F);
  term::set_background(door, kEditColour >> 4);
  // The secret is never shown: every character appears as the mask.
  return term::edit_line(door, typed, kPasswordLength, term::key_range(32, 255),
                         term::key_set("\r\x1b"), kFieldFill, kPasswordMask) != ctl::kEsc;
}

}  // namespace FILE_LOCAL
}  // namespace

void put_text(Door& door, int column, int row, std::string_view text, uint8_t colour) {
  const uint8_t saved = door.screen.attribute;
  door.screen.attribute = colour;
  term::write_at(door, column - 1, row - 1, text);
  door.screen.attribute = saved;
}

uint8_t read_upcased_key(Door& door) {
  const uint8_t k = term::read_key(door);
  if (k == 0) {
    term::read_key(door);
    return 0;
  }
  return term::upcase_char(k);
}

term::ScreenSave open_flags_box(Door& door) {
  term::ScreenSave under = FILE_LOCAL::save_under(door, flags_box_image());
  draw_image(door.screen, flags_box_image());
  for (const EditorField& f : flag_rows())
    put_text(door, f.column, f.row, shown_value(door.record, f), kFormColour);
  return under;
}

void run_password_box(Door& door, std::string& new_password) {
  const term::ScreenSave under = FILE_LOCAL::save_under(door, password_box_image());
  draw_image(door.screen, password_box_image());
  term::goto_xy(door, kPasswordAnswerColumn, kPasswordRow);
  const std::string answers{static_cast<char>(ctl::kEnter), static_cast<char>(ctl::kEsc), 'N', 'Y'};
  // Typed twice, since nobody sees it: a typo must not become a password
  // that nobody knows.
  std::string again;
  if (FILE_LOCAL::read_answer(door, answers) == 'Y' &&
      FILE_LOCAL::type_password(door, FILE_LOCAL::kNewPassword, new_password) &&
      FILE_LOCAL::type_password(door, FILE_LOCAL::kAgain, again)) {
    // Compared as stored: the checksum does not see case.
    if (bbs::password_checksum(again) == bbs::password_checksum(new_password)) {
      door.record.set_password_crc(static_cast<int32_t>(bbs::password_checksum(new_password)));
    } else {
      new_password.clear();
      put_text(door, kPasswordTextColumn, kPasswordRow, FILE_LOCAL::kDiffer, kEditColour);
      term::goto_xy(door, static_cast<uint8_t>(kPasswordTextColumn + FILE_LOCAL::kDiffer.size()),
                    kPasswordRow);
      read_upcased_key(door);
    }
  }
  term::restore_screen(door, under);
}

bool keep_changes(Door& door) {
  const term::ScreenSave under = FILE_LOCAL::save_under(door, save_box_image());
  draw_image(door.screen, save_box_image());
  term::goto_xy(door, kSaveAnswerColumn, kSaveRow);
  const uint8_t answer = FILE_LOCAL::read_answer(door, "\rYN");
  term::restore_screen(door, under);
  return answer != 'N';
}

}  // namespace tools
