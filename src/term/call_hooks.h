#pragma once
// What the remote terminal needs of the call, registered by the BBS layer
// when a door is made: the key poll runs the call watch, a clear screen
// shows node messages, a text code runs a program. An empty hook does
// nothing (and a prompt is then empty), so the terminal never reaches up.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct Door;

struct CallHooks {
  // One pass of the call watch (the minute tick, the carrier, the status
  // clock) at the ticks the key poll read; run by every key poll.
  void (*watch_step)(Door&, uint32_t ticks) = nullptr;
  // The inactivity check; run by the key poll after both keyboards.
  void (*inactivity_check)(Door&) = nullptr;
  // Milliseconds until the watch next has something due.
  int (*next_due_ms)(Door&) = nullptr;
  // Whether an extended key of the sysop's is a hot key now (bound, and hot
  // keys not set aside), and running it.
  bool (*hot_key_bound)(Door&, uint8_t code) = nullptr;
  void (*run_hot_key)(Door&, uint8_t code) = nullptr;
  // Draws status page n (1-10) again: the sysop's F-keys.
  void (*redraw_status_page)(Door&, int page) = nullptr;
  // Puts back the status page a saved screen had; 0 hides the status line.
  void (*restore_status_page)(Door&, int page) = nullptr;
  // Language prompt number n, and the language's own directory of text files.
  std::string (*prompt_text)(Door&, int n) = nullptr;
  std::string (*language_text_dir)(Door&) = nullptr;
  // Shows the messages other nodes left; run after every clear screen.
  void (*show_node_messages)(Door&) = nullptr;
  // Runs a command of RA's (a text code's Ctrl-X).
  void (*run_program)(Door&, std::string_view command) = nullptr;
  // What Ctrl-F and a letter fill in of the caller's data.
  std::string (*caller_data)(Door&, uint8_t letter) = nullptr;
  // What Ctrl-K and a letter fill in of the system's data; nullopt when the
  // letter is no data letter.
  std::optional<std::string> (*system_data)(Door&, uint8_t letter) = nullptr;
};
