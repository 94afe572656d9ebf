#pragma once
// What the fuzz targets share: checks that end the run loudly, inputs cut into
// the files of one case, a scratch tree of this process, doors on fake
// devices pointed at it, and the normal ways a door run ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/started_door.h"
#include "support/test_door.h"

namespace fuzz {

// Ends the process with a message when an invariant does not hold: a finding.
void check(bool ok, const char* what);

std::string_view as_text(const uint8_t* data, size_t size);

// Marks the border between the files of one input ("CONFIG.RA|MODEM.RA|...").
inline constexpr std::string_view kPartMark = "\n@@@\n";

// The input cut at kPartMark into exactly n parts; parts that are not there are
// empty, and the last part takes whatever follows.
std::vector<std::string_view> parts(std::string_view input, size_t n);

// A fresh, empty directory of this process for one target's files (the same
// path on every call, emptied each time).
std::filesystem::path scratch(std::string_view target);
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// The tree a file door sees: drive C: is the scratch directory, with START
// (start and home directory), RA (RA's system directory), RA\MENUS and TEXT;
// RA's log is RA\RA.LOG.
struct FileTree {
  std::filesystem::path root;
  std::filesystem::path host(std::string_view relative) const { return root / relative; }
};
FileTree file_tree(std::string_view target);
// Points a door at the tree: drive map, directories, CONFIG.RA paths and log.
void attach(Door& door, const FileTree& tree);

// Lets Ctrl-K "!" show the screen files of drive C: (and nothing else) the way
// the door shows them: nested inside a display that is running.
void show_scratch_files(Door& door);

// A headless door on fake devices, attached to the tree.
std::unique_ptr<support::TestDoor> file_door(const FileTree& tree);
// The same door as start-up leaves it, for the given terminal.
std::unique_ptr<support::TestDoor> started_file_door(const FileTree& tree,
                                                     support::Terminal terminal);

// Runs body. A program end, a run-time error or a door left waiting for a key
// nobody sends (virtual time past the fake waiter's limit) is a normal end of a
// run; it returns false then. A door that waits without time passing is a
// finding.
bool runs_to_end(const std::function<void()>& body);

// Code points of s when it is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF); -1 otherwise.
long utf8_code_points(std::string_view s);

// The local screen's cursor and window lie on the 80x25 screen.
void check_screen(const Door& door);

}  // namespace fuzz
