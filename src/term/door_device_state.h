#pragma once
#include <string>

// Keys with which the caller may cut the current display short.
struct AbortKeys {
  std::string keys;      // none: the display runs to its end
  bool aborted = false;  // one came: the rest of the display is swallowed
};

// The door text device: standard output and input once start-up installs it.
struct DoorDeviceState {
  bool installed = false;
  AbortKeys abort;
};
