#include "ansi/ansi_music.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "door.h"
#include "term/fossil.h"
#include "term/idle_wait.h"
#include "term/keys.h"

namespace ansi {
namespace {
namespace FILE_LOCAL {

constexpr int kMinTempo = 32, kMaxTempo = 255;
constexpr int kMinLength = 1, kMaxLength = 64;

// Semitones of the note letters A-G, counted from C.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

bool call_gone(Door& door) {
  if (term::hangup_signalled(door)) return true;
  return door.call.door_started && !door.call.local_mode &&
         door.link.fossil_port != term::kNoPort && !term::carrier_detected(door);
}

// A rest or the sound of a note: a sleep the keys do not cut short. False
// when the call is gone.
bool music_sleep(Door& door, uint32_t ms) {
  platform::Clock& clock = *door.dev.clock;
  const uint64_t end = clock.monotonic_ms() + ms;
  for (uint64_t now = clock.monotonic_ms(); now < end; now = clock.monotonic_ms()) {
    if (call_gone(door)) return false;
    term::idle_sleep(door, static_cast<int>(std::min<uint64_t>(end - now, INT32_MAX)));
  }
  return !call_gone(door);
}

char upcase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Walks one tune; every command reads from the text and moves on.
class Tune {
 public:
  Tune(Door& door, std::string_view text) : door_(door), m_(door.ansi->music) {
    s_.assign(text.substr(0, kMusicTextMax));
    s_.push_back(' ');  // looking ahead stays inside the text
  }

  void play() {
    while (i_ < s_.size() && playing_) {
      const char c = upcase(s_[i_++]);
      if (c >= 'A' && c <= 'G')
        note(c);
      else if (c == 'O')
        octave();
      else if (c == 'L')
        length();
      else if (c == 'P')
        pause();
      else if (c == 'T')
        tempo();
      else if (c == 'M')
        style();
    }
  }

 private:
  bool digit(size_t j) const { return j < s_.size() && s_[j] >= '0' && s_[j] <= '9'; }
  char at(size_t j) const { return j < s_.size() ? s_[j] : '\0'; }

  // One digit, or two when the one after it is a digit too; -1 without one.
  int number() {
    if (!digit(i_)) return -1;
    int v = s_[i_++] - '0';
    if (digit(i_)) v = v * 10 + (s_[i_++] - '0');
    return v;
  }
  static bool valid_length(int n) { return n >= kMinLength && n <= kMaxLength; }

  void note(char letter) {
    int k = kSemitone[letter - 'A'];
    if (at(i_) == '+') {
      if (letter != 'E' && letter != 'B') ++k;
      ++i_;
    } else if (at(i_) == '-') {
      if (letter != 'F' && letter != 'C') --k;
      ++i_;
    }
    double sound = m_.length_ms;
    if (int n = number(); valid_length(n)) sound = note_time_ms(m_, n);
    for (double added = sound; at(i_) == '.'; ++i_) {
      added /= 2;
      sound += added;
    }
    const uint32_t on = static_cast<uint32_t>(sound);
    const uint32_t off = static_cast<uint32_t>(sound / m_.style * (1 - m_.style));
    if (on > 0) {
      if (call_gone(door_)) {
        playing_ = false;
        return;
      }
      door_.dev.speaker->tone(note_frequency(m_.octave, k));
      playing_ = music_sleep(door_, on);
      door_.dev.speaker->silence();
    }
    if (playing_ && off > 0) playing_ = music_sleep(door_, off);
  }

  void octave() {
    const char c = at(i_);
    if (c >= '1' && c <= '7')
      m_.octave = c - '0';
    else if (c == '+')
      m_.octave = std::min(m_.octave + 1, 7);
    else if (c == '-')
      m_.octave = std::max(m_.octave - 1, 1);
    else
      return;  // the character is read as a command of its own
    ++i_;
  }

  void length() {
    if (int n = number(); valid_length(n)) m_.length_ms = note_time_ms(m_, n);
  }

  void pause() {
    if (int n = number(); valid_length(n)) playing_ = music_sleep(door_, note_time_ms(m_, n));
  }

  // Three digits or two; the tempo stays within 32-255 either way, so that
  // T000 cannot divide by zero.
  void tempo() {
    int v = -1;
    if (digit(i_) && digit(i_ + 1) && digit(i_ + 2)) {
      v = (s_[i_] - '0') * 100 + (s_[i_ + 1] - '0') * 10 + (s_[i_ + 2] - '0');
      i_ += 3;
    } else if (digit(i_) && digit(i_ + 1)) {
      v = (s_[i_] - '0') * 10 + (s_[i_ + 1] - '0');
      i_ += 2;
    }
    if (v >= 0) m_.tempo = std::clamp(v, kMinTempo, kMaxTempo) / 4.0;
  }

  void style() {
    if (i_ >= s_.size()) return;
    const char c = upcase(s_[i_++]);
    if (c == 'N') m_.style = 7.0 / 8.0;
    if (c == 'L') m_.style = 1.0;
    if (c == 'S') m_.style = 3.0 / 4.0;
  }

  Door& door_;
  MusicState& m_;
  std::string s_;
  size_t i_ = 0;
  bool playing_ = true;
};

}  // namespace FILE_LOCAL
}  // namespace

uint32_t note_time_ms(const MusicState& music, int n) {
  return static_cast<uint32_t>(60000.0 / (n * music.tempo) * music.style);
}

unsigned note_frequency(int octave, int semitone) {
  return static_cast<unsigned>(std::lround(std::pow(2.0, octave + 4 + semitone / 12.0)));
}

void play_ansi_music(Door& door, std::string_view text) {
  if (!door.dev.speaker) return;
  FILE_LOCAL::Tune(door, text).play();
}

}  // namespace ansi
