#include "description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "colours.h"
#include "support/door_files.h"
#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

namespace fx = support::setup_fixtures;
using support::door_files::MenuFields;
using support::door_files::SlotFields;

template <typename Record>
Record from_bytes(const std::string& bytes) {
  Record r;
  EXPECT_EQ(bytes.size(), Record::kSize);
  std::copy_n(bytes.data(), std::min(bytes.size(), Record::kSize),
              reinterpret_cast<char*>(r.bytes.data()));
  return r;
}

template <typename Record>
std::string to_bytes(const Record& r) {
  return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
}

setup::DoorData parsed(const std::string& text) {
  setup::ParseResult r = setup::parse_description(text, "door.toml");
  EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
  return r.data;
}

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A description as a sysop writes it: names in any case, colours by name and
// number, box characters in a label.
const char* kDescription = R"(
[[menu]]
name = "MAIN"
screen_file = "MAINMENU"
escape_key = "G"
bar_foreground = "Light Red"
bar_background = "blue"
entry_foreground = "lightgray"
entry_background = 0
animated = true
entries = [
  { key = "F", column = 10, row = 5, label = "|14F|07iles ═╡" },
  { key = "m", column = 40, row = 5, label = "Mail" },
  { key = "\t", column = 0, row = 0 },
]

[menu.animation]
style = "scrolling text"
foreground = "yellow"
background = 1
start_column = 10
end_column = 70
row = 23
lines = ["Welcome ☺", "", "after the gap"]

[[menu]]
name = "FILES"
screen_file = "C:\\RA\\TXT\\FILES.ANS"
bar_foreground = 30

[[animation]]
menu = "OTHER"
style = "ansi file"
start_column = 1
row = 1
file = "ANIM.ANS"

[[jump]]
menu = "FILES"
description = "File areas"
security = 100
flags_a = "X--X"

[[jump]]
menu = "SYSOP"
description = "Sysop"
security = "abc"

[[quiz]]
question = "Which is right?"
answers = ["one", "two", "three", "four"]
right_answer = 3
)";

TEST(Description, CompileWritesTheFieldsAtTheirOffsets) {
  setup::DoorData data = parsed(kDescription);
  ASSERT_EQ(data.menus.size(), 2u);
  MenuFields main;
  main.menu_name = "MAIN";
  main.screen_file = "MAINMENU";
  main.escape_key = 'G';
  main.bar_foreground = 12;
  main.bar_background = 1;
  main.entry_foreground = 7;
  main.animated = 1;
  main.slots = {{'F', 10, 5, "|14F|07iles \xCD\xB5"}, {'m', 40, 5, "Mail"}, {'\t', 0, 0, ""}};
  EXPECT_EQ(to_bytes(data.menus[0]), support::door_files::menu_record_bytes(main));
  MenuFields files;
  files.menu_name = "FILES";
  files.screen_file = "C:\\RA\\TXT\\FILES.ANS";
  files.bar_foreground = 30;
  EXPECT_EQ(to_bytes(data.menus[1]), support::door_files::menu_record_bytes(files));

  ASSERT_EQ(data.animations.size(), 2u);  // the menu's own first, then the others
  EXPECT_EQ(to_bytes(data.animations[0]),
            fx::animation_record_bytes(
                {"MAIN", 0, 1, 14, 10, 70, 23, {"Welcome \x01", "", "after the gap"}, "", {}}));
  EXPECT_EQ(to_bytes(data.animations[1]),
            fx::animation_record_bytes({"OTHER", 3, 0, 0, 1, 0, 1, {}, "ANIM.ANS", {}}));

  ASSERT_EQ(data.jump_menus.size(), 2u);
  EXPECT_EQ(to_bytes(data.jump_menus[0]),
            fx::jump_menu_record_bytes({"FILES", "File areas", "100", {"X--X", "", "", ""}, {}}));
  EXPECT_EQ(to_bytes(data.jump_menus[1]),
            fx::jump_menu_record_bytes({"SYSOP", "Sysop", "abc", {}, {}}));
  ASSERT_EQ(data.questions.size(), 1u);
  EXPECT_EQ(to_bytes(data.questions[0]),
            fx::quiz_record_bytes({"Which is right?", {"one", "two", "three", "four"}, 3, {}}));
}

