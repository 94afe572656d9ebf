#pragma once
// Screen files: a menu screen, an information screen or a notice shown to the
// caller and on the local screen, in the variant that suits the caller's
// terminal, with RA's more prompt and keys that cut it short.
#include <cstdint>
#include <string_view>

struct Door;

namespace term {

// Results of show_file besides the byte of a key that ended the display.
constexpr uint8_t kShowDone = 0;      // shown to its end, no key waiting afterwards
constexpr uint8_t kShowNotFound = 1;  // no file found; nothing was written
constexpr uint8_t kShowStopped = 2;   // the caller answered the more prompt with stop

// Language prompt of the more prompt: three answer keys, one hidden byte, then
// the text shown.
constexpr int kMorePrompt = 68;

// Shows the screen file name (a bare name is looked for as .VOK, .RIP, .AVT,
// .ANS and .ASC in the caller's language text directory, home_dir, the current
// directory and RA's text directory). abort_keys may cut the display short;
// more pauses at every screenful. A display started while another runs is
// nested: the outer one does the waiting and clean-up at the end.
uint8_t show_file(Door& door, std::string_view name, std::string_view abort_keys, bool more);

}  // namespace term
