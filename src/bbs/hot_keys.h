#pragma once
// The sysop's hot keys: single keys on the local keyboard that act on the
// call. The key poll calls them through door.hot->hot_key_table.
#include <cstdint>

struct Door;

namespace bbs {

// Puts the handlers below and the user editor (Alt-E) into their slots; Alt-C
// is left to the chat.
void install_door_hot_keys(Door& door);

void hk_quit(Door& door);        // Alt-Q: back to RA
void hk_paging(Door& door);      // Alt-O: paging override
void hk_security(Door& door);    // Alt-S: new security level
void hk_line_noise(Door& door);  // Alt-G: 51 random characters
void hk_hang_up(Door& door);     // Alt-H
void hk_dos_shell(Door& door);   // Alt-J
void hk_lock_out(Door& door);    // Alt-L
void hk_sysop_next(Door& door);  // Alt-N: the sysop wants the line next
void hk_more_time(Door& door);   // Up: one minute more
void hk_less_time(Door& door);   // Down: one minute less, charged at once
// Alt-F1 ... Alt-F10: RA's sysop command n (1-10).
void hk_sysop_command(Door& door, int n);

// One character of line noise: control characters come often, but never one
// that would start a text code, an AVATAR command, flow control, a clear
// screen or a command run.
uint8_t line_noise_char(Door& door);

}  // namespace bbs
