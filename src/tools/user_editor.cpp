#include "tools/user_editor.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "bbs/caller_record_io.h"
#include "bbs/hot_key_state.h"
#include "bbs/limits.h"
#include "bbs/status_line.h"
#include "bbs/system_log.h"
#include "door.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "platform/pc_keys.h"
#include "term/door_device.h"
#include "term/keys.h"
#include "term/line_input.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"
#include "tools/user_editor_boxes.h"
#include "tools/user_editor_fields.h"
#include "tools/user_editor_screens.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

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

// A time or date while its parts are being edited: each part two digits or
// not given. It is stored once the sysop leaves it, whole or empty; with only
// some parts given it is refused and edited again.
struct PartsDraft {
  int first = 0;  // the field of its first part; 0: no draft
  int count = 0;  // 2 for a time, 3 for a date
  char separator = '-';
  std::array<std::string, 3> parts;
  bool edited = false;
};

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
  PartsDraft draft;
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
  s.up = door.hot->hot_key_table[pc_key::kUp];
  s.down = door.hot->hot_key_table[pc_key::kDown];
  door.link.sysop_only = true;
  door.call.sysop_busy = true;
  door.call.time_frozen = true;
  // Backticks in the data are shown and typed as they are; RA's control codes
  // in a stored text must not fetch data or run a command either.
  door.codes.text_codes_enabled = false;
  door.codes.control_codes_enabled = false;
  door.display.edit_cursor_at_end = false;
  door.hot->hot_key_table[pc_key::kUp] = nullptr;
  door.hot->hot_key_table[pc_key::kDown] = nullptr;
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

// The record as it was on entry.
CallerRecord record_before(Session& s) {
  CallerRecord r = s.door.record;
  std::copy(s.user_block.begin(), s.user_block.end(), user_block_of(r));
  std::copy(s.extension.begin(), s.extension.end(), extension_of(r));
  r.set_time_limit(s.time_limit);
  return r;
}

// A field's label without its colon, after a comma unless it is the first.
void add_name(std::string& names, const EditorField& f) {
  std::string_view label = f.label;
  if (label.ends_with(" :")) label.remove_suffix(2);
  if (!names.empty()) names += ", ";
  names += label;
}

// The labels of the fields whose values differ from those on entry, joined
// by commas; a time or date counts once.
std::string changed_fields(Session& s) {
  const CallerRecord before = record_before(s);
  const CallerRecord& now = s.door.record;
  std::string names;
  auto look = [&](std::span<const EditorField> fields) {
    for (const EditorField& f : fields) {
      if (f.kind == FieldKind::box || f.label.empty()) continue;
      const bool changed = f.kind == FieldKind::password
                               ? before.password_crc() != now.password_crc()
                               : shown_value(before, f) != shown_value(now, f);
      if (changed) add_name(names, f);
    }
  };
  look(form_fields());
  look(flag_rows());
  // A time or date typed but not yet left: the record does not have it yet.
  if (s.draft.first != 0 && s.draft.edited) add_name(names, editor_field(s.draft.first));
  return names;
}

// The call ended with edits the sysop never confirmed: they are undone, and
// the sysop is told which (on the console and in RA's log).
void report_lost_edits(Door& door, const std::string& fields, bool hung_up) {
  const std::string text = std::string("the user editor's changes were not saved: ") +
                           (hung_up ? "the caller hung up" : "the call ended") + " (" + fields +
                           ")";
  term::console_write(door, "tavisel: " + text + "\r\n");
  bbs::log_line(door, text);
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
  door.hot->hot_key_table[pc_key::kUp] = s.up;
  door.hot->hot_key_table[pc_key::kDown] = s.down;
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

int first_part(const EditorField& f) { return f.number - (f.size - 1); }

// The parts of a stored time or date: a piece of one or two digits between
// the separators is a part given (one digit gets its leading 0); anything
// else is not.
PartsDraft parse_parts(const CallerRecord& r, const EditorField& f) {
  PartsDraft d;
  d.first = first_part(f);
  d.count = f.kind == FieldKind::time_part ? 2 : 3;
  d.separator = f.kind == FieldKind::time_part ? ':' : '-';
  const std::string whole = text_value(r, f);
  size_t at = 0;
  for (int k = 0; k < d.count && at <= whole.size(); ++k) {
    size_t end = whole.find(d.separator, at);
    if (end == std::string::npos) end = whole.size();
    const std::string piece = whole.substr(at, end - at);
    const bool digits =
        !piece.empty() && piece.size() <= 2 &&
        std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) d.parts[k] = piece.size() == 1 ? "0" + piece : piece;
    at = end + 1;
  }
  return d;
}

