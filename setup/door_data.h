#pragma once
// The door's four data files as records, read from and written to a door
// directory.
#include <array>
#include <string>
#include <vector>

#include "records/animate_record.h"
#include "records/jump_menu_record.h"
#include "records/menu_config_record.h"
#include "records/quiz_record.h"

namespace setup {

inline constexpr const char* kMenuFile = "TAVISEL.DAT";
inline constexpr const char* kAnimationFile = "ANIMATE.DAT";
inline constexpr const char* kJumpMenuFile = "menus.dat";
inline constexpr const char* kQuizFile = "POPQUIZ.DAT";

struct DoorData {
  std::vector<MenuConfigRecord> menus;      // TAVISEL.DAT
  std::vector<AnimationRecord> animations;  // ANIMATE.DAT, in file order
  std::vector<JumpMenuRecord> jump_menus;   // menus.dat
  std::vector<QuizRecord> questions;        // POPQUIZ.DAT
  bool operator==(const DoorData&) const;
};

// What reading one file found.
struct FileReport {
  std::string name;  // the file's name as the door spells it
  std::string path;  // the host file found (names match without regard to case)
  bool present = false;
  bool readable = true;
  std::string why;  // when not readable: the reason ("permission denied")
  size_t records = 0;
  size_t stray_bytes = 0;  // bytes after the last whole record
};

struct LoadedDoor {
  DoorData data;
  FileReport menus, animations, jump_menus, questions;
};

// Reads whatever of the four files the directory holds; a missing file gives
// no records.
LoadedDoor read_door_files(const std::string& dir);

struct WriteReport {
  std::vector<std::string> written;
  std::vector<std::string> notes;  // files left alone, for the sysop
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Writes TAVISEL.DAT always and each other file when it has records, each by
// a write to a new file that then replaces the old one, so that a door running
// meanwhile never reads half a file. A file that would be empty is not written,
// and one that exists from before is left as it was (noted).
WriteReport write_door_files(const DoorData& data, const std::string& dir);

// The reason for a failed file operation in the tool's words ("permission
// denied"): strerror's text, lower-cased at the start.
std::string reason_text(int errnum);
// ": " and that reason, or nothing for 0 (a failure errno does not explain).
std::string reason_suffix(int errnum);

// The host path the door would open for `name` in `dir`: an existing file of
// that name in any case, or the name as spelled.
std::string door_file_path(const std::string& dir, const std::string& name);

}  // namespace setup
