#pragma once
#include <string>

// The door text device: standard output and input once start-up installs it.
struct DoorDeviceState {
  bool installed = false;
  // Keys with which the caller may cut the current display short; a leading
  // byte 0 marks that an abort has happened and the rest is swallowed.
  std::string abort_keys;
};
