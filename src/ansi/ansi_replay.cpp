#include "ansi/ansi_replay.h"

#include <string>

#include "ansi/ansi_music.h"
#include "ansi/graphics_modes.h"
#include "door.h"
#include "platform/ansi_parser.h"
#include "platform/control_chars.h"

namespace ansi {
namespace {
namespace FILE_LOCAL {

// The colour the local screen had at program start (colour code 0).
constexpr uint8_t kNormalAttribute = 7;
// Colour codes read as the DOS interpreter read them: up to 11 of them.
constexpr int kReplayParameters = 11;
static_assert(kReplayParameters <= platform::AnsiSequence::kFiveDigitParameters);
// ANSI colour number to PC colour.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

char upcase(uint8_t c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); }

bool music_kind(uint8_t c) { return upcase(c) == 'F' || upcase(c) == 'B'; }

// A parameter as the interpreter holds it: its first five digits, modulo
// 256, read as a signed byte (200 is -56, 300 is 44).
int signed_parameter(const platform::AnsiSequence& s, int i) {
  return static_cast<int8_t>(static_cast<uint8_t>(s.five_digit_parameter(i) & 0xFF));
}

// One call's state: the tracked colours, the remembered cursor, the colours
// reported for the last plain character.
class Replay {
 public:
  Replay(Door& door, uint16_t& foreground, uint16_t& background)
      : door_(door), screen_(door.screen), out_fg_(foreground), out_bg_(background) {}

  void run(std::string_view text) {
    const size_t end = std::min(text.size(), kReplayTextMax);
    for (size_t i = 0; i < end; ++i) {
      const uint8_t b = static_cast<uint8_t>(text[i]);
      switch (platform::ansi_parse_byte(parser_, b)) {
        case platform::AnsiAction::none:
          break;
        case platform::AnsiAction::print:
        case platform::AnsiAction::execute:
        case platform::AnsiAction::esc_dispatch:  // the escape is dropped, the byte after it is
                                                  // plain
          plain();
          break;
        case platform::AnsiAction::csi_dispatch:
          if (music_introducer(text, i) && i + 1 < end &&
              music_kind(static_cast<uint8_t>(text[i + 1]))) {
            i = music(text.substr(0, end), i + 2) - 1;
            break;
          }
          command(parser_.sequence);
          break;
      }
    }
  }

 private:
  // ESC [ M with nothing between: the start of a tune when F or B follows.
  bool music_introducer(std::string_view text, size_t i) const {
    const platform::AnsiSequence& s = parser_.sequence;
    return upcase(s.final) == 'M' && s.parameter_count == 0 && s.private_leader == 0 &&
           s.intermediate_count == 0 && i >= 2 && text[i - 1] == '[' &&
           static_cast<uint8_t>(text[i - 2]) == ctl::kEsc;
  }

  // The tune from start up to the character 14 is played and consumed with
  // it; without a 14 nothing plays and the rest is read as usual. Returns
  // where reading goes on.
  size_t music(std::string_view text, size_t start) {
    const size_t close = text.find(static_cast<char>(ctl::kCtrlN), start);
    if (close == std::string_view::npos) return start;
    play_ansi_music(door_, text.substr(start, close - start));
    return close + 1;
  }

  void plain() {
    out_fg_ = tracked_fg_;
    out_bg_ = tracked_bg_;
  }

  void command(const platform::AnsiSequence& s) {
    if (s.intermediate_count != 0) return;
    if (s.private_leader == '=' || s.private_leader == '?') return screen_mode(s);
    if (s.private_leader != 0) return;
    const int p1 = signed_parameter(s, 0);
    switch (upcase(s.final)) {
      case 'A':
        return step(p1, 0, -1);
      case 'B':
        return step(p1, 0, 1);
      case 'C':
        return step(p1, 1, 0);
      case 'D':
        return step(p1, -1, 0);
      case 'H':
      case 'F': {
        const int p2 = signed_parameter(s, 1);
        return screen_.goto_xy(p2 == 0 ? 1 : p2, p1 == 0 ? 1 : p1);
      }
      case 'S':
        saved_x_ = screen_.where_x();
        saved_y_ = screen_.where_y();
        return;
      case 'U':
        // Nothing remembered in this line: the cursor stays.
        if (saved_x_ != 0) screen_.goto_xy(saved_x_, saved_y_);
        return;
      case 'J':
        if (p1 == 2) screen_.clear();
        return;
      case 'K':
        return screen_.clear_to_eol();
      case 'M':
        return colours(s);
    }
  }

  // Single cursor steps, each kept inside the window by the screen.
  void step(int count, int dx, int dy) {
    if (count < 0) return;
    if (count == 0) count = 1;
    for (int i = 0; i < count; ++i) screen_.goto_xy(screen_.where_x() + dx, screen_.where_y() + dy);
  }

  // The first code always counts; the first later 0 ends the list.
  void colours(const platform::AnsiSequence& s) {
    for (int i = 0; i < kReplayParameters; ++i) {
      const int code = signed_parameter(s, i);
      if (i > 0 && code == 0) break;
      colour(code);
    }
  }

  void colour(int code) {
    uint8_t& attr = screen_.attribute;
    bool& bold = door_.ansi->bold;
    if (code == 0) {
      attr = kNormalAttribute;
      bold = false;
    } else if (code == 1) {
      bold = true;
    } else if (code == 5) {
      attr = static_cast<uint8_t>(attr + 128);
    } else if (code == 7) {
      attr = static_cast<uint8_t>(((attr >> 4) & 7) | ((attr & 7) << 4));
    } else if (code == 8) {
      attr = 0;
    } else if (code >= 30 && code <= 37) {
      const uint8_t fg = static_cast<uint8_t>(kPcColour[code - 30] + (bold ? 8 : 0));
      attr = static_cast<uint8_t>((attr & 0x70) | fg);
      tracked_fg_ = fg;
    } else if (code >= 40 && code <= 47) {
      const uint8_t bg = kPcColour[code - 40];
      attr = static_cast<uint8_t>((attr & 0x8F) | (bg << 4));
      tracked_bg_ = bg;
    }
  }

  void screen_mode(const platform::AnsiSequence& s) {
    if (upcase(s.final) != 'H' || s.parameter_count > 1) return;
    const int n = signed_parameter(s, 0);
    if (n >= 0 && n <= 3) set_text_mode(door_, n);
    if (n == kCgaColourMode) set_cga_colour_mode(door_);
    if (n == kCgaGreyMode) set_cga_grey_mode(door_);
    if (n == kCgaHiresMode) set_cga_hires_mode(door_);
  }

  Door& door_;
  platform::TextScreen& screen_;
  uint16_t& out_fg_;
  uint16_t& out_bg_;
  platform::AnsiParser parser_;
  uint16_t tracked_fg_ = 0, tracked_bg_ = 0;
  int saved_x_ = 0, saved_y_ = 0;  // 0: nothing remembered
};

}  // namespace FILE_LOCAL
}  // namespace

void ansi_replay(Door& door, std::string_view text, uint16_t& foreground, uint16_t& background) {
  FILE_LOCAL::Replay(door, foreground, background).run(text);
}

}  // namespace ansi
