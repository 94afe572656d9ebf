#pragma once
// EMSI chat: the caller's terminal is asked to open its own chat window; the
// door sends it only the sysop's keys and shows both parties' text in two
// windows on the local screen.
#include <cstdint>

#include "tools/chat.h"

struct Door;

namespace tools {

// The fixed EMSI chat sequences, each followed by a carriage return.
inline constexpr const char* kEmsiOpenChat = "**EMSI_CHTF5D4";
inline constexpr const char* kEmsiCloseChat = "**EMSI_TCH3C60";
inline constexpr const char* kEmsiAck = "**EMSI_ACKA490";
inline constexpr const char* kEmsiNak = "**EMSI_NAKEEC3";
// How long one request waits for its answer, and how often it is sent.
constexpr uint32_t kEmsiReplyTicks = 182;
constexpr int kEmsiAttempts = 3;

// Asks the caller's terminal to open (or close) its chat window; true when it
// acknowledged. Reads the caller's line directly: no keys are read and the
// call watch does not run meanwhile.
bool emsi_chat_handshake(Door& door, bool open);

// ended, switch_mode, or emsi_refused when the terminal did not open its window.
ChatResult emsi_chat(Door& door);

}  // namespace tools
