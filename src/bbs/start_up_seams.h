#pragma once
// Calls from the start-up and the exit sequence into parts of the door that
// are not wired in yet. Each does nothing for now and reports no success; the
// names are those of the operations they stand for.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace bbs::seam {

// Start-up (door layer init and door start-up)

// Writes this node's activity file with text (cut to 70 characters).
void set_activity_text(Door& door, std::string_view text);

// Exit sequence

// Deletes this node's activity file.
void remove_activity_file(Door& door);

}  // namespace bbs::seam
