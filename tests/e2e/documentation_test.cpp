// Every setting the door reads, every sysop key it installs, every
// tavisel-setup subcommand and option, and every table and key of the door's
// description are written up where the sysop looks: README.md, the program's
// --help and its man pages. The names come from the
// code and the programs themselves, so a new one without its documentation
// fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bbs/hot_key_state.h"
#include "bbs/hot_keys.h"
#include "door.h"
#include "door/make_door.h"
#include "platform/dos_fs.h"
#include "platform/pc_keys.h"
#include "support/process.h"
#include "tools/chat.h"
#include "tools/user_editor.h"
#ifdef TAVISEL_SETUP_BINARY
#include "description.h"
#endif

namespace {
namespace FILE_LOCAL {

std::string read_source(const std::string& relative) {
  std::ifstream in(std::string(TAVISEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A man page's text with its escaped hyphens plain, so that "Alt\-H" reads "Alt-H".
std::string man_text(const std::string& relative) {
  std::string text = read_source(relative);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '-') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string help_of(const std::vector<std::string>& argv) {
  support::ProcessOptions options;
  options.argv = argv;
  support::RunResult r = support::run_process(options);
  EXPECT_EQ(r.exit_code, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "");
  return r.out;
}

std::set<std::string> matches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it)
    found.insert((*it)[1].str());
  return found;
}

// Whether text names name as a word of its own: TAVISEL_CONSOLE_SOCKET is no
// mention of TAVISEL_CONSOLE, nor --rate of --ra.
bool mentions(const std::string& text, const std::string& name) {
  auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !word_char(text[at - 1]) || !word_char(name.front())) &&
        (end == text.size() || !word_char(text[end])))
      return true;
  }
  return false;
}

struct Place {
  const char* name;
  std::string text;
};

void expect_everywhere(const std::set<std::string>& names, const std::vector<Place>& places) {
  for (const std::string& name : names)
    for (const Place& place : places)
      EXPECT_TRUE(mentions(place.text, name)) << name << " is missing from " << place.name;
}

// The variables the door reads: the TAVISEL_* rules of the settings module,
// and the ones read by name elsewhere (RA, VokaChat, COLORTERM, ...).
std::set<std::string> door_variables() {
  std::set<std::string> names =
      matches(read_source("src/bbs/settings.cpp"), R"re(\{"(TAVISEL_[A-Z_]+)")re");
  const std::filesystem::path src = std::filesystem::path(TAVISEL_SOURCE_DIR) / "src";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string file = std::filesystem::relative(entry.path(), TAVISEL_SOURCE_DIR).string();
    for (const std::string& name : matches(read_source(file), R"re(env\("([A-Za-z_]+)"\))re"))
      names.insert(name);
  }
  // The command interpreter's two are looked up in turn, not by a call each.
  for (const std::string& name :
       matches(read_source("src/bbs/program_run.cpp"), R"re("(COMSPEC|SHELL)")re"))
    names.insert(name);
  return names;
}

// The text of the man page's section (.SH) named heading, up to the next one.
std::string man_section(const std::string& man, const std::string& heading) {
  const size_t at = man.find("\n.SH " + heading + "\n");
  if (at == std::string::npos) return {};
  return man.substr(at, man.find("\n.SH ", at + 1) - at);
}

// The headings of the items (.TP) of a man page's ENVIRONMENT: ".B NAME" or
// ".BR NAME1 , NAME2", one a line.
std::string environment_items(const std::string& man) {
  std::string items;
  for (const std::string& item :
       matches(man_section(man, "ENVIRONMENT"), R"re(\.TP\n\.BR? ([^\n]*))re"))
    items += item + "\n";
  return items;
}

// The first cells of the rows of the README's table under "### Settings".
std::string readme_setting_rows() {
  const std::string readme = read_source("README.md");
  const size_t at = readme.find("\n### Settings\n");
  if (at == std::string::npos) return {};
  const std::string part = readme.substr(at, readme.find("\n#", at + 1) - at);
  std::string rows;
  for (const std::string& cell : matches(part, R"re(\n\| ([^|\n]*) \|)re")) rows += cell + "\n";
  return rows;
}

TEST(Documentation, EverySettingOfTheDoor) {
  const std::set<std::string> names = door_variables();
  for (const char* expected :
       {"TAVISEL_HOME", "TAVISEL_LINK", "RA", "VokaChat", "COLORTERM", "COMSPEC"})
    ASSERT_TRUE(names.count(expected)) << expected << ": the names are no longer found in the code";
  expect_everywhere(
      names, {{"the README's table of settings", readme_setting_rows()},
              {"tavisel --help", help_of({TAVISEL_BINARY, "--help"})},
              {"man/tavisel.1's ENVIRONMENT", environment_items(man_text("man/tavisel.1"))}});
}

