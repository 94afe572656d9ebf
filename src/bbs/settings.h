#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

// What DOS decided by its hardware, taken from the environment on Linux.
struct Settings {
  std::map<char, std::string> drives;   // TAVISEL_DRIVES
  std::string home;                     // TAVISEL_HOME, or the executable's directory
  std::string link = "stdio";           // TAVISEL_LINK: stdio, fd:N, tty:PATH
  bool telnet = false;                  // TAVISEL_TELNET
  std::string console;                  // TAVISEL_CONSOLE: tty, a device path, none; empty: default
  bool utf8 = false;                    // TAVISEL_CHARSET=utf-8
  std::string console_socket;           // TAVISEL_CONSOLE_SOCKET: a Unix socket path; empty: none
  // The variables the door reads as on DOS (RA, COMSPEC, VokaChat): the
  // process environment unless a test gives its own.
  std::function<std::optional<std::string>(const char*)> env = platform::environment;
};

// Reads the TAVISEL_* settings through settings.env; returns what was wrong
// with them, for the sysop (the door goes on with the defaults).
std::vector<std::string> load_settings(Settings& settings);
