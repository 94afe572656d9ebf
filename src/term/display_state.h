#pragma once

// Screen file displays and the options every line input starts from.
struct DisplayState {
  bool display_running = false;  // a display is in progress; one started now is nested
  bool display_more = false;     // more prompt setting of the latest display
  int depth = 0;                 // displays running, the outer one included

  // Line input options, all on at program start.
  bool edit_first_key_clears = true;  // the first printable key replaces the value
  bool edit_insert_default = true;    // inputs start in insert mode
  bool edit_cursor_at_end = true;     // the cursor starts after the value
};