// The variables the scripts, the benchmarks and the fuzz harness read are the
// developer's: they are written up in the README.
TEST(Documentation, EveryVariableOfTheScripts) {
  std::set<std::string> names;
  for (const char* dir : {"scripts", "bench", "fuzz"}) {
    const std::filesystem::path path = std::filesystem::path(TAVISEL_SOURCE_DIR) / dir;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (!entry.is_regular_file()) continue;
      const std::string file = std::filesystem::relative(entry.path(), TAVISEL_SOURCE_DIR).string();
      for (const std::string& name :
           matches(read_source(file), R"re((?:\$\{|getenv\(")(TAVISEL_[A-Z_]+))re"))
        names.insert(name);
    }
  }
  ASSERT_TRUE(names.count("TAVISEL_SKIP_SANITIZE"))
      << "the names are no longer found in the scripts";
  expect_everywhere(names, {{"README.md", read_source("README.md")}});
}

// The scripts that take --help name there every variable they read.
TEST(Documentation, EveryVariableOfAScriptInItsHelp) {
  size_t with_help = 0;
  for (const char* dir : {"scripts", "bench", "fuzz"}) {
    const std::filesystem::path path = std::filesystem::path(TAVISEL_SOURCE_DIR) / dir;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (!entry.is_regular_file() || entry.path().has_extension()) continue;
      const std::string file = std::filesystem::relative(entry.path(), TAVISEL_SOURCE_DIR).string();
      const std::string text = read_source(file);
      if (text.find("--help)") == std::string::npos) continue;
      ++with_help;
      SCOPED_TRACE(file);
      const std::string help = help_of({"/bin/bash", entry.path().string(), "--help"});
      expect_everywhere(matches(text, R"re(\$\{(TAVISEL_[A-Z_]+))re"), {{"its --help", help}});
    }
  }
  ASSERT_GT(with_help, 0u) << "no script with --help found";
}

// The name the documents give a key code; empty for one they have no name for.
std::string key_name(uint8_t code) {
  for (char c = 'A'; c <= 'Z'; ++c)
    if (pc_key::alt_letter(c) == code) return std::string("Alt-") + c;
  for (int n = 1; n <= 10; ++n)
    if (pc_key::alt_function_key(n) == code) return "Alt-F" + std::to_string(n);
  if (code == pc_key::kUp) return "Up";
  if (code == pc_key::kDown) return "Down";
  return {};
}

TEST(Documentation, EverySysopKey) {
  std::unique_ptr<Door> made = door::make_door();
  Door& door = *made;
  bbs::install_door_hot_keys(door);
  tools::install_chat_hot_key(door);
  tools::install_user_editor_hot_key(door);
  // The menu door's own: the jump menu (with menus.dat) and the pop quiz.
  std::set<std::string> names = {"Alt-M", "Alt-P", "F1-F10"};
  for (size_t code = 0; code < door.hot->hot_key_table.size(); ++code) {
    if (!door.hot->hot_key_table[code]) continue;
    std::string name = key_name(static_cast<uint8_t>(code));
    ASSERT_FALSE(name.empty()) << "hot key " << code << " has no name in this test";
    // The documents name the ten together from the first.
    if (name.rfind("Alt-F", 0) == 0) name = "Alt-F1";
    names.insert(name);
  }
  expect_everywhere(names, {{"README.md", read_source("README.md")},
                            {"tavisel --help", help_of({TAVISEL_BINARY, "--help"})},
                            {"man/tavisel.1", man_text("man/tavisel.1")}});
}

#ifdef TAVISEL_SETUP_BINARY

// The text of the man page's subsection whose heading names heading, up to
// the next heading; empty when there is none.
std::string man_subsection(const std::string& man, const std::string& heading) {
  for (size_t at = man.find("\n.SS "); at != std::string::npos; at = man.find("\n.SS ", at + 1)) {
    const size_t line_end = man.find('\n', at + 1);
    if (man.substr(at, line_end - at).find(heading) == std::string::npos) continue;
    const size_t next = std::min(man.find("\n.SS ", line_end), man.find("\n.SH ", line_end));
    return man.substr(at, next == std::string::npos ? std::string::npos : next - at);
  }
  return {};
}

