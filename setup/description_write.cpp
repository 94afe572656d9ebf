// Writing the description: one TOML table per record, texts as UTF-8 with
// control bytes escaped, colours by name where they have one.
#include <cstdio>
#include <optional>
#include <string>

#include "colours.h"
#include "cp437_text.h"
#include "described_fields.h"
#include "description.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

// A TOML basic string holding CP437 text.
std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    switch (b) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 8:
        out += "\\b";
        break;
      case 9:
        out += "\\t";
        break;
      case 10:
        out += "\\n";
        break;
      case 12:
        out += "\\f";
        break;
      case 13:
        out += "\\r";
        break;
      default:
        if (b < 32 || b == 127) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04X", b);
          out += esc;
        } else {
          out += cp437_to_utf8(std::string_view(&ch, 1));
        }
    }
  }
  return out + "\"";
}

std::string colour_value(int colour) {
  std::string name = colour_name(colour);
  return name.empty() ? std::to_string(colour) : quoted(name);
}

// A list of texts: on one line when it is short, else one text a line.
std::string text_list(const std::vector<std::string>& texts) {
  std::string one = "[";
  for (size_t i = 0; i < texts.size(); ++i) one += (i ? ", " : "") + quoted(texts[i]);
  one += "]";
  if (one.size() <= 72) return one;
  std::string many = "[\n";
  for (const std::string& t : texts) many += "  " + quoted(t) + ",\n";
  return many + "]";
}

template <typename Record>
void put_other_bytes(std::string& out, const Record& record, const DescribeOptions& options) {
  if (!options.other_bytes) return;
  std::vector<ByteRun> runs = other_bytes(record.bytes, described_fields(record));
  if (runs.empty()) return;
  std::vector<std::string> texts;
  texts.reserve(runs.size());
  for (const ByteRun& run : runs) texts.push_back(format_byte_run(run));
  out += "other_bytes = " + text_list(texts) + "\n";
}

// A decimal text that a number gives back exactly.
bool is_plain_number(const std::string& text) {
  if (text.empty()) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size() || (text[i] == '0' && text.size() > i + 1) || (i == 1 && text == "-0"))
    return false;
  for (size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  return true;
}

void put_animation(std::string& out, const AnimationRecord& r, bool nested,
                   const DescribeOptions& options) {
  if (!nested) out += "menu = " + quoted(r.menu_name()) + "\n";
  std::string style = bar_style_name(r.bar_style());
  out += "style = " + (style.empty() ? std::to_string(r.bar_style()) : quoted(style)) + "\n";
  out += "foreground = " + colour_value(r.foreground()) + "\n";
  out += "background = " + colour_value(r.background()) + "\n";
  out += "start_column = " + std::to_string(r.start_column()) + "\n";
  out += "end_column = " + std::to_string(r.end_column()) + "\n";
  out += "row = " + std::to_string(r.row()) + "\n";
  int last = AnimationRecord::kTextLines;
  while (last > 0 && r.text_line(last).empty()) --last;
  if (last > 0) {
    std::vector<std::string> lines;
    for (int i = 1; i <= last; ++i) lines.push_back(r.text_line(i));
    out += "lines = " + text_list(lines) + "\n";
  }
  if (!r.animation_file().empty()) out += "file = " + quoted(r.animation_file()) + "\n";
  put_other_bytes(out, r, options);
}

void put_menu(std::string& out, const MenuConfigRecord& r, const AnimationRecord* animation,
              const DescribeOptions& options) {
  out += "\n[[menu]]\n";
  out += "name = " + quoted(r.menu_name()) + "\n";
  out += "screen_file = " + quoted(r.screen_file()) + "\n";
  char escape = r.escape_key();
  out += "escape_key = " + quoted(escape ? std::string(1, escape) : "") + "\n";
  out += "bar_foreground = " + colour_value(r.bar_foreground()) + "\n";
  out += "bar_background = " + colour_value(r.bar_background()) + "\n";
  out += "entry_foreground = " + colour_value(r.entry_foreground()) + "\n";
  out += "entry_background = " + colour_value(r.entry_background()) + "\n";
  uint8_t animated = r.animated();
  out += "animated = " +
         (animated == 0   ? std::string("false")
          : animated == 1 ? "true"
                          : std::to_string(animated)) +
         "\n";
  int n = entry_count(r);
  out += n == 0 ? "entries = [" : "entries = [\n";
  for (int i = 1; i <= n; ++i) {
    out += "  { key = " + quoted(std::string(1, r.slot_key(i))) +
           ", column = " + std::to_string(r.slot_column(i)) +
           ", row = " + std::to_string(r.slot_row(i)) + ", label = " + quoted(r.slot_label(i)) +
           " },\n";
  }
  out += "]\n";
  put_other_bytes(out, r, options);
  if (animation) {
    out += "\n[menu.animation]\n";
    put_animation(out, *animation, true, options);
  }
}

