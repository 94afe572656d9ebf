#pragma once
// Calls from the start-up and the exit sequence into parts of the door that
// are not wired in yet. Each does nothing for now and reports no success; the
// names are those of the operations they stand for.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace bbs::seam {

// Start-up (door layer init and door start-up)

// Puts the door layer's own sysop hot keys into door.hot.hot_key_table.
void install_door_hot_keys(Door& door);
// Lets the call watch count idle time.
void enable_idle_counting(Door& door);
// Forgets any replacement routine for running programs with memory swapping.
void clear_swap_runner(Door& door);
// Installs the call watch's default time-warning and inactivity handlers.
void install_default_watch_handlers(Door& door);

}  // namespace bbs::seam
