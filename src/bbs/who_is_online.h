#pragma once
// Who is on the other lines, and a one-line message to one of them.
#include <cstdint>
#include <string>

struct Door;
struct UseronRecord;

namespace bbs {

// 0: list the callers and offer to send a message; 255: only list them;
// 1-254: send a message to that line straight away.
void who_is_online(Door& door, uint8_t n);

// The list's title, underlined and centred, and its column heading (text
// codes, line ends included).
std::string who_list_heading(Door& door);

// The list line for one USERON.BBS entry (text codes, line end included);
// the caller's data in it is literal text.
std::string who_list_line(Door& door, const UseronRecord& entry);

}  // namespace bbs