int parts_given(const PartsDraft& d) {
  return static_cast<int>(std::count_if(d.parts.begin(), d.parts.begin() + d.count,
                                        [](const std::string& p) { return !p.empty(); }));
}

// The draft as the form shows it: a part not given as the empty fill.
std::string draft_text(const PartsDraft& d) {
  if (parts_given(d) == 0) return {};
  std::string out;
  for (int k = 0; k < d.count; ++k) {
    if (k > 0) out += d.separator;
    out += d.parts[k].empty() ? std::string(2, static_cast<char>(kFieldFill)) : d.parts[k];
  }
  return out;
}

void show_draft(Door& door, const PartsDraft& d) {
  const EditorField& whole = editor_field(d.first);
  std::string v = draft_text(d);
  v.resize(input_area_width(whole), static_cast<char>(kFieldFill));
  put_text(door, whole.column, whole.row, v, kFormColour);
}

// Two digits of a time or date, into the draft; emptied, the part is not
// given.
uint8_t edit_part(Session& s, const EditorField& f) {
  Door& door = s.door;
  if (s.draft.first != first_part(f)) s.draft = parse_parts(door.record, f);
  PartsDraft& d = s.draft;
  show_draft(door, d);
  std::string& part = d.parts[f.size - 1];
  std::string t = part;
  const uint8_t end = edit_at(door, f.column, f.row, t, 2, term::key_range('0', '9'));
  if (t != part) {
    part = t.size() == 1 ? "0" + t : t;
    d.edited = true;
  }
  show_draft(door, d);
  return end;
}

// Leaving a time or date: stored whole or empty, else refused with the part
// to give next (-1 when it may be left). Esc leaves an incomplete one as
// stored.
int leave_parts(Session& s, bool esc) {
  PartsDraft& d = s.draft;
  const EditorField& f = editor_field(d.first);
  const int given = parts_given(d);
  const bool whole_or_empty = given == 0 || given == d.count;
  if (d.edited && !esc && !whole_or_empty) {
    for (int k = 0; k < d.count; ++k)
      if (d.parts[k].empty()) return d.first + k;
  }
  if (d.edited && whole_or_empty) {
    std::string whole;
    for (int k = 0; given != 0 && k < d.count; ++k) {
      if (k > 0) whole += d.separator;
      whole += d.parts[k];
    }
    set_text_value(s.door.record, f, whole);
  }
  s.draft = {};
  show_value(s.door, f, kFormColour, true);
  return -1;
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
      return edit_part(s, f);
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

// The field the ending reason moves to from n, n itself when it stays.
int moved_to(int n, uint8_t why) {
  if (moves_on(why)) return next_field(n);
  if (moves_back(why)) return previous_field(n);
  return n;
}

void field_loop(Session& s) {
  for (;;) {
    const EditorField& f = editor_field(s.current);
    const uint8_t why = edit_field(s, f);
    s.last_key = why;
    if (s.draft.first != 0) {
      const int to = moved_to(s.current, why);
      const bool leaves =
          why == ctl::kEsc || to < s.draft.first || to >= s.draft.first + s.draft.count;
      if (leaves) {
        if (const int refused = leave_parts(s, why == ctl::kEsc); refused > 0) {
          s.current = refused;
          continue;
        }
      }
    }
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

// The call ended while the sysop was editing: RA gets the record as it was,
// never a half-edited one.
void end_in_mid_edit(Session& s, bool hung_up) {
  Door& door = s.door;
  std::string lost;
  if (!s.decided) {
    lost = changed_fields(s);
    undo_changes(s);
    term::restore_screen(door, s.screen);
  }
  give_back_busy_and_keys(s);
  give_back_the_rest(s);
  if (!lost.empty()) report_lost_edits(door, lost, hung_up);
}

}  // namespace FILE_LOCAL
}  // namespace

void edit_user(Door& door) {
  if (door.call.sysop_busy) return;
  FILE_LOCAL::Session s(door);
  FILE_LOCAL::open_editor(s);
  try {
    FILE_LOCAL::draw_form(door);
    FILE_LOCAL::field_loop(s);
    FILE_LOCAL::close_editor(s);
  } catch (const platform::ProgramEnd&) {
    // Hot keys are off in the editor: only a lost line ends the program here.
    FILE_LOCAL::end_in_mid_edit(s, true);
    throw;
  } catch (...) {
    FILE_LOCAL::end_in_mid_edit(s, false);
    throw;
  }
}

void install_user_editor_hot_key(Door& door) { door.hot->hot_key_table[pc_key::kAltE] = edit_user; }

}  // namespace tools
