#include "support/setup_fixtures.h"

#include "support/exitinfo_offsets.h"
#include "support/raw_bytes.h"

namespace support::setup_fixtures {

void poke(std::string& record, const Pokes& pokes) {
  for (const auto& [off, bytes] : pokes) record.replace(off, bytes.size(), bytes);
}

std::string animation_record_bytes(const AnimationFields& a) {
  std::string b(763, '\0');
  put_string(b, 0, 8, a.menu_name);
  b[9] = static_cast<char>(a.bar_style);
  put_u16(b, 10, a.background);
  put_u16(b, 12, a.foreground);
  put_u16(b, 14, static_cast<uint16_t>(a.start_column));
  put_u16(b, 16, static_cast<uint16_t>(a.end_column));
  put_u16(b, 18, static_cast<uint16_t>(a.row));
  for (size_t i = 0; i < a.text_lines.size() && i < 6; ++i)
    put_string(b, 21 + 81 * i, 80, a.text_lines[i]);
  put_string(b, 507, 255, a.animation_file);
  poke(b, a.pokes);
  return b;
}

std::string jump_menu_record_bytes(const JumpMenuFields& j) {
  std::string b(82, '\0');
  put_string(b, 0, 8, j.menu_name);
  put_string(b, 9, 20, j.description);
  put_string(b, 40, 5, j.security);
  for (size_t s = 0; s < 4; ++s) put_string(b, 46 + 9 * s, 8, j.flags[s]);
  poke(b, j.pokes);
  return b;
}

std::string quiz_record_bytes(const QuizFields& q) {
  std::string b(1283, '\0');
  put_string(b, 2, 255, q.question);
  for (size_t i = 0; i < 4; ++i) put_string(b, 258 + 256 * i, 255, q.answers[i]);
  b[1282] = static_cast<char>(q.right_answer);
  poke(b, q.pokes);
  return b;
}

std::string ra_menu_record_bytes(const RaMenuFields& m) {
  std::string b(464, '\0');
  b[0] = static_cast<char>(m.type);
  if (m.open_to_all) {
    for (size_t i = 39; i < 103; ++i) b[i] = static_cast<char>(0xFF);
    for (size_t d = 0; d < 7; ++d) put_u16(b, 117 + 2 * d, 1439);
  }
  put_string(b, 131, 135, m.display);
  put_string(b, 267, 8, m.hot_key);
  put_string(b, 276, 135, m.data);
  return b;
}

std::string useron_record_bytes(const UseronFields& u) {
  std::string b(214, '\0');
  put_string(b, 0, 35, u.name);
  put_string(b, 36, 35, u.handle);
  b[72] = static_cast<char>(u.line);
  put_u16(b, 73, u.speed);
  put_string(b, 75, 25, u.city);
  b[101] = static_cast<char>(u.status);
  b[102] = static_cast<char>(u.attribute);
  put_string(b, 103, 10, u.status_text);
  return b;
}

std::string exitinfo_bytes(const ExitinfoFields& e) {
  std::string b(2363, '\0');
  put_u16(b, 0, e.baud);
  put_string(b, 241, 35, e.user_name);
  put_string(b, 277, 25, e.location);
  b[677] = static_cast<char>(e.flags_a);
  put_u16(b, exitinfo::kSecurity, e.security);
  put_u16(b, exitinfo::kTimeLimit, e.time_limit);
  for (size_t i = 0; i < e.menu_stack.size() && i < 50; ++i)
    put_string(b, 1311 + 9 * (i + 1), 8, e.menu_stack[i]);
  b[exitinfo::kMenuPointer] = static_cast<char>(e.menu_stack_pointer);
  return b;
}

std::string config_ra_bytes(const std::string& menu_path, const std::string& text_path) {
  std::string b(6331, '\0');
  put_string(b, 751, 60, menu_path);
  put_string(b, 812, 60, text_path);
  return b;
}

}  // namespace support::setup_fixtures
