#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bbs/settings.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "platform/end_exceptions.h"
#include "records/bytes.h"
#include "support/temp_dir.h"
#include "term/show_file.h"

namespace fuzz {

namespace {
namespace FILE_LOCAL {

// TAVISEL_FUZZ_IGNORE: check texts, separated by "|", that do not end the run,
// so that fuzzing goes on past a fault already reported.
bool ignored(const char* what) {
  static const std::string list = [] {
    const char* env = std::getenv("TAVISEL_FUZZ_IGNORE");
    return env ? "|" + std::string(env) + "|" : std::string();
  }();
  return !list.empty() && list.find("|" + std::string(what) + "|") != std::string::npos;
}

}  // namespace FILE_LOCAL
}  // namespace

void check(bool ok, const char* what) {
  if (ok || FILE_LOCAL::ignored(what)) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

std::string_view as_text(const uint8_t* data, size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string_view> parts(std::string_view input, size_t n) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < n) {
    size_t at = input.find(kPartMark);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + kPartMark.size());
  }
  out.push_back(input);
  out.resize(n);
  return out;
}

std::filesystem::path scratch(std::string_view target) {
  // One directory for the whole process, removed when it ends normally.
  static support::TempDir dir;
  std::filesystem::path path = dir.path() / std::string(target);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  std::filesystem::create_directories(path);
  return path;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

FileTree file_tree(std::string_view target) {
  FileTree tree{scratch(target)};
  for (const char* dir : {"START", "RA", "RA/MENUS", "TEXT"})
    std::filesystem::create_directories(tree.root / dir);
  return tree;
}

void attach(Door& door, const FileTree& tree) {
  door.fs = platform::DosFs({{'C', tree.root.string()}});
  door.settings->env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
  door.layer.start_dir = "C:\\START\\";
  door.layer.home_dir = "C:\\START\\";
  door.layer.ra_dir = "C:\\RA\\";
  door.menu->home_directory = "C:\\START\\";
  auto& c = door.config.bytes;
  rec::put_str(c, 751, RaConfig::kPathMax, "C:\\RA\\MENUS");
  rec::put_str(c, 812, RaConfig::kPathMax, "C:\\TEXT");
  rec::put_str(c, 995, RaConfig::kPathMax, "C:\\RA");
  rec::put_str(c, 1056, RaConfig::kPathMax, "C:\\RA");
  rec::put_str(c, 3027, RaConfig::kPathMax, "C:\\RA");
  door.config.set_log_file("C:\\RA\\RA.LOG");
  // Text-code files and commands never leave the scratch tree.
  door.codes.hooks.show_file = [](Door&, std::string_view) {};
  door.codes.hooks.run_command = [](Door&, std::string_view) {};
}

void show_scratch_files(Door& door) {
  door.codes.hooks.show_file = [](Door& d, std::string_view name) {
    const bool on_c = name.size() >= 2 && (name[0] == 'C' || name[0] == 'c') && name[1] == ':';
    if (!on_c || name.find("..") != std::string_view::npos) return;
    const bool nested = d.display.display_running;
    term::show_file(d, name, nested ? "" : "sS", nested ? d.display.display_more : true);
  };
}

std::unique_ptr<support::TestDoor> file_door(const FileTree& tree) {
  auto t = support::make_test_door();
  attach(**t, tree);
  return t;
}

std::unique_ptr<support::TestDoor> started_file_door(const FileTree& tree,
                                                     support::Terminal terminal) {
  auto t = support::make_started_door(terminal);
  attach(**t, tree);
  return t;
}

bool runs_to_end(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const platform::ProgramEnd&) {
  } catch (const platform::RunTimeError&) {
  } catch (const std::runtime_error& e) {
    // The fake waiter's two complaints: a door that spins is a finding; one
    // that waits for ever in virtual time waits for a key that never comes.
    check(std::strstr(e.what(), "without time passing") == nullptr, e.what());
    if (std::strstr(e.what(), "time limit") == nullptr) throw;
  }
  return false;
}

// Code points of s when it is well-formed UTF-8 (no overlong forms, no
// surrogates, nothing past U+10FFFF); -1 otherwise.
long utf8_code_points(std::string_view s) {
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  long count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    const auto b = static_cast<uint8_t>(s[i]);
    const int more = b < 0x80             ? 0
                     : (b & 0xE0) == 0xC0 ? 1
                     : (b & 0xF0) == 0xE0 ? 2
                     : (b & 0xF8) == 0xF0 ? 3
                                          : -1;
    if (more < 0 || i + static_cast<size_t>(more) >= s.size()) return -1;
    char32_t code = more == 0 ? b : b & (0x7F >> (more + 1));
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return -1;
      code = (code << 6) | (c & 0x3F);
    }
    if (code < kMinimum[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    i += 1 + static_cast<size_t>(more);
  }
  return count;
}

void check_screen(const Door& door) {
  using platform::TextScreen;
  const TextScreen& s = door.screen;
  check(s.window_left() >= 1 && s.window_left() <= s.window_right() &&
            s.window_right() <= TextScreen::kColumns,
        "window columns on the screen");
  check(s.window_top() >= 1 && s.window_top() <= s.window_bottom() &&
            s.window_bottom() <= TextScreen::kRows,
        "window rows on the screen");
  check(s.cursor_column() >= 1 && s.cursor_column() <= TextScreen::kColumns,
        "cursor column on the screen");
  check(s.cursor_row() >= 1 && s.cursor_row() <= TextScreen::kRows, "cursor row on the screen");
}

}  // namespace fuzz
