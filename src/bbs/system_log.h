#pragma once
// RA's system log: one line per event, in RA's own line form.
#include <string>
#include <string_view>

struct Door;

namespace bbs {

// The log file's name: CONFIG.RA's log file, upper-cased, with the first "*N"
// replaced by this node's number.
std::string log_file_name(Door& door);

// The line as RA writes it (without the line end): "> ", the date as DD-Mmm
// and a blank unless the short form is configured, the time HH:MM:SS, then
// "RA" and the node as two digits, or a single blank in the short form.
std::string log_line_text(Door& door, std::string_view text);

// Appends one line to RA's system log, creating the file when it is missing.
void log_line(Door& door, std::string_view text);

}  // namespace bbs
