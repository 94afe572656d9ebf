#pragma once
// The caller's screen as a real terminal emulator (libvterm) draws it, read
// back as PC cells so that it can be held against the local TextScreen.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_screen.h"

typedef struct VTerm VTerm;

namespace support {

// Code page 437 and Unicode; bytes below 128 stand for themselves.
uint32_t cp437_to_unicode(uint8_t byte);
// '?' when code page 437 has no such character.
uint8_t unicode_to_cp437(uint32_t code);
// Translates bytes 128-255 to UTF-8; the rest passes unchanged.
std::string cp437_to_utf8(std::string_view bytes);

// How the caller's terminal behaves where terminals differ.
enum class Conventions {
  vt,      // libvterm as it is: a character in the last column waits to wrap;
           // fed through the door's UTF-8 link, the control bytes that BBS
           // terminals draw come as their glyphs
  bbs,     // as BBS terminals: a character in the last column wraps at once,
           // ESC [ 2 J homes the cursor, ESC [ s and ESC [ u save and restore
           // the cursor's place (and nothing else), ESC [ = 7 l turns line
           // wrap off as ESC [ ? 7 l does
  avatar,  // the BBS conventions, and AVATAR/0 commands carried out as an
           // AVATAR terminal does, through libvterm's own operations
};

// A libvterm terminal in UTF-8 mode that is fed the door's code page 437
// bytes and reports each cell as a PC character and colour attribute.
class CallerTerminal {
 public:
  explicit CallerTerminal(int rows = platform::TextScreen::kRows,
                          int columns = platform::TextScreen::kColumns,
                          Conventions conventions = Conventions::vt);
  explicit CallerTerminal(Conventions conventions)
      : CallerTerminal(platform::TextScreen::kRows, platform::TextScreen::kColumns, conventions) {}

  void feed(std::string_view cp437_bytes);
  // Bytes as a host terminal gets them (the sysop's view sends UTF-8).
  void feed_utf8(std::string_view utf8);

  // 1-based, as on the TextScreen. Bold is the intensity bit, blink bit 7,
  // reverse video swaps the colours; default colours are 7 on 0.
  platform::Cell cell(int column, int row) const;
  std::string row_text(int row) const;
  int cursor_column() const;
  int cursor_row() const;
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // iCE colours are on (ESC [ ? 33 h): the blink bit shows a bright background.
  bool ice() const { return ice_; }
  VTerm* vt_for_look() const { return vt_.get(); }

 private:
  struct Free {
    void operator()(VTerm* vt) const;
  };
  void write_raw(std::string_view cp437_bytes);
  void feed_bbs(uint8_t byte);
  void bbs_control(uint8_t byte);
  void put_char(std::string_view utf8);
  void feed_avatar(uint8_t byte);
  void run_avatar();
  void avatar_scroll(bool up);
  void avatar_fill(uint8_t attribute, uint8_t ch, int rows, int columns);
  std::string cursor_to(int column, int row) const;

  std::unique_ptr<VTerm, Free> vt_;
  int rows_, columns_;
  Conventions conventions_;
  // The BBS conventions' own sequence reader: a plain ECMA-48 cut, written
  // apart from the door's so that a fault there cannot hide here.
  std::string sequence_;                  // ESC and what followed it, while a sequence is open
  int saved_column_ = 0, saved_row_ = 0;  // 0: nothing saved
  std::string avatar_;                    // the AVATAR command collected so far
  bool insert_ = false;                   // AVATAR insert mode
  bool ice_ = false;
  bool autowrap_ = true;  // ESC [ ? 7 l turns it off
};

// How a cell looks: its character, foreground 0-15, background 0-15 (8-15
// bright, as iCE colours show the blink bit), and whether it blinks.
struct Look {
  uint8_t ch = ' ', fg = 7, bg = 0;
  bool blink = false;
  bool operator==(const Look&) const = default;
};
Look look_of(const CallerTerminal& term, int column, int row);
Look look_of(const platform::TextScreen& screen, int column, int row);
// Cells a viewer cannot tell apart: a blank shows only its background.
bool same_look(const Look& a, const Look& b);
std::string describe(const Look& look);

// A sysop's terminal watching the door, as a console watcher is: the view's
// updates of the local screen drawn by a terminal of the given size.
class ViewWatcher {
 public:
  ViewWatcher(int rows, int columns = platform::TextScreen::kColumns);
  ~ViewWatcher();
  ViewWatcher(ViewWatcher&&) noexcept;
  ViewWatcher& operator=(ViewWatcher&&) noexcept;
  // Takes what the view sends for the screen as it is now.
  void look(const platform::TextScreen& screen);
  const CallerTerminal& terminal() const { return term_; }

 private:
  struct Shown;
  std::unique_ptr<Shown> shown_;
  CallerTerminal term_;
};

// Where a sysop's terminal of rows x columns shows what, worked out apart from
// the view: the status line below the caller's 25 rows on 27 rows or more,
// else on its last two rows, with the rows (and columns) around the cursor
// above it where the picture does not fit.
struct ExpectedView {
  int picture_rows, first_row, first_column, columns, status_row;  // status_row 0: none
};
ExpectedView expected_view(int rows, int columns, bool status_shown, int cursor_column,
                           int cursor_row);

// The caller's screen against a watcher's picture of the door's local screen:
// the watcher's rows above the status line against the caller's rows around
// the caller's cursor, the status line in its place, the cursor. Empty when
// they agree; else the first cell that differs, with both looks.
std::string view_differences(const CallerTerminal& caller, const ViewWatcher& watcher,
                             const platform::TextScreen& local);
// The same for the picture a watcher's terminal shows (the status line's
// place is not looked at).
std::string view_differences(const CallerTerminal& caller, const CallerTerminal& view,
                             bool status_shown);

// Cells a viewer cannot tell apart: same character and colours; a blank shows
// only its background.
bool same_look(platform::Cell a, platform::Cell b);

// Columns first..last of a row as the caller sees them: each cell's
// character, then its attribute, so that looks can be compared and counted.
std::string row_look(const CallerTerminal& term, int row, int first = 1,
                     int last = platform::TextScreen::kColumns);

// Lists the cells of rows first..last that look different on the two screens
// (at most a few lines); empty when they agree.
std::string screen_differences(const CallerTerminal& caller, const platform::TextScreen& local,
                               int first_row, int last_row);

// Where the caller's screen and the sysop's pictures first part: the local
// screen's 25 rows, then its cursor, then each watcher's picture. Empty when
// all agree.
std::string pictures_differ(const CallerTerminal& caller, const platform::TextScreen& local,
                            const std::vector<ViewWatcher>& watchers);

}  // namespace support
