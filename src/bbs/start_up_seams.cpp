#include "bbs/start_up_seams.h"

namespace bbs::seam {

void install_door_hot_keys(Door&) {}
void enable_idle_counting(Door&) {}
void clear_swap_runner(Door&) {}
void load_language(Door&) {}
std::string prompt_text(Door&, int) { return {}; }
void fossil_set_port(Door&, uint16_t) {}
void fossil_open(Door&) {}
void install_door_device(Door&) {}
void call_watch_step(Door&) {}
void show_status_page(Door&, int) {}
void install_default_watch_handlers(Door&) {}
void set_activity_text(Door&, std::string_view) {}
void clear_screen(Door&) {}

void log_line(Door&, std::string_view) {}
bool carrier_detected(Door&) { return false; }
void flush_door_output(Door&) {}
void wait_output_drained(Door&) {}
void fossil_close(Door&) {}
void close_language(Door&) {}
void remove_door_device(Door&) {}
void remove_activity_file(Door&) {}

}  // namespace bbs::seam
