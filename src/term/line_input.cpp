#include "term/line_input.h"

#include <algorithm>

#include "door.h"
#include "platform/control_chars.h"
#include "platform/pc_keys.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"

namespace term {
namespace {
namespace FILE_LOCAL {

using ctl::kBackspace, ctl::kBacktick, ctl::kCtrlV, ctl::kCtrlY;
using pc_key::kCtrlLeft, pc_key::kCtrlRight, pc_key::kDown, pc_key::kEnd, pc_key::kHome,
    pc_key::kLeft, pc_key::kRight, pc_key::kShiftTab, pc_key::kUp;

// A control byte of a stored value as its glyph on the local screen; the
// caller's terminal would act on it, so it gets a question mark instead.
void show_control_glyph(Door& door, uint8_t byte) {
  remote_send(door, '?');
  platform::TextScreen& s = door.screen;
  door.term.wrap_in_doubt = s.cursor_column() == s.window_right();
  s.put_glyph(byte);
}

// The field being edited: its value, where it starts on the screen and where
// the cursor stands in it.
struct Field {
  Door& door;
  std::string& text;
  uint8_t max_length;
  uint8_t fill;
  int column, row;  // the field's first cell
  bool codes_on;
  uint8_t mask;
  size_t position = 0;  // characters before the cursor
  bool insert = true;

  // Shows part of the value as it stands: a backtick in it must not start a
  // text code, and a control byte in a stored value (ESC, Ctrl-L, an AVATAR
  // or RA code) is shown as its glyph and never acts.
  void show(std::string_view part) {
    if (mask) {
      std_write(door, std::string(part.size(), static_cast<char>(mask)));
      return;
    }
    std::string out;
    for (char c : part) {
      if (static_cast<uint8_t>(c) < 32) {
        std_write(door, out);
        out.clear();
        show_control_glyph(door, static_cast<uint8_t>(c));
        continue;
      }
      out.push_back(c);
      if (codes_on && c == static_cast<char>(kBacktick)) out.push_back(c);
    }
    std_write(door, out);
  }

  void cursor_to(size_t p) {
    position = p;
    const int to = std::min(column + static_cast<int>(p), platform::TextScreen::kColumns);
    goto_xy(door, static_cast<uint8_t>(to), static_cast<uint8_t>(row));
  }

  // The value from the cursor on, one fill where the removed character was,
  // and the cursor back in place.
  void redraw_from_cursor() {
    show(std::string_view(text).substr(position));
    std_write(door, std::string(1, static_cast<char>(fill)));
    cursor_to(position);
  }

  // Empties the field from its end back to the start.
  void clear() {
    cursor_to(text.size());
    std::string erase;
    for (size_t i = 0; i < text.size(); ++i) {
      erase += '\b';
      erase += static_cast<char>(fill);
      erase += '\b';
    }
    std_write(door, erase);
    text.clear();
    position = 0;
  }

  // Moves to the start of the word before the cursor, or of the value.
  void word_left() {
    if (position == 0) return;
    size_t p = position - 1;
    while (p > 0 && text[p] == ' ') --p;
    while (p > 0 && text[p - 1] != ' ') --p;
    cursor_to(p);
  }

  // Moves to the start of the next word, or to the end of the value.
  void word_right() {
    if (position >= text.size()) return;
    size_t p = position + 1;
    while (p < text.size() && text[p] != ' ') ++p;
    while (p < text.size() && text[p] == ' ') ++p;
    cursor_to(p);
  }

  // An extended key; returns its ending code, 0 when it has none.
  uint8_t extended(uint8_t e) {
    switch (e) {
      case kHome:
        cursor_to(0);
        return 0;
      case kEnd:
        cursor_to(text.size());
        return 0;
      case kLeft:
        if (position == 0) return kEndLeftEdge;
        cursor_to(position - 1);
        return 0;
      case kRight:
        if (position >= text.size()) return kEndRightEdge;
        cursor_to(position + 1);
        return 0;
      case kUp:
        return kEndUp;
      case kDown:
        return kEndDown;
      case kShiftTab:
        return kEndShiftTab;
      case pc_key::kInsert:
        insert = !insert;
        return 0;
      case pc_key::kDelete:
        // At the end of the value there is nothing to take away.
        if (position < text.size()) {
          text.erase(position, 1);
          redraw_from_cursor();
        }
        return 0;
      case kCtrlLeft:
        word_left();
        return 0;
      case kCtrlRight:
        word_right();
        return 0;
      default:
        return 0;
    }
  }

  void backspace() {
    if (position == 0) return;
    text.erase(position - 1, 1);
    --position;
    std_write(door, "\b");
    redraw_from_cursor();
  }

  // Puts a typed character in at the cursor.
  void put(uint8_t k) {
    const char c = static_cast<char>(k);
    if (insert) {
      text.insert(position, 1, c);
      ++position;
      show(std::string_view(text).substr(position - 1));
      cursor_to(position);
    } else {
      if (position == text.size())
        text.push_back(c);
      else
        text[position] = c;
      ++position;
      show(std::string_view(&c, 1));
    }
  }
};

}  // namespace FILE_LOCAL
}  // namespace

KeySet key_set(std::string_view keys) {
  KeySet set;
  for (char c : keys) set.set(static_cast<uint8_t>(c));
  return set;
}

KeySet key_range(uint8_t first, uint8_t last) {
  KeySet set;
  for (int k = first; k <= last; ++k) set.set(static_cast<size_t>(k));
  return set;
}

uint8_t edit_line(Door& door, std::string& text, uint8_t max_length, const KeySet& allowed,
                  const KeySet& ending, uint8_t fill, uint8_t mask) {
  if (text.size() > max_length) text.resize(max_length);
  FILE_LOCAL::Field f{door,
                      text,
                      max_length,
                      fill,
                      door.screen.where_x(),
                      door.screen.where_y(),
                      door.codes.text_codes_enabled,
                      mask};
  KeySet typeable = allowed;
  if (f.codes_on) typeable.reset(FILE_LOCAL::kBacktick);

  f.show(text);
  repeat_char(door, fill, static_cast<uint8_t>(max_length - text.size()));
  bool first_key = door.display.edit_first_key_clears;
  f.insert = door.display.edit_insert_default;
  f.cursor_to(door.display.edit_cursor_at_end ? text.size() : 0);

  for (;;) {
    uint8_t code = 0;
    const uint8_t k = read_key(door);
    if (k == 0) {
      code = f.extended(read_key(door));
    } else if (k == FILE_LOCAL::kCtrlY) {
      f.clear();
      code = FILE_LOCAL::kCtrlY;
    } else if (k == FILE_LOCAL::kCtrlV) {
      f.insert = !f.insert;
      code = FILE_LOCAL::kCtrlV;
    } else if (k == FILE_LOCAL::kBackspace) {
      f.backspace();
      code = FILE_LOCAL::kBackspace;
    } else {
      code = k;
      // A field of no width takes nothing, not even as the first key.
      const bool room = (text.size() < max_length || !f.insert) && f.position < max_length;
      if (typeable[k] && max_length > 0 && (room || first_key)) {
        if (first_key) f.clear();
        f.put(k);
        if (f.position == max_length) code = kEndFull;
      } else if (!ending[k]) {
        std_write(door, "\a");
      }
    }
    first_key = false;
    if (ending[code]) return code;
  }
}

}  // namespace term
