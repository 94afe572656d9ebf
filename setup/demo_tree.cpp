// Writing the demo tree: RA's files, node 1, and the door's directory compiled
// from the demo's description.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "demo.h"
#include "demo_files.h"
#include "description.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

const EmbeddedFile* source(std::string_view name) {
  for (const EmbeddedFile& f : demo_sources())
    if (f.name == name) return &f;
  return nullptr;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The door's own files that are not compiled: screens, the animation file and
// the music, by their host path below the root.
std::vector<DemoFile> door_files() {
  std::vector<DemoFile> files;
  for (const EmbeddedFile& f : demo_sources()) {
    std::string_view name = f.name;
    size_t slash = name.find('/');
    if (slash == std::string_view::npos) continue;
    std::string dir(name.substr(0, slash));
    std::string base(name.substr(slash + 1));
    if (dir == "music") files.push_back({"DOOR/" + base, std::string(f.bytes())});
    if (dir != "screens") continue;
    files.push_back({"DOOR/" + base, std::string(f.bytes())});
    if (ends_with(base, ".ANS"))
      files.push_back(
          {"DOOR/" + base.substr(0, base.size() - 4) + ".ASC", ansi_to_plain(f.bytes())});
  }
  return files;
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

// The door runs in a node's directory: every path handed to it is absolute.
std::string absolute_dir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
  if (ec) return dir;
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace FILE_LOCAL
}  // namespace

DemoLayout::DemoLayout(const std::string& dir) : root(with_slash(FILE_LOCAL::absolute_dir(dir))) {}

std::string ansi_to_plain(std::string_view ansi) {
  std::string out;
  for (size_t i = 0; i < ansi.size(); ++i) {
    if (ansi[i] != '\x1b' || i + 1 >= ansi.size() || ansi[i + 1] != '[') {
      out.push_back(ansi[i]);
      continue;
    }
    size_t end = i + 2;
    while (end < ansi.size() && !(ansi[end] >= '@' && ansi[end] <= '~')) ++end;
    if (end < ansi.size() && ansi[end] == 'J') out.push_back('\f');
    i = end;
  }
  return out;
}

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error) {
  std::error_code ec;
  FILE_LOCAL::fs::create_directories(FILE_LOCAL::fs::path(path).parent_path(), ec);
  const std::string temp = path + ".new";
  {
    errno = 0;
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) {
      error = "cannot write " + temp + reason_suffix(errno);
      FILE_LOCAL::fs::remove(temp, ec);
      return false;
    }
  }
  FILE_LOCAL::fs::rename(temp, path, ec);
  if (ec) {
    error = "cannot replace " + path + reason_suffix(ec.value());
    FILE_LOCAL::fs::remove(temp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

DemoReport write_demo_tree(const std::string& dir) {
  DemoReport report;
  DemoLayout layout(dir);
  std::error_code ec;
  if (FILE_LOCAL::fs::exists(dir, ec) && !FILE_LOCAL::fs::is_directory(dir, ec)) {
    report.errors.push_back(dir + " is not a directory");
    return report;
  }
  const EmbeddedFile* description = FILE_LOCAL::source("tavisel.toml");
  const EmbeddedFile* ra = FILE_LOCAL::source("ra.toml");
  if (!description || !ra) {
    report.errors.push_back("the demo sources are missing from this build");
    return report;
  }
  ParseResult door = parse_description(description->bytes(), "tavisel.toml");
  std::vector<std::string> ra_errors;
  auto menus = parse_demo_ra_menus(ra->bytes(), ra_errors);
  report.errors.insert(report.errors.end(), door.errors.begin(), door.errors.end());
  report.errors.insert(report.errors.end(), ra_errors.begin(), ra_errors.end());
  if (!report.ok()) return report;

  std::vector<DemoFile> files = demo_ra_files(*menus);
  for (DemoFile& f : FILE_LOCAL::door_files()) files.push_back(std::move(f));
  for (const DemoFile& f : files) {
    std::string error;
    if (write_whole_file(layout.root + f.path, f.bytes, error))
      report.written.push_back(layout.root + f.path);
    else
      report.errors.push_back(error);
  }
  FILE_LOCAL::fs::create_directories(layout.door_dir(), ec);
  WriteReport data = write_door_files(door.data, layout.door_dir());
  report.written.insert(report.written.end(), data.written.begin(), data.written.end());
  report.errors.insert(report.errors.end(), data.errors.begin(), data.errors.end());
  return report;
}

}  // namespace setup
