// Reading the description: TOML through toml++, texts from UTF-8 to CP437,
// colours by name or number, every mistake reported with its line.
#include <toml++/toml.h>

#include <optional>
#include <string>
#include <vector>

#include "colours.h"
#include "cp437_text.h"
#include "described_fields.h"
#include "description.h"

namespace setup {

const std::vector<DescriptionTable>& description_tables() {
  static const std::vector<DescriptionTable> tables = {
      {"[[menu]]",
       {"name", "screen_file", "escape_key", "bar_foreground", "bar_background", "entry_foreground",
        "entry_background", "animated", "entries", "animation", "other_bytes"}},
      {"entries", {"key", "column", "row", "label"}},
      {"[menu.animation]",
       {"style", "foreground", "background", "start_column", "end_column", "row", "lines", "file",
        "other_bytes"}},
      {"[[animation]]",
       {"menu", "style", "foreground", "background", "start_column", "end_column", "row", "lines",
        "file", "other_bytes"}},
      {"[[jump]]",
       {"menu", "description", "security", "flags_a", "flags_b", "flags_c", "flags_d",
        "other_bytes"}},
      {"[[quiz]]", {"question", "answers", "right_answer", "other_bytes"}},
  };
  return tables;
}

namespace {
namespace FILE_LOCAL {

const std::vector<std::string_view>& keys_of(std::string_view heading) {
  for (const DescriptionTable& t : description_tables())
    if (t.heading == heading) return t.keys;
  static const std::vector<std::string_view> none;
  return none;
}

class Parser {
 public:
  Parser(std::string_view source, std::vector<std::string>& errors)
      : source_(source), errors_(errors) {}

  // The lines of the last menu's entries, by entry from 1.
  std::vector<int> entry_lines;

  void error(const toml::node* at, const std::string& where, std::string_view key,
             const std::string& message) {
    std::string line;
    if (at && at->source().begin.line > 0) line = std::to_string(at->source().begin.line) + ":";
    std::string text = source_ + ":" + line + " " + where;
    if (!key.empty()) text += (where.empty() ? "" : ": ") + std::string(key);
    errors_.push_back(text + ": " + message);
  }

