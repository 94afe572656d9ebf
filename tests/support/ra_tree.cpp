#include "support/ra_tree.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "bbs/settings.h"
#include "door.h"

namespace support {

std::string useron_record_bytes(const UseronEntry& e) {
  return RawImage(214)
      .str(0, e.name)
      .str(36, e.handle)
      .u8(72, e.line)
      .u16(73, e.baud)
      .str(75, e.city)
      .u8(101, e.status)
      .u8(102, e.attribute)
      .str(103, e.status_text)
      .bytes;
}

std::string menu_record_bytes(const MenuEntry& e) {
  return RawImage(464)
      .u8(0, e.type)
      .fill(39, 32, 255)
      .fill(71, 32, 255)
      .str(131, e.display)
      .str(267, e.hot_key)
      .str(276, e.data)
      .bytes;
}

RaTree::RaTree() {
  std::string templ = (std::filesystem::temp_directory_path() / "tavisel-ra-XXXXXX").string();
  char* made = mkdtemp(templ.data());
  root_ = made ? std::filesystem::path(made)
               : std::filesystem::temp_directory_path() / "tavisel-ra-fallback";
  std::filesystem::create_directories(root_ / "NODE1");
  std::filesystem::create_directories(root_ / "RA" / "MENUS");
  config_.version(0x0200)
      .sys_path(ra_dir())
      .menu_path(menu_dir())
      .text_path(ra_dir() + "TXT/")
      .log_file(ra_dir() + "RA.LOG")
      .multi_line(true);
  ra_env_ = ra_dir();
}

RaTree::~RaTree() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string RaTree::root() const { return root_.string() + "/"; }
std::string RaTree::start_dir() const { return root() + "NODE1/"; }
std::string RaTree::ra_dir() const { return root() + "RA/"; }
std::string RaTree::menu_dir() const { return root() + "RA/MENUS/"; }

RaTree& RaTree::config_at(Place p) {
  config_place_ = p;
  return *this;
}
RaTree& RaTree::modem_at(Place p) {
  modem_place_ = p;
  return *this;
}
RaTree& RaTree::exitinfo_at(Place p) {
  exitinfo_place_ = p;
  return *this;
}
RaTree& RaTree::dorinfo_at(Place p) {
  dorinfo_place_ = p;
  return *this;
}
RaTree& RaTree::useron_at(Place p) {
  useron_place_ = p;
  return *this;
}
RaTree& RaTree::ra_env(std::optional<std::string> value) {
  ra_env_ = std::move(value);
  return *this;
}

RaTree& RaTree::dorinfo(std::vector<std::string> lines) {
  dorinfo_ = std::move(lines);
  return *this;
}

RaTree& RaTree::dorinfo_port(int port) {
  return dorinfo({"THE BBS", "SYSOP", "NAME", "COM" + std::to_string(port), "19200 BAUD,N,8,1", "0",
                  "JOE", "CALLER", "CITY", "1", "100", "60"});
}

RaTree& RaTree::useron(std::vector<UseronEntry> entries) {
  useron_ = std::move(entries);
  return *this;
}

RaTree& RaTree::menu(const std::string& name, const std::vector<MenuEntry>& entries,
                     const RawImage& header) {
  std::string bytes = header.bytes;
  for (const MenuEntry& e : entries) bytes += menu_record_bytes(e);
  menus_[name] = bytes;
  return *this;
}

RaTree& RaTree::file(const std::string& relative_path, std::string bytes) {
  files_[relative_path] = std::move(bytes);
  return *this;
}

std::string RaTree::path_of(Place p, const std::string& name) const {
  switch (p) {
    case Place::start:
      return start_dir() + name;
    case Place::ra:
      return ra_dir() + name;
    case Place::none:
      break;
  }
  return {};
}

std::string RaTree::exitinfo_path() const { return path_of(exitinfo_place_, "EXITINFO.BBS"); }

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

void put(const std::string& path, const std::string& bytes) {
  if (path.empty()) return;
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace FILE_LOCAL
}  // namespace

void RaTree::write() {
  FILE_LOCAL::put(path_of(config_place_, "CONFIG.RA"), config_.bytes);
  FILE_LOCAL::put(path_of(modem_place_, "MODEM.RA"), modem_.bytes);
  FILE_LOCAL::put(path_of(exitinfo_place_, "EXITINFO.BBS"), exitinfo_.bytes);
  if (dorinfo_) {
    std::string text;
    for (const std::string& line : *dorinfo_) text += line + "\r\n";
    FILE_LOCAL::put(path_of(dorinfo_place_, "DORINFO1.DEF"), text);
  }
  if (useron_) {
    std::string bytes;
    for (const UseronEntry& e : *useron_) bytes += useron_record_bytes(e);
    FILE_LOCAL::put(path_of(useron_place_, "USERON.BBS"), bytes);
  }
  for (const auto& [name, bytes] : menus_) FILE_LOCAL::put(menu_dir() + name + ".MNU", bytes);
  for (const auto& [rel, bytes] : files_) FILE_LOCAL::put(root() + rel, bytes);
}

void RaTree::attach(Door& door) const {
  door.layer.start_dir = start_dir();
  door.layer.home_dir = root() + "DOOR/";
  door.settings->home = door.layer.home_dir;
  door.settings->drives = {{'C', root_.string()}};
  door.fs = platform::DosFs(door.settings->drives);
  std::optional<std::string> ra = ra_env_;
  door.settings->env = [ra](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "RA") return ra;
    return std::nullopt;
  };
}

std::string RaTree::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint8_t RaTree::read_u8(const std::string& path, size_t off) {
  std::string b = read(path);
  return off < b.size() ? static_cast<uint8_t>(b[off]) : 0;
}

uint16_t RaTree::read_u16(const std::string& path, size_t off) {
  return static_cast<uint16_t>(read_u8(path, off) | (read_u8(path, off + 1) << 8));
}

std::string RaTree::read_str(const std::string& path, size_t off) {
  std::string b = read(path);
  if (off >= b.size()) return {};
  size_t len = static_cast<uint8_t>(b[off]);
  return b.substr(off + 1, len);
}

}  // namespace support