TEST(Description, DecompileOfWhatCompileWroteGivesItBack) {
  setup::DoorData data = parsed(kDescription);
  std::string text = setup::describe(data);
  setup::DoorData again = parsed(text);
  EXPECT_TRUE(again == data);
  EXPECT_EQ(setup::describe(again), text);
  // Names, pictures and escapes as the sysop reads them.
  EXPECT_NE(text.find("bar_foreground = \"light red\""), std::string::npos) << text;
  EXPECT_NE(text.find("bar_foreground = 30"), std::string::npos);
  EXPECT_NE(text.find("label = \"|14F|07iles ═╡\""), std::string::npos);
  EXPECT_NE(text.find("{ key = \"\\t\", column = 0, row = 0, label = \"\" }"), std::string::npos);
  EXPECT_NE(text.find("\"Welcome \\u0001\""), std::string::npos);
  EXPECT_NE(text.find("security = 100\n"), std::string::npos);
  EXPECT_NE(text.find("security = \"abc\"\n"), std::string::npos);
  EXPECT_NE(text.find("[menu.animation]"), std::string::npos);
  EXPECT_EQ(text.find("other_bytes = "), std::string::npos);
}

// Records as another tool may leave them: stale text after strings, reserved
// bytes set, slots after the list's end, values outside the valid ranges.
setup::DoorData hand_made() {
  setup::DoorData d;
  MenuFields m;
  m.menu_name = "main";
  m.screen_file = "MAIN";
  m.escape_key = 0;
  m.bar_foreground = 200;
  m.bar_background = 9;
  m.animated = 2;
  m.slots = {{'A', 1, 1, std::string("nul\0in", 6)}, {'\x1B', -3, 30, std::string(80, 'x')}};
  std::string bytes = support::door_files::menu_record_bytes(m);
  fx::poke(bytes, {{12, "stale"},
                   {270 + 86 * 2 + 1, std::string("\x05\x00\x06", 3)},
                   {270 + 86 * 5, "Zjunk"},
                   {2000, std::string("\xFF\x00\xFF", 3)}});
  d.menus.push_back(from_bytes<MenuConfigRecord>(bytes));
  d.menus.push_back(from_bytes<MenuConfigRecord>(support::door_files::menu_record_bytes(
      {"FULL", "F", 'x', 1, 2, 3, 4, 1, std::vector<SlotFields>(30, SlotFields{'k', 2, 3, "l"})})));

  d.animations.push_back(from_bytes<AnimationRecord>(fx::animation_record_bytes(
      {"ZZZ", 9, 0x1234, 300, -1, 999, 7, {"", "b"}, "", {{20, "\x07"}, {700, "leftover"}}})));
  d.animations.push_back(from_bytes<AnimationRecord>(
      fx::animation_record_bytes({"FULL", 1, 0, 15, 0, 0, 0, {}, "", {}})));
  d.animations.push_back(from_bytes<AnimationRecord>(
      fx::animation_record_bytes({"main", 2, 4, 4, 0, 0, 0, {}, "", {}})));

  d.jump_menus.push_back(from_bytes<JumpMenuRecord>(fx::jump_menu_record_bytes(
      {"MAIL", "Mail", " 007", {"x", "", "--X", ""}, {{30, "reserved!!"}}})));
  d.jump_menus.push_back(
      from_bytes<JumpMenuRecord>(fx::jump_menu_record_bytes({"X", "", "-0", {}, {}})));
  d.questions.push_back(from_bytes<QuizRecord>(
      fx::quiz_record_bytes({"q\"uote\\", {"\x01\xC4", "\r\n", "", "4"}, -7, {{0, "\x12\x34"}}})));
  return d;
}

