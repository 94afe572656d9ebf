#pragma once
// Everything in a door's data files that would make the door misbehave, each
// with the file, the record and the entry it concerns.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door_data.h"

namespace setup {

struct Finding {
  std::string file;   // "TAVISEL.DAT"
  std::string where;  // "menu MAIN (record 2), entry 3 (key F)"; empty for the whole file
  std::string message;
  size_t record = 0;   // the record concerned, from 1; 0 for the whole file
  bool fatal = false;  // compile writes nothing with it
  int entry = 0;       // the menu entry concerned, from 1; 0 for none
  std::string text() const;
};

// Which of the optional files exist; the door behaves differently without them.
struct FilesPresent {
  bool animations = false;
  bool jump_menus = false;
  bool questions = false;
};
// The files compile writes: each one that has records.
FilesPresent files_written_for(const DoorData& data);

// A damaged or foreign file can have a problem in every record: past this
// many findings of one file the rest are only counted.
constexpr size_t kFindingsListedPerFile = 100;

struct Findings {
  std::vector<Finding> listed;
  std::map<std::string, size_t> unlisted;  // per file: findings past the limit
  std::map<std::string, size_t> listed_per_file;
  size_t limit = kFindingsListedPerFile;
  void add(Finding finding);
  size_t total() const;
};

// The checks that need nothing but the records.
std::vector<Finding> check_records(const DoorData& data, const FilesPresent& present);
void check_records(const DoorData& data, const FilesPresent& present, Findings& out);

struct CheckOptions {
  std::string door_dir;                // the door's home
  std::optional<std::string> ra_dir;   // RA's system directory, holding CONFIG.RA
  std::map<char, std::string> drives;  // DOS drive letters of RA's paths
};

struct CheckReport {
  std::vector<Finding> findings;
  std::map<std::string, size_t> unlisted;  // per file: findings past kFindingsListedPerFile
  std::vector<std::string> notes;          // what could not be checked, and hints
  size_t not_checked = 0;                  // of the notes, the checks that could not be made
};

// The record checks, and those that look at files: the data files themselves,
// the screen and animation files in the door's search, and, with RA's
// directory, RA's menu files.
CheckReport check_door(const LoadedDoor& door, const CheckOptions& options);

// Texts shared by the checks.
std::string menu_where(const MenuConfigRecord& menu, size_t index);
std::string key_text(char key);

}  // namespace setup
