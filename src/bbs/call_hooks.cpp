#include "bbs/call_hooks.h"

#include "bbs/call_watch.h"
#include "bbs/language.h"
#include "bbs/node_messages.h"
#include "bbs/program_run.h"
#include "bbs/status_line.h"
#include "bbs/text_code_data.h"
#include "door.h"

namespace bbs {
namespace {

// A whole saved screen brings its status page back; a record without one
// (0) had the status line hidden.
void restore_status_page(Door& door, int page) {
  if (page == 0)
    show_status_page(door, kHiddenPage);
  else
    redraw_status_page(door, page);
}

}  // namespace

void install_call_hooks(Door& door) {
  CallHooks& h = door.hooks;
  h.watch_step = call_watch_step;
  h.inactivity_check = inactivity_check;
  h.next_due_ms = next_due_ms;
  h.redraw_status_page = redraw_status_page;
  h.restore_status_page = restore_status_page;
  h.prompt_text = prompt_text;
  h.show_node_messages = show_node_messages;
  h.run_program = run_program;
  h.caller_data = ctrl_f_text;
  h.system_data = ctrl_k_text;
}

}  // namespace bbs
