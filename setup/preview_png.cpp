#include "preview_png.h"

#include <ansilove.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace setup {

namespace {
namespace FILE_LOCAL {

// The screen as a binary image (character, attribute, cell by cell), the
// form that carries the door's cells over with nothing to interpret.
std::string screen_bytes(const platform::TextScreen& screen) {
  std::string bytes;
  bytes.reserve(2 * platform::TextScreen::kColumns * platform::TextScreen::kRows);
  for (int row = 1; row <= platform::TextScreen::kRows; ++row)
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column) {
      const platform::Cell& cell = screen.at(column, row);
      bytes.push_back(static_cast<char>(cell.ch));
      bytes.push_back(static_cast<char>(cell.attr));
    }
  return bytes;
}

// libansilove reads its input from a file: a private one, removed at once.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& bytes) {
    std::string name = (std::filesystem::temp_directory_path() / "tavisel-preview.XXXXXX").string();
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ::close(fd);
    path_ = name;
    ok_ = written;
  }
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace FILE_LOCAL
}  // namespace

bool write_screen_png(const platform::TextScreen& screen, const std::string& path,
                      std::string& error) {
  FILE_LOCAL::TemporaryFile input(FILE_LOCAL::screen_bytes(screen));
  if (!input.ok()) {
    error = std::string("cannot write a temporary file: ") + std::strerror(errno);
    return false;
  }
  ansilove_ctx ctx{};
  ansilove_options options{};
  if (ansilove_init(&ctx, &options) != 0) {
    error = "libansilove cannot start";
    return false;
  }
  options.columns = platform::TextScreen::kColumns;
  options.font = ANSILOVE_FONT_CP437;
  options.bits = kPngCellWidth;            // the ninth column of the VGA text mode
  options.icecolors = screen.ice_colours;  // the blink bit as a bright background
  bool ok = ansilove_loadfile(&ctx, input.path().c_str()) == 0 &&
            ansilove_binary(&ctx, &options) == 0 && ansilove_savefile(&ctx, path.c_str()) == 0;
  if (!ok) {
    const char* why = ansilove_error(&ctx);
    error = "cannot write " + path + ": " + (why ? why : "libansilove failed");
  }
  ansilove_clean(&ctx);
  return ok;
}

}  // namespace setup
