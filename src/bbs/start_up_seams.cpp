#include "bbs/start_up_seams.h"

namespace bbs::seam {

void install_door_hot_keys(Door&) {}
void enable_idle_counting(Door&) {}
void clear_swap_runner(Door&) {}
void install_default_watch_handlers(Door&) {}

}  // namespace bbs::seam
