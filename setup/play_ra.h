#pragma once
// play as RA between the door's runs: one call's loop of running the door and
// carrying out what it left, and the demo tree's files RA keeps.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/caller_record.h"

namespace setup {

struct DemoLayout;

// How play talks to whoever sits at the caller's end between the door's runs.
struct Talk {
  std::function<void(const std::string&)> say;       // a line of plain words
  std::function<void(std::string_view cp437)> show;  // a text file as RA shows it
  std::function<bool(const std::string&)> go_on;     // a question: go on, or leave
  std::function<bool()> caller_there = [] { return true; };
  std::function<void(const std::string&)> log = [](const std::string&) {};
  // Before RA's words after a run: the caller's screen still shows the door's.
  std::function<void()> clear = [] {};
  // The door chose the caller's character set: RA's words follow it.
  std::function<void(bool utf8)> charset_chosen = [](bool) {};
};

// The host path of a DOS path of the tree, or empty when the drive is unknown.
std::string host_path(const DemoLayout& layout, const std::string& dos_path);

// The caller record at the start of the file; nullopt and a message when it
// cannot be read.
std::optional<CallerRecord> read_caller(const std::string& path, std::string& error);
// Writes the record over the file's first 2363 bytes, keeping any after them.
bool write_caller(const std::string& path, const CallerRecord& r, std::string& error);
// Puts one record of USERON.BBS in place, leaving the others as they are.
void write_useron_line(const DemoLayout& layout, int line, const std::string& record);
// The host path of the temporary menu the door of the node leaves.
std::string hand_off_path(const DemoLayout& layout, int node);

// RA's side of one call: run the door, carry out what it left, again and
// again until the caller leaves. link_fd is the caller's line for the door
// (-1: this terminal). An exit code of tavisel-setup.
int call_loop(const DemoLayout& layout, int node, const std::string& program,
              std::vector<std::string> env, int link_fd, Talk& talk);

}  // namespace setup
