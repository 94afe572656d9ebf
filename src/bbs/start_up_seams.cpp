#include "bbs/start_up_seams.h"

namespace bbs::seam {

void install_door_hot_keys(Door&) {}
void enable_idle_counting(Door&) {}
void clear_swap_runner(Door&) {}
void load_language(Door&) {}
std::string prompt_text(Door&, int) { return {}; }
void install_default_watch_handlers(Door&) {}
void set_activity_text(Door&, std::string_view) {}

void log_line(Door&, std::string_view) {}
void close_language(Door&) {}
void remove_activity_file(Door&) {}

}  // namespace bbs::seam