// Every table and key that compile reads (and decompile writes) is described
// in tavisel.toml(5), in the table's own subsection, as a .TP item of its
// own; and no item there names a key that compile does not know.
TEST(Documentation, EveryTableAndKeyOfTheDescription) {
  const std::string man = man_text("man/tavisel.toml.5");
  ASSERT_FALSE(setup::description_tables().empty());
  for (const setup::DescriptionTable& table : setup::description_tables()) {
    const std::string heading(table.heading);
    SCOPED_TRACE(heading);
    const std::string section = man_subsection(man, heading);
    ASSERT_FALSE(section.empty()) << "tavisel.toml(5) has no .SS heading naming it";
    const std::set<std::string> items = matches(section, R"re(\.T[PQ]\n\.B ([a-z_]+)(?=\n))re");
    for (std::string_view key : table.keys)
      EXPECT_TRUE(items.count(std::string(key))) << key << " is not described";
    // The subsection may describe the tables its heading names together.
    for (const std::string& item : items) {
      bool known = false;
      for (const setup::DescriptionTable& t : setup::description_tables()) {
        if (section.substr(0, section.find('\n', 1)).find(t.heading) == std::string::npos) continue;
        for (std::string_view key : t.keys) known = known || key == item;
      }
      EXPECT_TRUE(known) << item << " is described, but compile knows no such key here";
    }
  }
}

// What the man page says of one key of a subsection: from its .B line to the
// next item (the description that a .TQ group shares included).
std::string man_item(const std::string& section, const std::string& key) {
  size_t at = section.find(".TP\n.B " + key + "\n");
  if (at == std::string::npos) at = section.find(".TQ\n.B " + key + "\n");
  if (at == std::string::npos) return {};
  return section.substr(at, section.find("\n.TP\n", at + 1) - at);
}

// The limits tavisel.toml(5) gives are the parser's: a text of the stated
// length is taken and one character more refused, and so for the ends of
// each stated range. "@" in a snippet stands for the value.
TEST(Documentation, TheDescriptionsLimitsAreThoseTheManPageStates) {
  const std::string man = man_text("man/tavisel.toml.5");
  const std::string menu = "[[menu]]\nname = \"M\"\n";
  const std::string quiz = "[[quiz]]\nanswers = [\"a\", \"b\", \"c\", \"d\"]\n";
  struct Text {
    const char* heading;
    const char* key;
    std::string snippet;
    size_t max;
  } texts[] = {
      {"[[menu]]", "name", "[[menu]]\nname = @\n", 8},
      {"[[menu]]", "screen_file", menu + "screen_file = @\n", 255},
      {"entries", "label", menu + "entries = [{ key = \"A\", column = 1, row = 1, label = @ }]\n",
       80},
      {"[menu.animation]", "lines", menu + "[menu.animation]\nlines = [@]\n", 80},
      {"[menu.animation]", "file", menu + "[menu.animation]\nfile = @\n", 255},
      {"[[animation]]", "menu", "[[animation]]\nmenu = @\n", 8},
      {"[[jump]]", "menu", "[[jump]]\nmenu = @\n", 8},
      {"[[jump]]", "description", "[[jump]]\nmenu = \"M\"\ndescription = @\n", 20},
      {"[[jump]]", "security", "[[jump]]\nmenu = \"M\"\nsecurity = @\n", 5},
      {"[[jump]]", "flags_a", "[[jump]]\nmenu = \"M\"\nflags_a = @\n", 8},
      {"[[quiz]]", "question", quiz + "question = @\n", 255},
      {"[[quiz]]", "answers", "[[quiz]]\nanswers = [@, \"b\", \"c\", \"d\"]\n", 255},
  };
  auto parses = [](std::string snippet, const std::string& value) {
    snippet.replace(snippet.find('@'), 1, value);
    return setup::parse_description(snippet, "t.toml").ok();
  };
  for (const Text& t : texts) {
    SCOPED_TRACE(std::string(t.heading) + " " + t.key);
    EXPECT_TRUE(parses(t.snippet, "\"" + std::string(t.max, 'x') + "\""));
    EXPECT_FALSE(parses(t.snippet, "\"" + std::string(t.max + 1, 'x') + "\""));
    const std::string item = man_item(man_subsection(man, t.heading), t.key);
    EXPECT_NE(item.find("up to " + std::to_string(t.max) + " characters"), std::string::npos)
        << item;
  }
  struct Range {
    const char* heading;
    const char* key;
    std::string snippet;
    long min, max;
  } ranges[] = {
      {"[[menu]]", "bar_foreground", menu + "bar_foreground = @\n", 0, 255},
      {"[[menu]]", "entry_background", menu + "entry_background = @\n", 0, 255},
      {"[[menu]]", "animated", menu + "animated = @\n", 0, 255},
      {"entries", "column", menu + "entries = [{ key = \"A\", column = @, row = 1 }]\n", -32768,
       32767},
      {"entries", "row", menu + "entries = [{ key = \"A\", column = 1, row = @ }]\n", -32768,
       32767},
      {"[menu.animation]", "style", menu + "[menu.animation]\nstyle = @\n", 0, 255},
      {"[menu.animation]", "foreground", menu + "[menu.animation]\nforeground = @\n", 0, 65535},
      {"[menu.animation]", "end_column", menu + "[menu.animation]\nend_column = @\n", -32768,
       32767},
      {"[[jump]]", "security", "[[jump]]\nmenu = \"M\"\nsecurity = @\n", -9999, 99999},
      {"[[quiz]]", "right_answer", quiz + "right_answer = @\n", -128, 127},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::string(r.heading) + " " + r.key);
    EXPECT_TRUE(parses(r.snippet, std::to_string(r.min)));
    EXPECT_TRUE(parses(r.snippet, std::to_string(r.max)));
    EXPECT_FALSE(parses(r.snippet, std::to_string(r.min - 1)));
    EXPECT_FALSE(parses(r.snippet, std::to_string(r.max + 1)));
    const std::string item = man_item(man_subsection(man, r.heading), r.key);
    EXPECT_TRUE(mentions(item, std::to_string(r.max))) << item;
    if (r.min < 0) {
      EXPECT_NE(item.find(std::to_string(r.min)), std::string::npos) << item;
    }
  }
}

