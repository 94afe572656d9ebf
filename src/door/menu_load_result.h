#pragma once
// What loading a menu's record came to; apart from the model so that
// tavisel-setup can read it without the menu door's state.
#include <string>

namespace door {

struct MenuLoadResult {
  enum class Status {
    loaded,
    no_file,     // TAVISEL.DAT is not there
    unreadable,  // there, but it could not be opened or read
    no_record,   // no record for the menu
  };
  Status status = Status::no_file;
  int item_count = 0;   // N, the number of items, when loaded
  std::string message;  // for the sysop, when not loaded

  bool loaded() const { return status == Status::loaded; }
  explicit operator bool() const { return loaded(); }
};

}  // namespace door
