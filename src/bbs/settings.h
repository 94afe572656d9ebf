#pragma once
// What DOS decided by its hardware, taken from the environment on Linux.
//
// Every TAVISEL_* variable is read once, at start-up, into a typed field of
// Settings; nothing else in the door looks at them. A variable that is unset
// or empty keeps the field's default. A value that does not parse is never
// guessed at: load_settings names the variable and says what it expects, and
// main ends the door with exit code 2 before any of RA's files is touched.
//
// Adding a setting is three small steps:
//   1. a field in Settings below, with its default and the variable's name
//      in the comment;
//   2. one row in kSettingRules (settings.cpp): the name and a reader that
//      turns the value into the field, or returns what is wrong with it
//      (read_switch and read_number cover the common shapes);
//   3. a line in main.cpp's help text, the README's settings table and
//      man/tavisel.1 (the documentation test fails until all three name it).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

// TAVISEL_LINK: where the caller's line is.
struct LinkSetting {
  enum class Kind { stdio, socket, tty };
  Kind kind = Kind::stdio;
  int fd = -1;         // socket: the inherited descriptor
  std::string device;  // tty: the device; empty: COM port n of DORINFO1.DEF as /dev/ttyS<n-1>
};

// TAVISEL_CONSOLE: the sysop's screen and keyboard.
struct ConsoleSetting {
  enum class Kind { automatic, tty, device, none };
  Kind kind = Kind::automatic;  // the controlling terminal when it is not the caller's line
  std::string device;           // device: the terminal's path
};

// TAVISEL_SPEAKER: where the tones of the animations' music go.
struct SpeakerSetting {
  enum class Kind { silent, pcspkr, device };
  Kind kind = Kind::silent;
  std::string device;  // device: an input event device's path
};

// TAVISEL_CHARSET: what the caller's terminal expects. automatic: with
// telnet framing, chosen by the terminal type the caller's client names;
// without it, code page 437.
enum class Charset { cp437, utf8, automatic };

struct Settings {
  std::map<char, std::string> drives;  // TAVISEL_DRIVES
  std::string home;                    // TAVISEL_HOME, or the executable's directory
  bool home_is_executables = false;    // TAVISEL_HOME was not set
  LinkSetting link;                    // TAVISEL_LINK
  bool telnet = false;                 // TAVISEL_TELNET
  ConsoleSetting console;              // TAVISEL_CONSOLE
  Charset charset = Charset::cp437;    // TAVISEL_CHARSET
  std::optional<uint8_t> node;         // TAVISEL_NODE: the node as the BBS knows it, 1-255
  std::string console_socket;          // TAVISEL_CONSOLE_SOCKET: a Unix socket path; empty: none
                                       // (%N in it stands for the node number)
  SpeakerSetting speaker;              // TAVISEL_SPEAKER
  // The variables the door reads as on DOS (RA, COMSPEC, VokaChat), at the
  // moment it needs them: the process environment unless a test gives its own.
  std::function<std::optional<std::string>(const char*)> env = platform::environment;
};

// Reads every TAVISEL_* setting through settings.env into its field. Returns
// one message per malformed setting, each starting with the variable's name;
// empty when all are good.
std::vector<std::string> load_settings(Settings& settings);

// The node's own path from a path in which %N stands for the node number.
std::string path_for_node(std::string_view pattern, int node);

namespace settings_detail {

// Readers shared by the rules: a value into a field, or what is wrong with
// it (empty when the value is good).
std::string read_switch(const std::string& value, bool& out);                   // 0 or 1
std::string read_number(const std::string& value, int min, int max, int& out);  // decimal, min-max

}  // namespace settings_detail