  // Reports every key of the table that is not one of `known`.
  void only_keys(const toml::table& table, const std::string& where,
                 const std::vector<std::string_view>& known) {
    for (auto&& [key, node] : table) {
      bool ok = false;
      for (std::string_view k : known) ok = ok || key.str() == k;
      if (ok) continue;
      std::string list;
      for (std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      error(&node, where, key.str(), "unknown key (known here: " + list + ")");
    }
  }

  // A text of at most max CP437 characters.
  std::optional<std::string> text(const toml::node* node, const std::string& where,
                                  std::string_view key, size_t max) {
    if (!node) return std::string();
    const auto* s = node->as_string();
    if (!s) {
      error(node, where, key, "expected a text in double quotes");
      return std::nullopt;
    }
    std::string bad;
    auto bytes = utf8_to_cp437(s->get(), &bad);
    if (!bytes) {
      error(node, where, key, "\"" + bad + "\" has no character in code page 437");
      return std::nullopt;
    }
    if (bytes->size() > max) {
      error(node, where, key,
            "is " + std::to_string(bytes->size()) + " characters; the field holds " +
                std::to_string(max));
      return std::nullopt;
    }
    return bytes;
  }

  std::optional<int64_t> integer(const toml::node* node, const std::string& where,
                                 std::string_view key, int64_t min, int64_t max) {
    if (!node) return 0;
    const auto* i = node->as_integer();
    if (!i || i->get() < min || i->get() > max) {
      error(node, where, key,
            "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
      return std::nullopt;
    }
    return i->get();
  }

  // A colour: a name ("light red") or a number up to max.
  std::optional<int64_t> colour(const toml::node* node, const std::string& where,
                                std::string_view key, int64_t max) {
    if (node && node->is_string()) {
      auto c = colour_by_name(node->as_string()->get());
      if (!c) error(node, where, key, "unknown colour \"" + node->as_string()->get() + "\"");
      return c;
    }
    if (node && !node->is_integer()) {
      error(node, where, key, "expected a colour name or a number");
      return std::nullopt;
    }
    return integer(node, where, key, 0, max);
  }

  // A key: one character, or "" for none when allowed.
  std::optional<char> key_char(const toml::node* node, const std::string& where,
                               std::string_view key, bool allow_none) {
    auto t = text(node, where, key, 1);
    if (!t) return std::nullopt;
    if (t->empty() || (*t)[0] == 0) {
      if (allow_none) return '\0';
      error(node, where, key,
            node ? "an entry needs a key (a key 0 would end the list of entries)" : "missing");
      return std::nullopt;
    }
    return (*t)[0];
  }

  template <size_t N>
  void other_bytes(const toml::node* node, const std::string& where, std::array<uint8_t, N>& record,
                   const Described<N>& described) {
    if (!node) return;
    const auto* list = node->as_array();
    if (!list) {
      error(node, where, "other_bytes", "expected a list of texts \"OFFSET: HH HH ...\"");
      return;
    }
    std::vector<ByteRun> runs;
    for (const toml::node& item : *list) {
      std::string message;
      const auto* s = item.as_string();
      auto run = s ? parse_byte_run(s->get(), N, message) : std::nullopt;
      if (!s) message = "expected a text \"OFFSET: HH HH ...\"";
      if (!run) {
        error(&item, where, "other_bytes", message);
        continue;
      }
      runs.push_back(*run);
    }
    apply_other_bytes(record, described, runs);
  }

  std::optional<MenuConfigRecord> menu(const toml::table& t, const std::string& where,
                                       std::optional<AnimationRecord>& animation) {
    only_keys(t, where, keys_of("[[menu]]"));
    size_t before = errors_.size();
    MenuConfigRecord r;
    auto name = required_text(t, where, "name", 8);
    auto screen = text(t.get("screen_file"), where, "screen_file", 255);
    auto escape = key_char(t.get("escape_key"), where, "escape_key", true);
    auto bar_fg = colour(t.get("bar_foreground"), where, "bar_foreground", 255);
    auto bar_bg = colour(t.get("bar_background"), where, "bar_background", 255);
    auto entry_fg = colour(t.get("entry_foreground"), where, "entry_foreground", 255);
    auto entry_bg = colour(t.get("entry_background"), where, "entry_background", 255);
    std::optional<int64_t> animated = 0;
    if (const toml::node* a = t.get("animated"); a && a->is_boolean())
      animated = a->as_boolean()->get() ? 1 : 0;
    else
      animated = integer(a, where, "animated", 0, 255);
    if (name) r.set_menu_name(*name);
    if (screen) r.set_screen_file(*screen);
    if (escape) r.set_escape_key(*escape);
    if (bar_fg) r.set_bar_foreground(static_cast<uint8_t>(*bar_fg));
    if (bar_bg) r.set_bar_background(static_cast<uint8_t>(*bar_bg));
    if (entry_fg) r.set_entry_foreground(static_cast<uint8_t>(*entry_fg));
    if (entry_bg) r.set_entry_background(static_cast<uint8_t>(*entry_bg));
    if (animated) r.set_animated(static_cast<uint8_t>(*animated));
    entries(t.get("entries"), where, r);
    if (const toml::node* a = t.get("animation")) {
      if (const auto* at = a->as_table()) {
        animation = animation_record(*at, where + ", animation", name.value_or(""));
      } else {
        error(a, where, "animation", "expected a table ([menu.animation])");
      }
    }
    other_bytes(t.get("other_bytes"), where, r.bytes, described_fields(r));
    if (errors_.size() != before) return std::nullopt;
    return r;
  }

  void entries(const toml::node* node, const std::string& where, MenuConfigRecord& r) {
    if (!node) return;
    const auto* list = node->as_array();
    if (!list) {
      error(node, where, "entries", "expected a list of entries { key, column, row, label }");
      return;
    }
    if (list->size() > static_cast<size_t>(MenuConfigRecord::kSlots)) {
      error(node, where, "entries",
            "has " + std::to_string(list->size()) + " entries; a menu holds at most 30");
      return;
    }
    int i = 0;
    entry_lines.assign(list->size() + 1, 0);
    for (const toml::node& item : *list) {
      ++i;
      entry_lines[static_cast<size_t>(i)] = static_cast<int>(item.source().begin.line);
      std::string at = where + ", entry " + std::to_string(i);
      const auto* e = item.as_table();
      if (!e) {
        error(&item, at, "",
              "expected a table { key = ..., column = ..., row = ..., label = ... }");
        continue;
      }
      only_keys(*e, at, keys_of("entries"));
      auto key = key_char(e->get("key"), at, "key", false);
      auto column = integer(e->get("column"), at, "column", -32768, 32767);
      auto row = integer(e->get("row"), at, "row", -32768, 32767);
      auto label = text(e->get("label"), at, "label", MenuConfigRecord::kLabelMax);
      if (key) r.set_slot_key(i, *key);
      if (column) r.set_slot_column(i, static_cast<int16_t>(*column));
      if (row) r.set_slot_row(i, static_cast<int16_t>(*row));
      if (label) r.set_slot_label(i, *label);
    }
  }

  std::optional<AnimationRecord> animation_record(const toml::table& t, const std::string& where,
                                                  std::optional<std::string> menu_name) {
    size_t before = errors_.size();
    AnimationRecord r;
    if (menu_name) {
      only_keys(t, where, keys_of("[menu.animation]"));
      r.set_menu_name(*menu_name);
    } else {
      only_keys(t, where, keys_of("[[animation]]"));
      if (auto name = required_text(t, where, "menu", 8)) r.set_menu_name(*name);
    }
    std::optional<int64_t> style = 0;
    if (const toml::node* s = t.get("style"); s && s->is_string()) {
      style = bar_style_by_name(s->as_string()->get());
      if (!style)
        error(s, where, "style",
              "unknown style \"" + s->as_string()->get() +
                  "\" (scrolling text, wave, pulse, ansi file, or a number)");
    } else {
      style = integer(s, where, "style", 0, 255);
    }
    auto fg = colour(t.get("foreground"), where, "foreground", 65535);
    auto bg = colour(t.get("background"), where, "background", 65535);
    auto start = integer(t.get("start_column"), where, "start_column", -32768, 32767);
    auto end = integer(t.get("end_column"), where, "end_column", -32768, 32767);
    auto row = integer(t.get("row"), where, "row", -32768, 32767);
    auto file = text(t.get("file"), where, "file", AnimationRecord::kAnimationFileMax);
    if (style) r.set_bar_style(static_cast<uint8_t>(*style));
    if (fg) r.set_foreground(static_cast<uint16_t>(*fg));
    if (bg) r.set_background(static_cast<uint16_t>(*bg));
    if (start) r.set_start_column(static_cast<int16_t>(*start));
    if (end) r.set_end_column(static_cast<int16_t>(*end));
    if (row) r.set_row(static_cast<int16_t>(*row));
    if (file) r.set_animation_file(*file);
    if (const toml::node* lines = t.get("lines")) {
      const auto* list = lines->as_array();
      if (!list || list->size() > static_cast<size_t>(AnimationRecord::kTextLines)) {
        error(lines, where, "lines", "expected a list of at most 6 texts");
      } else {
        int i = 0;
        for (const toml::node& line : *list) {
          auto value =
              text(&line, where, "line " + std::to_string(++i), AnimationRecord::kTextLineMax);
          if (value) r.set_text_line(i, *value);
        }
      }
    }
    other_bytes(t.get("other_bytes"), where, r.bytes, described_fields(r));
    if (errors_.size() != before) return std::nullopt;
    return r;
  }

  std::optional<JumpMenuRecord> jump_menu(const toml::table& t, const std::string& where) {
    only_keys(t, where, keys_of("[[jump]]"));
    size_t before = errors_.size();
    JumpMenuRecord r;
    if (auto name = required_text(t, where, "menu", 8)) r.set_menu_name(*name);
    if (auto d = text(t.get("description"), where, "description", JumpMenuRecord::kDescriptionMax))
      r.set_description(*d);
    // A number is written as its decimal text; a text is kept as it stands.
    if (const toml::node* s = t.get("security"); s && s->is_string()) {
      if (auto v = text(s, where, "security", JumpMenuRecord::kSecurityMax)) r.set_security(*v);
    } else if (s) {
      if (auto v = integer(s, where, "security", -9999, 99999)) r.set_security(std::to_string(*v));
    }
    const char* flag_keys[] = {"flags_a", "flags_b", "flags_c", "flags_d"};
    for (int set = 0; set < 4; ++set)
      if (auto f = text(t.get(flag_keys[set]), where, flag_keys[set], JumpMenuRecord::kFlagsMax))
        r.set_flags(set, *f);
    other_bytes(t.get("other_bytes"), where, r.bytes, described_fields(r));
    if (errors_.size() != before) return std::nullopt;
    return r;
  }

  std::optional<QuizRecord> question(const toml::table& t, const std::string& where) {
    only_keys(t, where, keys_of("[[quiz]]"));
    size_t before = errors_.size();
    QuizRecord r;
    if (auto q = text(t.get("question"), where, "question", QuizRecord::kTextMax))
      r.set_question(*q);
    const toml::node* answers = t.get("answers");
    const auto* list = answers ? answers->as_array() : nullptr;
    if (!list || list->size() != 4) {
      error(answers ? answers : &t, where, "answers", "expected a list of four texts");
    } else {
      int i = 0;
      for (const toml::node& a : *list) {
        ++i;
        if (auto v = text(&a, where, "answer " + std::to_string(i), QuizRecord::kTextMax))
          r.set_answer(i, *v);
      }
    }
    if (auto right = integer(t.get("right_answer"), where, "right_answer", -128, 127))
      r.set_right_answer(static_cast<int8_t>(*right));
    other_bytes(t.get("other_bytes"), where, r.bytes, described_fields(r));
    if (errors_.size() != before) return std::nullopt;
    return r;
  }

  // The tables of a top-level list ([[menu]] and the like).
  std::vector<const toml::table*> tables(const toml::table& root, std::string_view key) {
    std::vector<const toml::table*> out;
    const toml::node* node = root.get(key);
    if (!node) return out;
    const auto* list = node->as_array();
    if (!list) {
      error(node, "", key, "expected a list of tables ([[" + std::string(key) + "]])");
      return out;
    }
    for (const toml::node& item : *list) {
      if (const auto* t = item.as_table())
        out.push_back(t);
      else
        error(&item, "", key, "expected a table");
    }
    return out;
  }

 private:
  std::optional<std::string> required_text(const toml::table& t, const std::string& where,
                                           std::string_view key, size_t max) {
    const toml::node* node = t.get(key);
    if (!node) {
      error(&t, where, key, "missing");
      return std::nullopt;
    }
    return text(node, where, key, max);
  }

  std::string source_;
  std::vector<std::string>& errors_;
};

// "menu 2 (MAIN)": where a record stands in the description.
std::string menu_where(const char* kind, size_t i, const toml::table& t, const char* name_key) {
  std::string where = std::string(kind) + " " + std::to_string(i);
  if (const toml::node* n = t.get(name_key); n && n->is_string())
    where += " (" + n->as_string()->get() + ")";
  return where;
}

// The line (from 1) where a string opens that is never closed, as TOML
// reads strings: "..." and '...' end on their line, """ and ''' may run on;
// 0 when every string is closed.
int unclosed_string_line(std::string_view text) {
  int line = 1, opened_at = 0;
  char quote = 0;      // the open string's quote, 0 outside strings
  bool multi = false;  // a triple-quoted string
  bool comment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    auto triple = [&](char q) { return text.compare(i, 3, std::string(3, q)) == 0; };
    if (c == '\n') {
      ++line;
      comment = false;
      if (quote && !multi) return opened_at;
      continue;
    }
    if (comment) continue;
    if (!quote) {
      if (c == '#') {
        comment = true;
      } else if (c == '"' || c == '\'') {
        quote = c;
        multi = triple(c);
        opened_at = line;
        if (multi) i += 2;
      }
      continue;
    }
    if (c == '\\' && quote == '"') {
      ++i;  // an escaped character, a quote included
      if (i < text.size() && text[i] == '\n') ++line;
      continue;
    }
    if (c == quote && (!multi || triple(c))) {
      if (multi) i += 2;
      quote = 0;
    }
  }
  return quote ? opened_at : 0;
}

}  // namespace FILE_LOCAL
}  // namespace

ParseResult parse_description(std::string_view text, std::string_view source_name) {
  ParseResult result;
  FILE_LOCAL::Parser p(source_name, result.errors);
  toml::table root;
  try {
    root = toml::parse(text, source_name);
  } catch (const toml::parse_error& e) {
    // A quote left open is found by the parser only where the line or the
    // file ends: name the line it opens on instead.
    if (int opened = FILE_LOCAL::unclosed_string_line(text); opened > 0) {
      result.errors.push_back(std::string(source_name) + ":" + std::to_string(opened) +
                              ": a string opened on this line is never closed (a missing "
                              "closing quote?)");
      return result;
    }
    std::string line = e.source().begin.line > 0 ? std::to_string(e.source().begin.line) + ":" : "";
    result.errors.push_back(std::string(source_name) + ":" + line + " " +
                            std::string(e.description()));
    return result;
  }
  p.only_keys(root, "", {"menu", "animation", "jump", "quiz"});  // the [[...]] lists

  // ANIMATE.DAT: the menus' own animations in menu order, then the others.
  size_t i = 0;
  for (const toml::table* t : p.tables(root, "menu")) {
    std::optional<AnimationRecord> animation;
    p.entry_lines.clear();
    if (auto m = p.menu(*t, FILE_LOCAL::menu_where("menu", ++i, *t, "name"), animation)) {
      result.data.menus.push_back(*m);
      const size_t record = result.data.menus.size();
      result.menu_lines[{record, 0}] = static_cast<int>(t->source().begin.line);
      for (size_t e = 1; e < p.entry_lines.size(); ++e)
        result.menu_lines[{record, static_cast<int>(e)}] = p.entry_lines[e];
    }
    if (animation) result.data.animations.push_back(*animation);
  }
  i = 0;
  for (const toml::table* t : p.tables(root, "animation"))
    if (auto a = p.animation_record(*t, FILE_LOCAL::menu_where("animation", ++i, *t, "menu"),
                                    std::nullopt))
      result.data.animations.push_back(*a);
  i = 0;
  for (const toml::table* t : p.tables(root, "jump"))
    if (auto j = p.jump_menu(*t, FILE_LOCAL::menu_where("jump", ++i, *t, "menu")))
      result.data.jump_menus.push_back(*j);
  i = 0;
  for (const toml::table* t : p.tables(root, "quiz"))
    if (auto q = p.question(*t, "quiz " + std::to_string(++i))) result.data.questions.push_back(*q);
  return result;
}

}  // namespace setup
