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

// An RA control code that collects text until it is complete; open from its
// opening code until the text is used.
template <size_t N>
struct CodeCollector {
  bool open = false;
  FixedText<N> text;

  void start() {
    open = true;
    text.clear();
  }
  void close() {
    open = false;
    text.clear();
  }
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

  FixedText<10> pending_code;  // the backtick code so far, backtick first
  bool k_pending = false;      // a Ctrl-K came; the next byte is its letter
  bool f_pending = false;      // a Ctrl-F came; the next byte is its letter
  CodeCollector<2> colour_digits;
  CodeCollector<3> prompt_digits;
  CodeCollector<80> file_name;
  CodeCollector<80> command_text;

  // True while a prompt shown by Ctrl-K "]" is being written.
  bool showing_prompt = false;

  TextCodeHooks hooks;
};