// The lines of a CLI11 help's section (Subcommands:, Options:): the first word of each.
std::vector<std::string> section_words(const std::string& help, const std::string& section) {
  std::vector<std::string> words;
  std::istringstream in(help);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == section) {
      inside = true;
    } else if (inside && line.empty()) {
      inside = false;
    } else if (inside && line.rfind("  ", 0) == 0 && line[2] != ' ') {
      words.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return words;
}

// The variables tavisel-setup reads are items of its man page's ENVIRONMENT
// and written up in the README's part on the tool.
TEST(Documentation, EveryVariableOfTheSetupTool) {
  std::set<std::string> names;
  const std::filesystem::path setup = std::filesystem::path(TAVISEL_SOURCE_DIR) / "setup";
  for (const auto& entry : std::filesystem::directory_iterator(setup)) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string text = read_source("setup/" + entry.path().filename().string());
    for (const std::string& name : matches(text, R"re(environment\("([A-Za-z_]+)"\))re"))
      names.insert(name);
    if (text.find("environment(platform::DosFs::kDriveSetting)") != std::string::npos)
      names.insert(platform::DosFs::kDriveSetting);
  }
  ASSERT_TRUE(names.count("TAVISEL_DRIVES")) << "the names are no longer found in the code";
  const std::string items = environment_items(man_text("man/tavisel-setup.1"));
  const std::string readme = read_source("README.md");
  const std::string tool_part =
      readme.substr(readme.find("\n## tavisel-setup\n"),
                    readme.find("\n## Installing\n") - readme.find("\n## tavisel-setup\n"));
  for (const std::string& name : names) {
    EXPECT_TRUE(mentions(items, name)) << name << " is no item of tavisel-setup(1)'s ENVIRONMENT";
    EXPECT_TRUE(mentions(tool_part, name)) << name << " is missing from the README's tavisel-setup";
  }
}

TEST(Documentation, EverySubcommandAndOptionOfTheSetupTool) {
  const std::string readme = read_source("README.md");
  const std::string man = man_text("man/tavisel-setup.1");
  const std::vector<std::string> commands =
      section_words(help_of({TAVISEL_SETUP_BINARY, "--help"}), "Subcommands:");
  ASSERT_FALSE(commands.empty()) << "no subcommands found in tavisel-setup --help";
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(mentions(readme, "tavisel-setup " + command)) << "README.md";
    EXPECT_NE(man.find(".B tavisel-setup " + command), std::string::npos) << "man synopsis";
    EXPECT_NE(man.find(".B " + command + "\n"), std::string::npos) << "man description";
    // "-o,--output" and the like: one spelling is enough.
    for (const std::string& option :
         section_words(help_of({TAVISEL_SETUP_BINARY, command, "--help"}), "Options:")) {
      if (option == "-h,--help") continue;
      for (const Place& place : {Place{"README.md", readme}, Place{"the man page", man}}) {
        bool found = false;
        std::istringstream spellings(option);
        for (std::string spelling; std::getline(spellings, spelling, ',');)
          found = found || mentions(place.text, spelling);
        EXPECT_TRUE(found) << option << " is missing from " << place.name;
      }
    }
  }
}

#endif

}  // namespace FILE_LOCAL
}  // namespace
