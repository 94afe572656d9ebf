#pragma once
// Fixture files for tavisel-setup: the door's ANIMATE.DAT, menus.dat and
// POPQUIZ.DAT records and RA's menu, EXITINFO.BBS, USERON.BBS and CONFIG.RA,
// built byte by byte from field values at the formats' offsets
// (independently of the record classes).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace support::setup_fixtures {

// Bytes written over a record after its fields: (offset, bytes).
using Pokes = std::vector<std::pair<size_t, std::string>>;
void poke(std::string& record, const Pokes& pokes);

// One ANIMATE.DAT record (763 bytes).
struct AnimationFields {
  std::string menu_name;
  uint8_t bar_style = 0;
  uint16_t background = 0, foreground = 0;
  int16_t start_column = 0, end_column = 0, row = 0;
  std::vector<std::string> text_lines;  // at most 6
  std::string animation_file;
  Pokes pokes;
};
std::string animation_record_bytes(const AnimationFields& a);

// One menus.dat record (82 bytes).
struct JumpMenuFields {
  std::string menu_name, description, security;
  std::string flags[4];
  Pokes pokes;
};
std::string jump_menu_record_bytes(const JumpMenuFields& j);

// One POPQUIZ.DAT record (1283 bytes).
struct QuizFields {
  std::string question;
  std::string answers[4];
  int8_t right_answer = 1;
  Pokes pokes;
};
std::string quiz_record_bytes(const QuizFields& q);

// One 464-byte RA menu record.
struct RaMenuFields {
  uint8_t type = 0;
  std::string display, hot_key, data;
  bool open_to_all = false;  // masks all 255, stop times 23:59
};
std::string ra_menu_record_bytes(const RaMenuFields& m);

// One 214-byte USERON.BBS record.
struct UseronFields {
  std::string name, handle, city, status_text;
  uint8_t line = 0, status = 0, attribute = 0;
  uint16_t speed = 0;
};
std::string useron_record_bytes(const UseronFields& u);

// EXITINFO.BBS (2363 bytes) with a few fields set.
struct ExitinfoFields {
  uint16_t baud = 0, security = 0, time_limit = 0;
  std::string user_name, location;
  uint8_t flags_a = 0;
  std::vector<std::string> menu_stack;  // entries 1, 2, ...
  uint8_t menu_stack_pointer = 0;
};
std::string exitinfo_bytes(const ExitinfoFields& e);

// CONFIG.RA (6331 bytes) with its menu and text-file directories.
std::string config_ra_bytes(const std::string& menu_path, const std::string& text_path);

}  // namespace support::setup_fixtures
