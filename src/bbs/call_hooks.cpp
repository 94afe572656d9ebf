#include "bbs/call_hooks.h"

#include "bbs/call_watch.h"
#include "bbs/hot_key_state.h"
#include "bbs/language.h"
#include "bbs/language_state.h"
#include "bbs/node_messages.h"
#include "bbs/program_run.h"
#include "bbs/status_line.h"
#include "bbs/text_code_data.h"
#include "door.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

// A whole saved screen brings its status page back; a record without one
// (0) had the status line hidden.
void restore_status_page(Door& door, int page) {
  if (page == 0)
    show_status_page(door, kHiddenPage);
  else
    redraw_status_page(door, page);
}

std::string language_text_dir(Door& door) { return door.lang->record.text_path(); }

bool hot_key_bound(Door& door, uint8_t code) {
  const auto& table = door.hot->hot_key_table;
  return door.hot->hot_keys_enabled && code < table.size() && table[code] != nullptr;
}

// No hot key runs inside another.
void run_hot_key(Door& door, uint8_t code) {
  door.hot->hot_keys_enabled = false;
  door.hot->hot_key_table[code](door);
  door.hot->hot_keys_enabled = true;
}

}  // namespace FILE_LOCAL
}  // namespace

void install_call_hooks(Door& door) {
  CallHooks& h = door.hooks;
  h.watch_step = call_watch_step_at;
  h.inactivity_check = inactivity_check;
  h.next_due_ms = next_due_ms;
  h.hot_key_bound = FILE_LOCAL::hot_key_bound;
  h.run_hot_key = FILE_LOCAL::run_hot_key;
  h.redraw_status_page = redraw_status_page;
  h.restore_status_page = FILE_LOCAL::restore_status_page;
  h.prompt_text = prompt_text;
  h.language_text_dir = FILE_LOCAL::language_text_dir;
  h.show_node_messages = show_node_messages;
  h.run_program = run_program;
  h.caller_data = ctrl_f_text;
  h.system_data = ctrl_k_text;
}

}  // namespace bbs
