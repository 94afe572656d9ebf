#pragma once
// Running another program in the middle of a call: RA's "*" codes, the caller
// record handed over through EXITINFO.BBS, the caller's line and the sysop's
// console handed to the child and taken back.
#include <string>
#include <string_view>
#include <vector>

struct Door;

namespace bbs {

// Every replacement but the command processor is cut to this length.
constexpr size_t kStarCodeLimit = 40;

// A command with its star codes carried out.
struct ProgramCommand {
  // The words of the command, codes replaced inside each word; words left
  // empty are dropped. argv[0] is the program.
  std::vector<std::string> argv;
  bool keep_port = false;   // "*H": the child talks to the caller over the line
  bool swap = false;        // "*M": asked for, but every run is a plain one
  bool clear_chat = false;  // "*#": wants_chat is cleared after the run
};

// Splits the command into words at blanks first, then replaces the star codes
// inside each word, so that no text a code puts in (a caller's name) can add
// words or change which program runs.
ProgramCommand expand_star_codes(Door& door, std::string_view command);

// The command processor: COMSPEC, else SHELL, else /bin/sh.
std::string command_processor(Door& door);

// Runs the command and returns when it has finished, with the door's state
// taken back. The caller's time stands still meanwhile. A program that cannot
// be started is not reported.
void run_program(Door& door, std::string_view command);

}  // namespace bbs
