#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

struct Door;

// Text collected into a fixed buffer. What comes once it is full is dropped,
// and `overflow` says so; the buffer never grows.
template <size_t N>
struct FixedText {
  static_assert(N > 0 && N <= 255);
  std::array<char, N> chars{};
  uint8_t length = 0;
  bool overflow = false;

  bool empty() const { return length == 0; }
  size_t size() const { return length; }
  char operator[](size_t i) const { return chars[i]; }
  char back() const { return chars[length - 1]; }
  std::string_view view() const { return {chars.data(), length}; }
  void push(char c) {
    if (length < N)
      chars[length++] = c;
    else
      overflow = true;
  }
  void clear() {
    length = 0;
    overflow = false;
  }
};

// Where the RA control codes stand between one byte and the next.
enum class ControlPhase : uint8_t {
  ground,         // no control code open
  k_pending,      // a Ctrl-K came; the next byte is its letter
  f_pending,      // a Ctrl-F came; the next byte is its letter
  colour_digits,  // Ctrl-K "[": the two hexadecimal digits of a colour
  prompt_digits,  // Ctrl-K "]": the three digits of a prompt number
  file_name,      // Ctrl-K "!": a file name up to "|"
  command_text,   // Ctrl-X: a command up to "|"
};

// Where tests stand in for the parts text codes reach. Empty hooks leave it
// to those parts: the screen file display and the program runner.
struct TextCodeHooks {
  // Shows a text file named by Ctrl-K "!".
  std::function<void(Door&, std::string_view)> show_file;
  // Runs a command collected by Ctrl-X.
  std::function<void(Door&, std::string_view)> run_command;
};

// The text-code interpreter's switches and what it has collected so far; all
// of it carries over from one write to the next.
struct TextCodeState {
  bool text_codes_enabled = true;     // backtick codes
  bool control_codes_enabled = true;  // RA control codes

  // The backtick code so far, backtick first. Backtick codes come before the
  // control codes, so one may open while a control code is collecting.
  FixedText<10> pending_code;
  ControlPhase control_phase = ControlPhase::ground;
  FixedText<80> collected;  // what the open control code has collected

  // True while a prompt shown by Ctrl-K "]" is being written.
  bool showing_prompt = false;

  TextCodeHooks hooks;
};
