#pragma once
// The door as play's child process: started in a node's directory with the
// caller's line as its descriptor 3, waited for until it ends.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace setup {

struct DoorChild {
  pid_t pid = -1;  // -1: it could not be started
};

// Runs the door in the node's directory; link_fd (when 0 or more) becomes its
// descriptor 3, and its standard input and output /dev/null.
DoorChild start_door(const std::string& program, const std::vector<std::string>& env,
                     const std::string& cwd, int link_fd);

// The door's exit code (128 + the signal that ended it, -1 when unknown); a
// stop request is passed on to it as a hang-up. While it runs, meanwhile is
// called every few tenths of a second.
int wait_door(DoorChild child, const std::function<void()>& meanwhile = {});

}  // namespace setup
