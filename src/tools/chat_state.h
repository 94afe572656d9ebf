#pragma once

// The sysop chat's one run-wide switch: a second Alt-C during a chat is ignored.
struct ChatState {
  bool in_chat = false;
};
