#pragma once
// What the RA data codes fill in: Ctrl-F and a letter for the caller, Ctrl-K
// and a letter for the system.
#include <cstdint>
#include <optional>
#include <string>

struct Door;

namespace bbs {

// The caller's data for Ctrl-F and letter; empty for a letter not in the table.
std::string ctrl_f_text(Door& door, uint8_t letter);

// The system's data for Ctrl-K and letter; nullopt when the letter is not a
// data letter (it acts instead, or is unknown).
std::optional<std::string> ctrl_k_text(Door& door, uint8_t letter);

}  // namespace bbs