TEST(Description, HandMadeRecordsComeBackByteForByte) {
  setup::DoorData original = hand_made();
  std::string text = setup::describe(original);
  setup::DoorData again = parsed(text);
  ASSERT_EQ(again.menus.size(), original.menus.size());
  for (size_t i = 0; i < original.menus.size(); ++i)
    EXPECT_EQ(to_bytes(again.menus[i]), to_bytes(original.menus[i])) << "menu " << i;
  for (size_t i = 0; i < original.animations.size(); ++i)
    EXPECT_EQ(to_bytes(again.animations[i]), to_bytes(original.animations[i])) << "animation " << i;
  EXPECT_TRUE(again == original);
  EXPECT_EQ(setup::describe(again), text);
  EXPECT_NE(text.find("animated = 2"), std::string::npos);
  EXPECT_NE(text.find("style = 9"), std::string::npos);
  EXPECT_NE(text.find("security = \" 007\""), std::string::npos);
  EXPECT_NE(text.find("\"2000: ff 00 ff\""), std::string::npos) << text;
}

TEST(Description, HandMadeFilesComeBackByteForByteThroughADirectory) {
  support::door_files::Dir from, to;
  setup::DoorData d = hand_made();
  auto join = [](const auto& records) {
    std::string out;
    for (const auto& r : records) out += to_bytes(r);
    return out;
  };
  // Names in another case than the door spells them: found all the same.
  from.write("tavisel.dat", join(d.menus));
  from.write("Animate.Dat", join(d.animations));
  from.write("MENUS.DAT", join(d.jump_menus));
  from.write("popquiz.dat", join(d.questions));
  setup::LoadedDoor loaded = setup::read_door_files(from.path());
  EXPECT_TRUE(loaded.data == d);
  setup::DoorData compiled = parsed(setup::describe(loaded.data));
  ASSERT_TRUE(setup::write_door_files(compiled, to.path()).ok());
  EXPECT_EQ(read_all(to.path() + "TAVISEL.DAT"), join(d.menus));
  EXPECT_EQ(read_all(to.path() + "ANIMATE.DAT"), join(d.animations));
  EXPECT_EQ(read_all(to.path() + "menus.dat"), join(d.jump_menus));
  EXPECT_EQ(read_all(to.path() + "POPQUIZ.DAT"), join(d.questions));
  // Compiling into the first directory replaces its files under their own names.
  ASSERT_TRUE(setup::write_door_files(compiled, from.path()).ok());
  EXPECT_FALSE(std::filesystem::exists(from.path() + "TAVISEL.DAT"));
  EXPECT_EQ(read_all(from.path() + "tavisel.dat"), join(d.menus));
}

TEST(Description, CleanLeavesTheOtherBytesOut) {
  setup::DoorData original = hand_made();
  setup::DescribeOptions options;
  options.other_bytes = false;
  setup::DoorData clean = parsed(setup::describe(original, options));
  // Every described field is the same; every other byte is 0.
  for (size_t i = 0; i < original.questions.size(); ++i) {
    EXPECT_EQ(clean.questions[i].question(), original.questions[i].question());
    EXPECT_EQ(clean.questions[i].bytes[0], 0);
  }
  EXPECT_EQ(clean.menus[0].slot_label(2), original.menus[0].slot_label(2));
  EXPECT_EQ(clean.menus[0].bytes[2000], 0);
  EXPECT_EQ(clean.menus[0].slot_key(6), 0);
}

TEST(Description, OtherBytesNeverOverwriteAField) {
  // The stale bytes after a label stay stale bytes when the label grows.
  std::string text = R"([[menu]]
name = "M"
entries = [{ key = "A", column = 1, row = 1, label = "a longer label" }]
other_bytes = ["285: 51 52 53 54 55 56 57"]
)";
  setup::DoorData d = parsed(text);
  EXPECT_EQ(d.menus[0].slot_label(1), "a longer label");
  EXPECT_EQ(d.menus[0].bytes[290], 'V');  // past the label's end
}

struct AnimationOrderCase {
  const char* name;
  std::vector<std::string> menus, animations;
};
void PrintTo(const AnimationOrderCase& c, std::ostream* os) { *os << c.name; }

