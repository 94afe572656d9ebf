#include "tools/user_editor.h"

#include <algorithm>
#include <array>
#include <string>

#include "bbs/caller_record_io.h"
#include "bbs/limits.h"
#include "bbs/status_line.h"
#include "door.h"
#include "platform/control_chars.h"
#include "platform/pc_keys.h"
#include "term/door_device.h"
#include "term/keys.h"
#include "term/line_input.h"
#include "term/terminal.h"
#include "term/utils.h"
#include "tools/user_editor_boxes.h"
#include "tools/user_editor_fields.h"
#include "tools/user_editor_screens.h"

namespace tools {
namespace {

using term::kEndDown;
using term::kEndFull;
using term::kEndLeftEdge;
using term::kEndRightEdge;
using term::kEndShiftTab;
using term::kEndUp;

constexpr uint8_t kCtrlEnter = ctl::kLineFeed;
constexpr size_t kCommentShown = 66;

// Keys that end a text, number, flag-set, time or date field: the movement
// codes (typed directly, too), Tab, Ctrl-Enter, Enter and Esc.
term::KeySet field_ending_keys() {
  term::KeySet keys = term::key_range(kEndUp, kEndFull);
  for (uint8_t k : {ctl::kTab, kCtrlEnter, ctl::kEnter, ctl::kEsc}) keys.set(k);
  return keys;
}

// Everything the editor sets aside on opening and puts back on closing, and
// the copy of the caller's data that "N" (or a lost call) brings back.
struct Session {
  explicit Session(Door& d) : door(d) {}
  Door& door;
  int current = kFirstField;
  uint8_t last_key = 0;
  bool in_flags_box = false;
  term::ScreenSave under_flags_box;
  std::string new_password;
  bool decided = false;  // the changes are kept or undone for good

  std::array<uint8_t, CallerRecord::kUserBlockSize> user_block{};
  std::array<uint8_t, CallerRecord::kUserExtensionSize> extension{};
  uint16_t security = 0, time_limit = 0;

