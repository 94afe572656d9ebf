#pragma once
// The lightbar menu: the sysop's screen, the entries on it, a bar the caller
// moves with the cursor keys, and the choice handed to RA.
#include <string>
#include <string_view>

#include "door/menu_model.h"
#include "term/std_output.h"

struct Door;

namespace door {

// The bar's place in the grid and the keys of the pass.
struct MenuLoopState {
  int current_column = 1;
  int current_row = 1;
  uint8_t key_char = 0;
  uint8_t extended_code = 0;
};

// Runs the menu until a choice; never returns.
[[noreturn]] void run_menu_loop(Door& door);

// The label without its pipe colour codes.
std::string strip_pipe_codes(std::string_view text);
void draw_entry(Door& door, const MenuItem& item);
// Writes text, a "|" and two digits setting the foreground for what follows;
// the text goes out through `write`.
using TextWriter = void (*)(Door&, std::string_view);
void write_pipe_coded(Door& door, std::string_view text, TextWriter write = term::std_write);
void draw_bar(Door& door, const MenuItem& item);
void redraw_menu(Door& door, MenuLoopState& state);

// One pass's movement and choice for the key just read; hands off (and so
// does not return) on a choice.
void menu_key(Door& door, MenuLoopState& state);

}  // namespace door
