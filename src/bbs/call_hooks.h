#pragma once
// The BBS layer's answers to what the remote terminal asks of the call.
struct Door;

namespace bbs {

// Registers the call watch, the status line, the language prompts, node
// messages, program runs and the data codes with the terminal.
void install_call_hooks(Door& door);

}  // namespace bbs