void put_jump_menu(std::string& out, const JumpMenuRecord& r, const DescribeOptions& options) {
  out += "\n[[jump]]\n";
  out += "menu = " + quoted(r.menu_name()) + "\n";
  out += "description = " + quoted(r.description()) + "\n";
  std::string security = r.security();
  out += "security = " + (is_plain_number(security) ? security : quoted(security)) + "\n";
  const char* keys[] = {"flags_a", "flags_b", "flags_c", "flags_d"};
  for (int set = 0; set < 4; ++set)
    if (!r.flags(set).empty()) out += std::string(keys[set]) + " = " + quoted(r.flags(set)) + "\n";
  put_other_bytes(out, r, options);
}

void put_question(std::string& out, const QuizRecord& r, const DescribeOptions& options) {
  out += "\n[[quiz]]\n";
  out += "question = " + quoted(r.question()) + "\n";
  out += "answers = " + text_list({r.answer(1), r.answer(2), r.answer(3), r.answer(4)}) + "\n";
  out += "right_answer = " + std::to_string(r.right_answer()) + "\n";
  put_other_bytes(out, r, options);
}

// Which ANIMATE.DAT records the description shows inside their menus: from the
// first on, each goes to the next menu of its name after the one the previous
// record went to; from the first that finds none, all are listed on their own.
// Compiling lists the menus' animations first, in menu order, so the file's
// order comes back.
std::vector<const AnimationRecord*> nest_animations(const DoorData& data, size_t& nested_count) {
  std::vector<const AnimationRecord*> by_menu(data.menus.size(), nullptr);
  size_t next_menu = 0;
  nested_count = 0;
  for (const AnimationRecord& a : data.animations) {
    size_t m = next_menu;
    while (m < data.menus.size() && data.menus[m].menu_name() != a.menu_name()) ++m;
    if (m == data.menus.size()) break;
    by_menu[m] = &a;
    next_menu = m + 1;
    ++nested_count;
  }
  return by_menu;
}

const char* kHeading =
    "# Colours: black, blue, green, cyan, red, magenta, brown, light grey, dark grey,\n"
    "#   light blue, light green, light cyan, light red, light magenta, yellow, white,\n"
    "#   or a number. Backgrounds are 0-7.\n"
    "# Labels may hold pipe colour codes: \"|\" and two digits set the foreground.\n"
    "# Animation styles: \"scrolling text\", \"wave\", \"pulse\", \"ansi file\".\n"
    "# other_bytes: bytes of a record that no field covers, as \"OFFSET: HH HH ...\",\n"
    "#   kept so that the files come back byte for byte.\n";

}  // namespace FILE_LOCAL
}  // namespace

std::string describe(const DoorData& data, const DescribeOptions& options) {
  std::string out =
      "# The door's configuration: menus (TAVISEL.DAT) with their animations\n"
      "# (ANIMATE.DAT), the jump menu (menus.dat) and the pop quiz (POPQUIZ.DAT).\n";
  out += FILE_LOCAL::kHeading;
  size_t nested = 0;
  std::vector<const AnimationRecord*> by_menu = FILE_LOCAL::nest_animations(data, nested);
  for (size_t m = 0; m < data.menus.size(); ++m)
    FILE_LOCAL::put_menu(out, data.menus[m], by_menu[m], options);
  for (size_t a = nested; a < data.animations.size(); ++a) {
    out += "\n[[animation]]\n";
    FILE_LOCAL::put_animation(out, data.animations[a], false, options);
  }
  for (const JumpMenuRecord& j : data.jump_menus) FILE_LOCAL::put_jump_menu(out, j, options);
  for (const QuizRecord& q : data.questions) FILE_LOCAL::put_question(out, q, options);
  return out;
}

std::vector<std::string> describe_warnings(const DoorData& data) {
  std::vector<std::string> out;
  auto note = [&](const char* file, size_t i, const auto& record) {
    for (size_t off : damaged_bytes(record.bytes, described_fields(record)))
      out.push_back(std::string(file) + " record " + std::to_string(i + 1) +
                    ": the length byte at " + std::to_string(off) + " is " +
                    std::to_string(record.bytes[off]) +
                    ", over its text's limit; the description holds the text cut to the limit");
  };
  for (size_t i = 0; i < data.menus.size(); ++i) note(kMenuFile, i, data.menus[i]);
  for (size_t i = 0; i < data.animations.size(); ++i) note(kAnimationFile, i, data.animations[i]);
  for (size_t i = 0; i < data.jump_menus.size(); ++i) note(kJumpMenuFile, i, data.jump_menus[i]);
  for (size_t i = 0; i < data.questions.size(); ++i) note(kQuizFile, i, data.questions[i]);
  return out;
}

}  // namespace setup
