#pragma once
// Line chat: one shared stream of text for any caller, like a typewriter,
// with the sysop's capture log of the conversation.
#include <string>

#include "tools/chat.h"

struct Door;

namespace tools {

// Runs until the sysop ends the chat (Esc) or switches to a full-screen chat
// (Ctrl-S, unless kind says the caller can take none: a refused EMSI request
// has lowered it to line).
ChatResult line_chat(Door& door, ChatKind kind);

// A line typed at the sysop's keyboard alone, shown on the local screen only;
// the caller's input waits meanwhile. At most max_length characters.
std::string read_console_line(Door& door, size_t max_length);

}  // namespace tools
