#include "door_data.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/dos_fs.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

template <typename Record>
void read_records(const std::string& dir, FileReport& report, std::vector<Record>& out) {
  report.path = door_file_path(dir, report.name);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(report.path, ec);
  if (!std::filesystem::exists(status)) return;
  report.present = true;
  // Never opened: a FIFO would hold the tool up, and either is no missing file.
  if (!std::filesystem::is_regular_file(status)) {
    report.readable = false;
    report.why =
        std::filesystem::is_directory(status) ? "it is a directory" : "it is not a regular file";
    return;
  }
  errno = 0;
  std::ifstream in(report.path, std::ios::binary);
  if (!in.is_open()) {
    report.readable = false;
    report.why = errno != 0 ? reason_text(errno) : "it cannot be opened";
    return;
  }
  // Record by record: a file of any size costs its records, not a copy more.
  for (;;) {
    Record r;
    in.read(reinterpret_cast<char*>(r.bytes.data()), static_cast<std::streamsize>(Record::kSize));
    const auto got = static_cast<size_t>(in.gcount());
    if (got == Record::kSize) {
      out.push_back(r);
      continue;
    }
    report.stray_bytes = got;
    break;
  }
  if (in.bad()) {
    report.readable = false;
    report.why = "a read failed";
    out.clear();
    return;
  }
  report.records = out.size();
}

template <typename Record>
void write_records(const std::string& dir, const std::string& name,
                   const std::vector<Record>& records, WriteReport& report) {
  std::string path = door_file_path(dir, name);
  std::error_code ec;
  // A description without records for a file (a quiz alone, say) leaves that
  // file alone: an empty TAVISEL.DAT would take every menu from the door.
  if (records.empty()) {
    if (std::filesystem::exists(path, ec))
      report.notes.push_back(path + " was left as it was: the description has no records for it" +
                             (name == kMenuFile ? "" : " (delete it to do without it)"));
    return;
  }
  std::string temporary = path + ".new";
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    for (const Record& r : records)
      out.write(reinterpret_cast<const char*>(r.bytes.data()),
                static_cast<std::streamsize>(r.bytes.size()));
    out.flush();
    if (!out) {
      report.errors.push_back("cannot write " + temporary + reason_suffix(errno));
      std::filesystem::remove(temporary, ec);
      return;
    }
  }
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    report.errors.push_back("cannot replace " + path + reason_suffix(ec.value()));
    std::filesystem::remove(temporary, ec);
    return;
  }
  report.written.push_back(path);
}

}  // namespace FILE_LOCAL
}  // namespace

bool DoorData::operator==(const DoorData& o) const {
  auto same = [](const auto& a, const auto& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].bytes != b[i].bytes) return false;
    return true;
  };
  return same(menus, o.menus) && same(animations, o.animations) && same(jump_menus, o.jump_menus) &&
         same(questions, o.questions);
}

std::string reason_text(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string reason_suffix(int errnum) { return errnum != 0 ? ": " + reason_text(errnum) : ""; }

std::string door_file_path(const std::string& dir, const std::string& name) {
  std::string base = dir.empty() ? "." : dir;
  if (base.back() != '/') base += '/';
  platform::DosFs fs;
  platform::DosFs::Resolved r = fs.resolve(base + name);
  return r.exists ? r.host_path : base + name;
}

LoadedDoor read_door_files(const std::string& dir) {
  LoadedDoor door;
  door.menus.name = kMenuFile;
  door.animations.name = kAnimationFile;
  door.jump_menus.name = kJumpMenuFile;
  door.questions.name = kQuizFile;
  FILE_LOCAL::read_records(dir, door.menus, door.data.menus);
  FILE_LOCAL::read_records(dir, door.animations, door.data.animations);
  FILE_LOCAL::read_records(dir, door.jump_menus, door.data.jump_menus);
  FILE_LOCAL::read_records(dir, door.questions, door.data.questions);
  return door;
}

WriteReport write_door_files(const DoorData& data, const std::string& dir) {
  WriteReport report;
  FILE_LOCAL::write_records(dir, kMenuFile, data.menus, report);
  FILE_LOCAL::write_records(dir, kAnimationFile, data.animations, report);
  FILE_LOCAL::write_records(dir, kJumpMenuFile, data.jump_menus, report);
  FILE_LOCAL::write_records(dir, kQuizFile, data.questions, report);
  return report;
}

}  // namespace setup
