#include "term/text_codes.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "door.h"
#include "platform/scope_exit.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/text_code_actions.h"
#include "term/utils.h"

namespace term {
namespace {
namespace FILE_LOCAL {

using ctl::kBacktick, ctl::kCtrlA, ctl::kCtrlF, ctl::kCtrlK, ctl::kCtrlW, ctl::kCtrlX, ctl::kCtrlZ;

bool is_code_letter(uint8_t c) {
  c = upcase_char(c);
  return (c >= 'A' && c <= 'H') || c == 'L' || c == 'S' || c == 'X' || c == 'Y';
}

bool is_argument_char(uint8_t c) {
  return c == '+' || c == ',' || c == '-' || (c >= '0' && c <= '9');
}

std::string one(uint8_t c) { return std::string(1, static_cast<char>(c)); }

// The data codes are the call's to fill in.
std::string ctrl_f_text(Door& door, uint8_t letter) {
  return door.hooks.caller_data ? door.hooks.caller_data(door, letter) : std::string();
}

std::optional<std::string> ctrl_k_text(Door& door, uint8_t letter) {
  if (!door.hooks.system_data) return std::nullopt;
  return door.hooks.system_data(door, letter);
}

// ---- Backtick codes: "`", a letter, arguments, ":" ----

struct Argument {
  int32_t value = 0;
  bool relative = false;  // written with a sign: counted from the cursor
};

Argument argument(std::string_view text) {
  return {text_to_int(text), !text.empty() && (text[0] == '+' || text[0] == '-')};
}

uint8_t low_byte(int32_t n) { return static_cast<uint8_t>(n & 0xFF); }

// A position for goto_xy; the screen clamps it further.
uint8_t position(int64_t n) { return static_cast<uint8_t>(std::clamp<int64_t>(n, 0, 255)); }

int64_t from_cursor(Argument a, int current) {
  return a.relative ? std::max<int64_t>(1, int64_t{current} + a.value) : a.value;
}

// The two numbers of G and D; nullopt without the "," between them.
std::optional<std::pair<Argument, Argument>> argument_pair(std::string_view args) {
  size_t comma = args.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  return std::pair{argument(args.substr(0, comma)), argument(args.substr(comma + 1))};
}

// Writes the character count times; counts past one byte's reach go in pieces.
void repeat_count(Door& door, uint8_t character, int32_t count) {
  while (count > 0) {
    const uint8_t piece = static_cast<uint8_t>(std::min<int32_t>(count, 255));
    repeat_char(door, character, piece);
    count -= piece;
  }
}

// Carries out a complete backtick code: its letter and argument text.
void backtick_action(Door& door, std::string_view code) {
  const std::string_view args = code.substr(1);
  const platform::TextScreen& s = door.screen;
  switch (upcase_char(static_cast<uint8_t>(code[0]))) {
    case 'A':
      // A plain terminal has one colour; the local screen keeps agreeing with it.
      if (door.call.ansi_mode || door.call.avatar_mode) {
        door.screen.attribute = low_byte(argument(args).value);
        send_attribute(door);
      }
      break;
    case 'B':
      set_background(door, low_byte(argument(args).value));
      break;
    case 'F':
      set_foreground(door, low_byte(argument(args).value));
      break;
    case 'H':
      high_intensity(door);
      break;
    case 'L':
      low_intensity(door);
      break;
    case 'E':
      clear_to_eol(door);
      break;
    case 'S':
      clear_screen(door);
      break;
    case 'C':
      break;  // centring belongs to the whole block, done by the door device
    case 'X':
      goto_xy(door, position(from_cursor(argument(args), s.where_x())), position(s.where_y()));
      break;
    case 'Y':
      goto_xy(door, position(s.where_x()), position(from_cursor(argument(args), s.where_y())));
      break;
    case 'G':
      // Without its "," the code says nothing sure about either number.
      if (auto xy = argument_pair(args)) {
        int64_t x = std::max<int64_t>(1, from_cursor(xy->first, s.where_x()));
        int64_t y = std::max<int64_t>(1, from_cursor(xy->second, s.where_y()));
        goto_xy(door, position(x), position(y));
      }
      break;
    case 'D':
      if (auto cn = argument_pair(args))
        repeat_count(door, low_byte(cn->first.value), cn->second.value);
      break;
  }
}

// Takes the collected code out, so that what its action writes meets a clean
// state.
std::string take(FixedText<10>& code) {
  std::string text(code.view());
  code.clear();
  return text;
}

std::string backtick_code(Door& door, uint8_t ch) {
  FixedText<10>& code = door.codes.pending_code;
  if (!is_argument_char(ch) && ch != ':' && !is_code_letter(ch) && ch != kBacktick)
    return take(code) + one(ch);
  code.push(static_cast<char>(ch));
  if (code.size() == 2 && !is_code_letter(static_cast<uint8_t>(code[1]))) {
    if (code[1] == kBacktick) {
      code.clear();
      return one(kBacktick);
    }
    return take(code);
  }
  const uint8_t last = static_cast<uint8_t>(code.back());
  if (code.size() > 2 && !is_argument_char(last) && last != ':') return take(code);
  if (ch != ':') return {};
  // The letter and its arguments, without the backtick and the last character
  // held (the ":", unless the code was too long to hold it).
  const std::string whole = take(code);
  backtick_action(door, std::string_view(whole).substr(1, whole.size() - 2));
  return {};
}

// ---- RA control codes ----

// Shows a language prompt by number as any prompt is shown, its colour
// included. A prompt that names a prompt this way shows nothing for it, so
// that no prompt can show itself without end.
std::string show_prompt(Door& door, int n) {
  if (door.codes.showing_prompt) return {};
  const std::string text = language_prompt(door, n);
  door.codes.showing_prompt = true;
  const platform::ScopeExit done([&door] { door.codes.showing_prompt = false; });
  std_write(door, text);
  return {};
}

void open_phase(TextCodeState& c, ControlPhase phase) {
  c.collected.clear();
  c.control_phase = phase;
}

// Ends the open control code and hands back what it collected, so that what
// its action writes meets a clean state.
FixedText<80> close_phase(TextCodeState& c) {
  FixedText<80> text = c.collected;
  c.collected.clear();
  c.control_phase = ControlPhase::ground;
  return text;
}

std::string ctrl_k_code(Door& door, uint8_t letter) {
  if (auto text = ctrl_k_text(door, letter)) return *text;
  TextCodeState& c = door.codes;
  switch (upcase_char(letter)) {
    case 'X':
      // The call watch ends the call once the carrier is gone.
      if (!door.call.local_mode) set_dtr(door, false);
      break;
    case '[':
      open_phase(c, ControlPhase::colour_digits);
      break;
    case '\\':
      clear_to_eol(door);
      break;
    case ']':
      open_phase(c, ControlPhase::prompt_digits);
      break;
    case '!':
      open_phase(c, ControlPhase::file_name);
      break;
  }
  return {};
}

// One function for each control phase, taking the next byte.

std::string in_ground(Door& door, uint8_t ch) {
  TextCodeState& c = door.codes;
  switch (ch) {
    case kCtrlA:
      wait_key_in(door, "\r");
      return {};
    case kCtrlF:
      c.control_phase = ControlPhase::f_pending;
      return {};
    case ctl::kBell:  // Ctrl-G
      remote_send(door, 7);
      return {};  // the caller's bell only
    case kCtrlK:
      c.control_phase = ControlPhase::k_pending;
      return {};
    case kCtrlW:
      delay_ms(door, 1000);
      return {};
    case kCtrlX:
      if (door.config.option_1496()) open_phase(c, ControlPhase::command_text);
      return {};
    case kCtrlZ:
      return {};
    default:
      return one(ch);
  }
}

std::string in_k_pending(Door& door, uint8_t ch) {
  door.codes.control_phase = ControlPhase::ground;
  return ctrl_k_code(door, ch);
}

std::string in_f_pending(Door& door, uint8_t ch) {
  door.codes.control_phase = ControlPhase::ground;
  return ctrl_f_text(door, ch);
}

std::string in_colour_digits(Door& door, uint8_t ch) {
  TextCodeState& c = door.codes;
  c.collected.push(static_cast<char>(upcase_char(ch)));
  if (c.collected.size() < 2) return {};
  const uint8_t attribute = hex_value(close_phase(c).view());
  door.screen.attribute = attribute;
  send_attribute(door);
  return {};
}

std::string in_prompt_digits(Door& door, uint8_t ch) {
  TextCodeState& c = door.codes;
  c.collected.push(static_cast<char>(upcase_char(ch)));
  if (c.collected.size() < 3) return {};
  return show_prompt(door, text_to_int(close_phase(c).view()));
}

// Collects the text of Ctrl-K "!" or Ctrl-X up to its "|", then hands it on.
// One too long to hold is dropped whole: a name or a command cut short could
// show or run something else.
void collect_until_bar(Door& door, uint8_t ch, void (*use)(Door&, std::string_view)) {
  TextCodeState& c = door.codes;
  if (ch != '|') {
    c.collected.push(static_cast<char>(ch));
    return;
  }
  const FixedText<80> text = close_phase(c);
  if (!text.overflow) use(door, std::string(text.view()));
}

std::string in_file_name(Door& door, uint8_t ch) {
  collect_until_bar(door, ch, show_text_code_file);
  return {};
}

std::string in_command_text(Door& door, uint8_t ch) {
  collect_until_bar(door, ch, run_text_code_command);
  return {};
}

std::string control_code(Door& door, uint8_t ch) {
  switch (door.codes.control_phase) {
    case ControlPhase::ground:
      return in_ground(door, ch);
    case ControlPhase::k_pending:
      return in_k_pending(door, ch);
    case ControlPhase::f_pending:
      return in_f_pending(door, ch);
    case ControlPhase::colour_digits:
      return in_colour_digits(door, ch);
    case ControlPhase::prompt_digits:
      return in_prompt_digits(door, ch);
    case ControlPhase::file_name:
      return in_file_name(door, ch);
    case ControlPhase::command_text:
      return in_command_text(door, ch);
  }
  return one(ch);
}

}  // namespace FILE_LOCAL
}  // namespace

std::string expand_text_code(Door& door, uint8_t byte) {
  const TextCodeState& c = door.codes;
  if (c.text_codes_enabled && (byte == FILE_LOCAL::kBacktick || !c.pending_code.empty()))
    return FILE_LOCAL::backtick_code(door, byte);
  if (!c.control_codes_enabled) return FILE_LOCAL::one(byte);
  return FILE_LOCAL::control_code(door, byte);
}

std::string language_prompt(Door& door, int n) {
  return door.hooks.prompt_text ? door.hooks.prompt_text(door, n) : std::string();
}

bool text_codes_idle(const Door& door) {
  const TextCodeState& c = door.codes;
  if (c.text_codes_enabled && !c.pending_code.empty()) return false;
  return !c.control_codes_enabled || c.control_phase == ControlPhase::ground;
}

std::string text_code_value(Door& door, uint8_t code, uint8_t letter) {
  if (!door.codes.control_codes_enabled) return FILE_LOCAL::one(code) + FILE_LOCAL::one(letter);
  if (code == FILE_LOCAL::kCtrlF) return FILE_LOCAL::ctrl_f_text(door, letter);
  if (code == FILE_LOCAL::kCtrlK)
    return FILE_LOCAL::ctrl_k_text(door, letter).value_or(std::string());
  return {};
}

std::string without_control_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c >= 32 && c != 127) out.push_back(ch);
  }
  return out;
}

std::string literal_text(std::string_view text) {
  std::string out;
  for (char ch : without_control_chars(text)) {
    out.push_back(ch);
    if (ch == FILE_LOCAL::kBacktick) out.push_back(FILE_LOCAL::kBacktick);
  }
  return out;
}

std::string without_text_codes(std::string_view text) {
  std::string out(text);
  for (size_t i = out.find(FILE_LOCAL::kBacktick); i != std::string::npos;
       i = out.find(FILE_LOCAL::kBacktick, i)) {
    size_t end = i + 1;
    while (end < out.size() && (FILE_LOCAL::is_argument_char(static_cast<uint8_t>(out[end])) ||
                                FILE_LOCAL::is_code_letter(static_cast<uint8_t>(out[end]))))
      ++end;
    if (end < out.size() && out[end] == ':') ++end;
    out.erase(i, end - i);
  }
  return out;
}

}  // namespace term
