#pragma once
// The sysop chat: Alt-C at the local keyboard, the choice between line chat
// and a full-screen chat, and the repaint that gives the caller the screen
// back afterwards.
#include <cstdint>
#include <string_view>

struct Door;

namespace tools {

// How the chat can be held with this caller; decided when it starts.
enum class ChatKind : uint8_t { line = 0, split = 1, emsi = 2 };

// What a chat mode hands back to the mode loop.
enum class ChatResult : uint8_t {
  ended = 0,         // the sysop pressed Esc
  switch_mode = 1,   // the sysop pressed Ctrl-S: line chat <-> full-screen chat
  emsi_refused = 2,  // the caller's terminal did not open its chat window
};

// Puts sysop_chat on Alt-C.
void install_chat_hot_key(Door& door);

// The Alt-C handler: the whole chat, with the screens, the caller's time and
// the hot keys as they were afterwards. Ignored while a chat runs.
void sysop_chat(Door& door);

// The caller's terminal announced EMSI chat at log-on.
bool emsi_chat_capable(const Door& door);
ChatKind chat_kind(const Door& door);
// Whether the chat starts full-screen: voka_chat is the VokaChat setting,
// naming the graphics kinds ("ANS", "AVT", "EMSI") that do.
bool full_screen_wanted(const Door& door, ChatKind kind, std::string_view voka_chat,
                        bool shift_held);

// Rebuilds the caller's screen (rows 1-23) from the local one through the
// text codes, with the local cursor and colour last.
void repaint_screen(Door& door);

}  // namespace tools