  bool sysop_only = false, sysop_busy = false, time_frozen = false;
  bool text_codes = false, control_codes = false, cursor_at_end = false;
  HotKeyHandler up = nullptr, down = nullptr;
  std::string remote_keys;
  bool remote_pair_pending = false;
  term::ScreenSave screen;
};

auto user_block_of(CallerRecord& r) { return r.bytes.begin() + CallerRecord::kUserBlock; }
auto extension_of(CallerRecord& r) { return r.bytes.begin() + CallerRecord::kUserExtension; }

void open_editor(Session& s) {
  Door& door = s.door;
  s.sysop_only = door.link.sysop_only;
  s.sysop_busy = door.call.sysop_busy;
  s.time_frozen = door.call.time_frozen;
  s.text_codes = door.codes.text_codes_enabled;
  s.control_codes = door.codes.control_codes_enabled;
  s.cursor_at_end = door.display.edit_cursor_at_end;
  s.up = door.hot.hot_key_table[pc_key::kUp];
  s.down = door.hot.hot_key_table[pc_key::kDown];
  door.link.sysop_only = true;
  door.call.sysop_busy = true;
  door.call.time_frozen = true;
  // Backticks in the data are shown and typed as they are; RA's control codes
  // in a stored text must not fetch data or run a command either.
  door.codes.text_codes_enabled = false;
  door.codes.control_codes_enabled = false;
  door.display.edit_cursor_at_end = false;
  door.hot.hot_key_table[pc_key::kUp] = nullptr;
  door.hot.hot_key_table[pc_key::kDown] = nullptr;
  // Keys the caller typed before stay theirs, read after the editor.
  s.remote_keys = std::move(door.keys.remote_keys);
  door.keys.remote_keys.clear();
  s.remote_pair_pending = door.keys.remote_pair_pending;
  door.keys.remote_pair_pending = false;

  std::copy_n(user_block_of(door.record), s.user_block.size(), s.user_block.begin());
  std::copy_n(extension_of(door.record), s.extension.size(), s.extension.begin());
  s.security = door.record.security();
  s.time_limit = door.record.time_limit();

  s.screen = term::save_screen(door, 1, 1, 80, 25);
  bbs::show_status_page(door, bbs::kHiddenPage);
}

void undo_changes(Session& s) {
  CallerRecord& r = s.door.record;
  std::copy(s.user_block.begin(), s.user_block.end(), user_block_of(r));
  std::copy(s.extension.begin(), s.extension.end(), extension_of(r));
  r.set_time_limit(s.time_limit);
}

bool changes_exist(Session& s) {
  CallerRecord& r = s.door.record;
  return r.time_limit() != s.time_limit ||
         !std::equal(s.user_block.begin(), s.user_block.end(), user_block_of(r)) ||
         !std::equal(s.extension.begin(), s.extension.end(), extension_of(r));
}

void give_back_busy_and_keys(Session& s) {
  Door& door = s.door;
  door.call.sysop_busy = s.sysop_busy;
  door.hot.hot_key_table[pc_key::kUp] = s.up;
  door.hot.hot_key_table[pc_key::kDown] = s.down;
}

void give_back_the_rest(Session& s) {
  Door& door = s.door;
  door.link.sysop_only = s.sysop_only;
  door.codes.text_codes_enabled = s.text_codes;
  door.codes.control_codes_enabled = s.control_codes;
  door.call.time_frozen = s.time_frozen;
  door.display.edit_cursor_at_end = s.cursor_at_end;
  // Keys the caller typed before the editor come first.
  door.keys.remote_keys = std::move(s.remote_keys) + door.keys.remote_keys;
  door.keys.remote_pair_pending = s.remote_pair_pending;
}

// ---- Drawing values ----

// The value cut to its input area, so that a long one never runs over the form.
void show_value(Door& door, const EditorField& f, uint8_t colour, bool padded) {
  std::string v = shown_value(door.record, f);
  const bool part = f.kind == FieldKind::time_part || f.kind == FieldKind::date_part;
  // A time or date is shown whole from its first part's place.
  const EditorField& whole = part ? editor_field(f.number - (f.size - 1)) : f;
  const uint8_t area = input_area_width(whole);
  const uint8_t column = whole.column;
  if (area > 0 && v.size() > area) v.resize(area);
  if (padded && v.size() < area) v.append(area - v.size(), static_cast<char>(kFieldFill));
  put_text(door, column, f.row, v, colour);
}

void draw_form(Door& door) {
  draw_image(door.screen, main_form_image());
  for (const EditorField& f : form_fields()) {
    if (f.kind == FieldKind::box) continue;
    if ((f.kind == FieldKind::time_part || f.kind == FieldKind::date_part) && f.size != 1) continue;
    show_value(door, f, kFormColour, false);
  }
}

// ---- Field kinds ----

void edit_colours(Door& door) {
  term::set_foreground(door, kEditColour & 0x0F);
  term::set_background(door, kEditColour >> 4);
}

// The line input at a field's place in the edit colours.
uint8_t edit_at(Door& door, uint8_t column, uint8_t row, std::string& text, uint8_t width,
                const term::KeySet& allowed) {
  term::goto_xy(door, column, row);
  edit_colours(door);
  const uint8_t end = term::edit_line(door, text, width, allowed, field_ending_keys(), kFieldFill);
  term::set_foreground(door, kFormColour & 0x0F);
  term::set_background(door, kFormColour >> 4);
  return end;
}

// Waits at a field for a key that moves or acts; Space and Y/N only where
// asked for (Y and N come back upper-cased).
uint8_t key_wait(Door& door, uint8_t column, uint8_t row, bool space, bool yes_no) {
  term::goto_xy(door, column, row);
  for (;;) {
    uint8_t k = term::read_key(door);
    if (k == 0) {
      switch (term::read_key(door)) {
        case pc_key::kUp:
          return kEndUp;
        case pc_key::kDown:
          return kEndDown;
        case pc_key::kShiftTab:
          return kEndShiftTab;
        default:
          continue;
      }
    }
    switch (k) {
      case kEndUp:
      case kEndDown:
      case kEndShiftTab:
      case ctl::kTab:
      case kCtrlEnter:
      case ctl::kEnter:
      case ctl::kEsc:
        return k;
      case ' ':
        if (space) return k;
        continue;
      default:
        k = term::upcase_char(k);
        if (yes_no && (k == 'Y' || k == 'N')) return k;
    }
  }
}

uint8_t edit_text(Door& door, const EditorField& f) {
  std::string v = text_value(door.record, f);
  if (f.number == kCommentField && v.size() > kCommentShown) {
    v.resize(kCommentShown);
    set_text_value(door.record, f, v);
  }
  const uint8_t end = edit_at(door, f.column, f.row, v, f.width, term::key_range(32, 255));
  set_text_value(door.record, f, v);
  show_value(door, f, kFormColour, true);
  return end;
}

// A number the sysop leaves as shown keeps its stored value, even one too
// wide for the field or outside the range; what is typed must lie in range.
uint8_t edit_number(Door& door, const EditorField& f) {
  const std::string shown = std::to_string(number_value(door.record, f)).substr(0, f.width);
  std::string t = shown;
  uint8_t end = 0;
  for (;;) {
    end = edit_at(door, f.column, f.row, t, f.width, term::key_range('0', '9'));
    if (t == shown) break;
    const int64_t v = term::text_to_int(t);
    if (v >= f.min && v <= f.max) {
      set_number_value(door.record, f, v);
      break;
    }
    if (end == ctl::kEsc) break;
  }
  show_value(door, f, kFormColour, true);
  return end;
}

// Two digits of a time or date string; a part the sysop leaves as it was
// stays as stored, even when the string is too short to hold it.
uint8_t edit_part(Door& door, const EditorField& f) {
  show_value(door, f, kFormColour, true);
  std::string whole = text_value(door.record, f);
  const size_t at = 3u * (f.size - 1u);
  const std::string shown = at < whole.size() ? whole.substr(at, 2) : std::string();
  std::string t = shown;
  const uint8_t end = edit_at(door, f.column, f.row, t, 2, term::key_range('0', '9'));
  if (t != shown) {
    const int32_t v = std::clamp(term::text_to_int(t), 0, 99);
    const std::string digits = (v < 10 ? "0" : "") + std::to_string(v);
    const std::string_view blank = f.kind == FieldKind::time_part ? "00:00" : "00-00-00";
    if (whole.size() < at + 2) whole += blank.substr(whole.size(), at + 2 - whole.size());
    whole.replace(at, 2, digits);
    set_text_value(door.record, f, whole);
  }
  show_value(door, f, kFormColour, true);
  return end;
}

uint8_t edit_flag_set(Door& door, const EditorField& f) {
  std::string t = bbs::flags_text(door.record.bytes[f.offset]);
  const uint8_t end = edit_at(door, f.column, f.row, t, 8, term::key_set("-Xx"));
  t.append(8 - std::min<size_t>(t.size(), 8), '-');
  door.record.bytes[f.offset] = flag_byte(t);
  put_text(door, f.column, f.row, t, kFormColour);
  return end;
}

uint8_t edit_cycle(Door& door, const EditorField& f) {
  for (;;) {
    show_value(door, f, kEditColour, true);
    const uint8_t k = key_wait(door, f.column, f.row, true, false);
    if (k != ' ') {
      show_value(door, f, kFormColour, true);
      return k;
    }
    uint8_t& v = door.record.bytes[f.offset];
    v = f.number == kSexField ? next_sex(v) : next_date_format(v);
  }
}

uint8_t edit_toggle(Door& door, const EditorField& f) {
  show_value(door, f, kEditColour, false);
  const uint8_t k = key_wait(door, f.column, f.row, false, true);
  if (k == 'Y' || k == 'N') set_toggle_value(door.record, f, k == 'Y');
  show_value(door, f, kFormColour, false);
  return k;
}

uint8_t edit_password(Session& s, const EditorField& f) {
  show_value(s.door, f, kEditColour, false);
  uint8_t k = key_wait(s.door, f.column, f.row, false, false);
  show_value(s.door, f, kFormColour, false);
  if (k == ctl::kEnter) run_password_box(s.door, s.new_password);
  return k;
}

// ---- The field loop ----

bool moves_on(uint8_t why) {
  switch (why) {
    case kEndDown:
    case kEndRightEdge:
    case kEndFull:
    case ctl::kTab:
    case ctl::kEnter:
    case 'Y':
    case 'N':
      return true;
    default:
      return false;
  }
}

bool moves_back(uint8_t why) { return why == kEndUp || why == kEndShiftTab || why == kEndLeftEdge; }

int next_field(int n) {
  if (n == kLastField) return kFirstField;
  if (n == kLastFlagRow) return kFirstFlagRow;
  return n + 1;
}

int previous_field(int n) {
  if (n == kFirstField) return kLastField;
  if (n == kFirstFlagRow) return kLastFlagRow;
  return n - 1;
}

uint8_t edit_field(Session& s, const EditorField& f) {
  Door& door = s.door;
  switch (f.kind) {
    case FieldKind::text:
      return edit_text(door, f);
    case FieldKind::number:
      return edit_number(door, f);
    case FieldKind::time_part:
    case FieldKind::date_part:
      return edit_part(door, f);
    case FieldKind::flag_set:
      return edit_flag_set(door, f);
    case FieldKind::cycle:
      return edit_cycle(door, f);
    case FieldKind::toggle:
      return edit_toggle(door, f);
    case FieldKind::password:
      return edit_password(s, f);
    case FieldKind::box:
      return key_wait(door, f.column, f.row, false, false);
  }
  return 0;
}

void field_loop(Session& s) {
  for (;;) {
    const EditorField& f = editor_field(s.current);
    const uint8_t why = edit_field(s, f);
    s.last_key = why;
    if (f.kind == FieldKind::box && why == ctl::kEnter) {
      s.under_flags_box = open_flags_box(s.door);
      s.in_flags_box = true;
      s.current = kFirstFlagRow;
    } else if (why == ctl::kEsc) {
      if (!s.in_flags_box) return;
      term::restore_screen(s.door, s.under_flags_box);
      s.in_flags_box = false;
      s.current = kUploadsField;
    } else if (moves_on(why)) {
      s.current = next_field(s.current);
    } else if (moves_back(why)) {
      s.current = previous_field(s.current);
    }
  }
}

void close_editor(Session& s) {
  Door& door = s.door;
  const bool changed = changes_exist(s);
  term::restore_screen(door, s.screen);
  give_back_busy_and_keys(s);
  if (changed && !keep_changes(door)) undo_changes(s);
  s.decided = true;
  if (door.record.security() != s.security) bbs::apply_security_level(door, door.record.security());
  bbs::set_terminal_modes(door);
  give_back_the_rest(s);
  // The page was drawn again with the screen, before the answer: after "N" it
  // would show what was undone.
  if (const int page = door.record.status_line(); page >= 1 && page <= 9)
    bbs::redraw_status_page(door, page);
}

}  // namespace

void install_user_editor_hot_key(Door& door) { door.hot.hot_key_table[pc_key::kAltE] = edit_user; }

void edit_user(Door& door) {
  if (door.call.sysop_busy) return;
  Session s(door);
  open_editor(s);
  try {
    draw_form(door);
    field_loop(s);
    close_editor(s);
  } catch (...) {
    // The call ended while the sysop was editing: RA gets the record as it
    // was, never a half-edited one.
    if (!s.decided) {
      undo_changes(s);
      term::restore_screen(door, s.screen);
    }
    give_back_busy_and_keys(s);
    give_back_the_rest(s);
    throw;
  }
}

}  // namespace tools