class AnimationOrder : public testing::TestWithParam<AnimationOrderCase> {};

TEST_P(AnimationOrder, FileOrderComesBack) {
  setup::DoorData d;
  for (const std::string& m : GetParam().menus) {
    MenuConfigRecord r;
    r.set_menu_name(m);
    d.menus.push_back(r);
  }
  int style = 0;
  for (const std::string& a : GetParam().animations) {
    AnimationRecord r;
    r.set_menu_name(a);
    r.set_bar_style(static_cast<uint8_t>(style++));
    d.animations.push_back(r);
  }
  std::string text = setup::describe(d);
  setup::DoorData again = parsed(text);
  EXPECT_TRUE(again == d) << text;
  EXPECT_EQ(setup::describe(again), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationOrder,
    testing::Values(AnimationOrderCase{"InMenuOrder", {"A", "B", "C"}, {"A", "B", "C"}},
                    AnimationOrderCase{"Reversed", {"A", "B"}, {"B", "A"}},
                    AnimationOrderCase{"ForNoMenu", {"A", "B"}, {"X", "A", "B"}},
                    AnimationOrderCase{"Twice", {"A"}, {"A", "A"}},
                    AnimationOrderCase{"DuplicateMenus", {"A", "A", "B"}, {"A", "B", "A"}},
                    AnimationOrderCase{"NoMenus", {}, {"A", "B"}}));

TEST(Description, LengthByteOverItsLimitIsReported) {
  setup::DoorData d;
  JumpMenuRecord j;
  j.set_menu_name("MAIN");
  j.bytes[9] = 30;  // description: String[20]
  d.jump_menus.push_back(j);
  auto warnings = setup::describe_warnings(d);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("menus.dat record 1: the length byte at 9 is 30"), std::string::npos);
}

struct ErrorCase {
  const char* name;
  const char* text;
  const char* message;  // a part of the one error expected
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class DescriptionErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(DescriptionErrors, AreReportedWithTheirPlace) {
  setup::ParseResult r = setup::parse_description(GetParam().text, "door.toml");
  ASSERT_EQ(r.errors.size(), 1u) << (r.errors.empty() ? "no error"
                                                      : r.errors[0] + " / " + r.errors.back());
  EXPECT_NE(r.errors[0].find(GetParam().message), std::string::npos) << r.errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionErrors,
    testing::Values(
        ErrorCase{"NotToml", "[[menu]\nname = 1", "door.toml:1:"},
        ErrorCase{"UnknownKey", "[[menu]]\nname = \"M\"\ncolum = 3",
                  "door.toml:3: menu 1 (M): colum: unknown key"},
        ErrorCase{"UnknownEntryKey", "[[menu]]\nname = \"M\"\nentries = [{ key = \"A\", col = 1 }]",
                  "menu 1 (M), entry 1: col: unknown key"},
        ErrorCase{"MissingName", "[[menu]]\nscreen_file = \"X\"", "menu 1: name: missing"},
        ErrorCase{"NameTooLong", "[[menu]]\nname = \"NINECHARS\"",
                  "name: is 9 characters; the field holds 8"},
        ErrorCase{"LabelTooLong",
                  "[[menu]]\nname = \"M\"\nentries = [\n  { key = \"A\", label = "
                  "\"123456789012345678901234567890123456789012345678901234567890123456789012345678"
                  "901\" }]",
                  "door.toml:4: menu 1 (M), entry 1: label: is 81 characters; the field holds 80"},
        ErrorCase{"UnknownColour", "[[menu]]\nname = \"M\"\nbar_foreground = \"pink\"",
                  "bar_foreground: unknown colour \"pink\""},
        ErrorCase{"ColourTooBig", "[[menu]]\nname = \"M\"\nbar_background = 256",
                  "bar_background: expected a whole number from 0 to 255"},
        ErrorCase{"EmptyKey", "[[menu]]\nname = \"M\"\nentries = [{ key = \"\" }]",
                  "entry 1: key: an entry needs a key"},
        ErrorCase{"TwoCharacterKey", "[[menu]]\nname = \"M\"\nentries = [{ key = \"AB\" }]",
                  "key: is 2 characters; the field holds 1"},
        ErrorCase{"ColumnTooBig",
                  "[[menu]]\nname = \"M\"\nentries = [{ key = \"A\", column = 40000 }]",
                  "column: expected a whole number from -32768 to 32767"},
        ErrorCase{"NotCp437", "[[menu]]\nname = \"M€\"", "\"€\" has no character in code page 437"},
        ErrorCase{"BadOtherBytes", "[[menu]]\nname = \"M\"\nother_bytes = [\"2850: 1\"]",
                  "other_bytes: expected two hexadecimal digits"},
        ErrorCase{"OtherBytesPastTheEnd",
                  "[[quiz]]\nanswers = [\"\",\"\",\"\",\"\"]\nother_bytes = [\"1282: 00 00\"]",
                  "reaches past the end of the 1283-byte record"},
        ErrorCase{"UnknownStyle", "[[animation]]\nmenu = \"M\"\nstyle = \"spin\"",
                  "style: unknown style \"spin\""},
        ErrorCase{"MenuInsideAMenusAnimation",
                  "[[menu]]\nname = \"M\"\n[menu.animation]\nmenu = \"X\"",
                  "menu 1 (M), animation: menu: unknown key"},
        ErrorCase{
            "SevenLines",
            "[[animation]]\nmenu = \"M\"\nlines = [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\"]",
            "lines: expected a list of at most 6 texts"},
        ErrorCase{"ThreeAnswers", "[[quiz]]\nquestion = \"Q\"\nanswers = [\"a\", \"b\", \"c\"]",
                  "quiz 1: answers: expected a list of four texts"},
        ErrorCase{"RightAnswerTooBig",
                  "[[quiz]]\nanswers = [\"\",\"\",\"\",\"\"]\nright_answer = 200",
                  "right_answer: expected a whole number from -128 to 127"},
        ErrorCase{"SecurityTooLong", "[[jump]]\nmenu = \"M\"\nsecurity = 123456",
                  "security: expected a whole number from -9999 to 99999"},
        ErrorCase{"UnknownTopLevel", "[[menus]]\nname = \"M\"", "menus: unknown key"}));

TEST(Description, ThirtyOneEntriesAreTooMany) {
  std::string text = "[[menu]]\nname = \"M\"\nentries = [\n";
  for (int i = 0; i < 31; ++i) text += "  { key = \"A\" },\n";
  text += "]\n";
  setup::ParseResult r = setup::parse_description(text, "door.toml");
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.errors[0].find("has 31 entries; a menu holds at most 30"), std::string::npos);
}

TEST(Description, EveryMistakeIsReported) {
  setup::ParseResult r = setup::parse_description(
      "[[menu]]\nname = \"M\"\nbar_foreground = \"pink\"\nentry_foreground = \"mauve\"\n", "d");
  EXPECT_EQ(r.errors.size(), 2u);
  EXPECT_TRUE(r.data.menus.empty());
}

TEST(Colours, NamesAreCaseBlindAndSpacesOptional) {
  struct {
    const char* name;
    int colour;
  } cases[] = {{"black", 0},       {"Blue", 1},        {"GREEN", 2},      {"cyan", 3},
               {"red", 4},         {"magenta", 5},     {"brown", 6},      {"light grey", 7},
               {"light gray", 7},  {"LightGray", 7},   {"dark grey", 8},  {"light blue", 9},
               {"lightgreen", 10}, {"Light Cyan", 11}, {"light red", 12}, {"light magenta", 13},
               {"yellow", 14},     {"white", 15}};
  for (const auto& c : cases) EXPECT_EQ(setup::colour_by_name(c.name), c.colour) << c.name;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(setup::colour_by_name(setup::colour_name(i)), i);
  EXPECT_FALSE(setup::colour_by_name("grey"));
  EXPECT_EQ(setup::colour_name(16), "");
}

}  // namespace FILE_LOCAL
}  // namespace
