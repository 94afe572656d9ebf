// Writes the seed corpora: a few well-formed cases per target, built from the
// test support's file builders. Run once when a target is added or changed:
//   tavisel_fuzz_seeds fuzz/corpus
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/door_files.h"
#include "support/language_files.h"
#include "support/ra_tree.h"
#include "support/setup_fixtures.h"
#include "tools/user_editor_screens.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;
using support::ExitInfoImage;
using support::MenuEntry;
using support::UseronEntry;

std::string joined(const std::vector<std::string>& files) {
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i) out += fuzz::kPartMark;
    out += files[i];
  }
  return out;
}

std::string b(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

std::string exitinfo() {
  ExitInfoImage e;
  e.baud(19200).user_name("Joe Caller").location("Springfield").handle("joe`s").security(100);
  e.attribute(0x08).elapsed(12).screen_length(24).language(1).date_format(1).time_limit(60);
  e.menu_stack(1, "MAIN").menu_pointer(1).status_line(1);
  e.str(666, "12-24-26").str(1128, "01-02-95").str(1137, "07-04-70").str(660, "14:30");
  e.u16(1199, 1).u16(1207, 2);
  return e.bytes;
}

std::string useron() {
  return support::useron_record_bytes({"Sue Sysop", 1, "sue", 0, "Home", 4, 0, ""}) +
         support::useron_record_bytes(
             {"Joe Caller", 2, "joe", 19200, "Spr`ingfield", 255, 8, "`S:\x0b!x|"}) +
         support::useron_record_bytes({"", 3, "", 0, "", 0, 0, ""});
}

std::string dorinfo() { return "My BBS\r\nSue\r\nSysop\r\nCOM2\r\n19200 BAUD,N,8,1\r\n"; }

std::string menu_file() {
  std::string header = support::RawImage(464).str(131, "Main menu").bytes;
  return header + support::menu_record_bytes({"F", 7, "FILES", "Files"}) +
         support::menu_record_bytes({"f", 2, "/F", "more files"}) +
         support::menu_record_bytes({"G", 3, "", "Goodbye"});
}

std::string tavisel_dat() {
  using support::door_files::MenuFields;
  MenuFields main{"MAIN",
                  "MAINMENU",
                  'G',
                  15,
                  1,
                  7,
                  0,
                  0,
                  {{'F', 10, 5, "|14F|07iles"},
                   {'M', 10, 6, "Mail `A12:box"},
                   {'G', 40, 5, "Goodbye"},
                   {'S', 40, 7, "Sysop"},
                   {'H', 0, 0, ""}}};
  MenuFields files{"FILES",
                   "C:\\RA\\TXT\\FILES.ANS",
                   'Q',
                   14,
                   4,
                   3,
                   0,
                   1,
                   {{'L', 5, 3, "List"}, {'D', 5, 4, "Download"}, {'Q', 5, 20, "Quit"}}};
  return support::door_files::menu_record_bytes(main) +
         support::door_files::menu_record_bytes(files);
}

void write(const fs::path& corpus, const std::string& target, const std::string& name,
           const std::string& bytes) {
  fs::create_directories(corpus / target);
  fuzz::write_file(corpus / target / ("seed-" + name), bytes);
}

void write_seeds(const fs::path& c) {
  const std::string iac = b({255});

  // The user editor's images, each at its own corner and at the screen's end.
  const auto corner = [](const tools::ScreenImage& i, int cut) {
    const int cell = (i.row - 1) * 80 + i.column - 1;
    return b({cell & 0xff, cell >> 8, cut}) + i.bytes;
  };
  write(c, "crunched_screen", "main_form", corner(tools::main_form_image(), 77));
  write(c, "crunched_screen", "flags_box", corner(tools::flags_box_image(), 3));
  write(c, "crunched_screen", "password_box", corner(tools::password_box_image(), 26));
  write(c, "crunched_screen", "save_box", corner(tools::save_box_image(), 25));
  write(c, "crunched_screen", "past_the_end",
        b({0xCF, 0x07, 2, 7, 26, 255, 176, 24, 24, 25, 9, 27, 16 + 4, 'x', 26}));

  // One record per style; the file name is the target's animation file.
  const auto animation = [](uint8_t style) {
    support::setup_fixtures::AnimationFields a;
    a.menu_name = "MAIN";
    a.bar_style = style;
    a.foreground = 14;
    a.background = 1;
    a.start_column = 10;
    a.end_column = 30;
    a.row = 20;
    a.text_lines = {"Scrolling `A14:along", "|and on"};
    a.animation_file = "ANIM.ANS";
    return support::setup_fixtures::animation_record_bytes(a);
  };
  const std::string frames =
      "\x1b[1;33mone\x1b[s\x1b[5;5H\x1b[u\r\n\x1b[=6hx\x1b[=3h\x1b[2J\r\n"
      "\x1b[MFT200O5L16CDEP16.C-O+B+\x0e\x1b[7;5;8m\x1b[44mtwo\x1b\r\n\x1b[MBno end";
  for (uint8_t style = 0; style <= 3; ++style)
    write(c, "animation", "style" + std::to_string(style), joined({animation(style), frames}));
  write(c, "animation", "no_record", joined({"", frames}));

  write(c, "telnet", "negotiation",
        "\x07"
        "hello\r\n" +
            b({255, 253, 1, 255, 251, 3, 255, 250, 24, 0}) + "xterm" +
            b({255, 240, 255, 255, 255, 254, 1, 255, 252, 3, 255, 241}) + "a\r" + b({0}) + "b");
  write(c, "telnet", "refusals",
        "\x31" + b({255, 253, 24, 255, 253, 24, 255, 254, 24, 255, 251, 31, 255, 250}) +
            std::string(80, 'x') + b({255, 255, 255, 240}) + "\r\n");
  write(c, "key_translator", "xterm",
        std::string(8, '\0') + "ab\x1b[A\x1b[1;5C\x1bOP\x1b[15~\x1b[[A\x1bx\x1b\x1b\xc3\xa9\x7f");
  write(c, "key_translator", "expired",
        b({3, 0, 0, 0, 0, 0, 0, 0}) + "\x1b\x1bO\x1b[\xe2\x82" + "A");
  write(c, "ansi_parser", "menu",
        "\x05\x1b[0;1;33;44m\x1b[2J\x1b[12;30HMain menu\x1b[K\r\n\x1b[?25l\x1b[s\xc4\xc4\x1b[u"
        "\x1b[65535;123456789;7m\x1b(B\x1b#8\x1b[ q\x1b[1;5A\x1b[=3h");
  write(c, "ansi_parser", "malformed",
        "\x2a\x1b[1;2?3m\x1b[1 2A\x1b[:5B\x1b[12\r34C\x1b[5\x18x\x1b[9\x7f"
        "9D\x1b[7\x82"
        "\x1b\x1b[" +
            std::string(300, '1') + ";" + std::string(120, ';') + "m\x1b[1");
  write(c, "utf8", "mixed",
        "h\xc3\xa9llo \xe2\x98\xba \xe2\x82 \xf0\x9f\x98\x80 \xc0\xaf \xed\xa0\x80");
  write(c, "dos_path", "menus", joined({"C=/srv/bbs/c,d=/srv/d/", "RA\\MENUS\\*.MNU", "main.mnu"}));
  write(c, "dos_path", "bad_map", joined({"C:/x,=", "ra\\config.ra", "*.*"}));

  write(c, "output", "ansi",
        "\x01"
        "`A14:Hello `G10,5:there`S:`X+3:`Y-1:`D205,10:`C:centred\r\n" +
            joined({"\x1b[1;33mYellow\x1b[2J\x1b[5;10H\x1b[s\x1b[u\x1b[K\x1b[3L\x1b[2M",
                    "\x06"
                    "A \x06W \x0bW \x0b[1F \x0b]068 `` \x0b!FILE.ANS| \x17\x07\x1a"}));
  write(c, "output", "avatar",
        "\x02"
        "\x16\x01\x1f"
        "AV\x16\x08\x05\x0a\x16\x19\x03"
        "abc\x05\x19x\x10\x0c\x16\x09ins\x16\x0e"
        "\x16\x0a\x02\x01\x01\x0a\x50\x16\x0c\x1f\x03\x04\x16\x0d\x1e*\x02\x03\x16\x07");
  write(c, "output", "plain_status",
        "\x1c"
        "plain `A12:text\r\n\x1b[31mred\x0b\\ end");
  write(c, "output_cuts", "ansi",
        "\x08\x1b[0m\x1b[2J\x1b[5;10Hmenu \xc4\xc4\x1b[1;33;44mtext\x1b[38;5;200m\x1b[25m\r\n"
        "\x1b[?33h\x1b[0;5;31mice\x1b[3\n1m\x1b[;m\x1b[999C\x1b[3;78Hwrap\x1b[s\x1b[u\x1b[K"
        "\x1b[2@\x1b[3P\x1b[L\x1b[M\t\x1b[1;2");
  write(c, "output_cuts", "xterm_window",
        "\x16\x1b[3;50Hlast columns\xdb\xdb\x1b[2Jcleared\x1b[0000000031m\x1b[1;" +
            std::string(120, ';') + "m\x1b[=7l\x1b[3;51Hxx\x1b[?7hyy\x1b(B");
  write(c, "output_cuts", "avatar",
        "\x01\x16\x01\x1f"
        "AV\x16\x08\x05\x0a\x16\x19\x03"
        "abc\x19x\x10\x0c\x16\x09ins\x16\x0e\x1b[1;32mgreen\x16\x07\x1b[2J");
  write(c, "caller_keys", "arrows",
        b({0, 0, 3,   27,  '[', 'A', 15,  1, 27, 100, 2, '[', 'B', 0,   2, 0, 'H',
           0, 5, 'h', 'e', 'l', 'l', 'o', 0, 4,  1,   3, 22,  127, 200, 1, 0}));
  write(c, "caller_keys", "hang_up", b({1, 0, 2, 27, 'x', 5, 2, 27, '[', 0, 1, 'q'}));

  write(c, "caller_record", "full",
        exitinfo() + support::RawImage(153).str(2, "Files group").bytes +
            support::RawImage(153).str(2, "Mail group").bytes);
  write(c, "caller_record", "short", exitinfo().substr(0, 700));

  support::ConfigImage config;
  config.version(0x0200).system_name("My BBS").sysop_name("Sue Sysop").multi_line(true);
  write(c, "start_up", "multi_line",
        joined({config.bytes, support::ModemImage().bytes, exitinfo(), dorinfo(), useron()}));
  config.multi_line(false);
  write(c, "start_up", "single_line",
        joined({config.bytes, support::ModemImage().bytes, ExitInfoImage().baud(0).bytes, "", ""}));

  write(c, "drop_files", "caller", joined({dorinfo(), useron(), "Joe Caller"}));
  write(c, "drop_files", "first_entry", joined({"a\r\nb\r\nc\r\nCO", useron(), ""}));
  write(c, "drop_files", "not_on_a_line", joined({dorinfo(), useron(), "Ann Nobody"}));
  write(c, "drop_files", "part_of_a_line", joined({dorinfo(), useron().substr(0, 100), ""}));

  write(c, "menu_config", "two_menus",
        joined({tavisel_dat(), b({0, 80, 0, 80, 0, 77, 0, 72, 0, 75})}));
  write(c, "menu_config", "choice", joined({tavisel_dat(), b({0, 80, 13})}));

  write(c, "language", "english",
        "\x01" + joined({support::language_ra_bytes({{"English", "", "C:\\TEXT"}}),
                         support::ral_bytes({{14, "Y Yes"},
                                             {0, "N No"},
                                             {7, "Press `A15:Enter"},
                                             {3, "YN=\xff Continue? [Yes/no/=]"}})}));
  write(c, "language", "fallback",
        "\x05" + joined({support::language_ra_bytes({{"Deutsch", "C:\\LANG\\NONE.RAL", ""}}), ""}));

  using support::door_files::limits_record_bytes;
  write(c, "limits", "levels",
        b({10, 0, 0x00, 0x4b, 100, 0}) + limits_record_bytes({10, 30, {1, 2, 3}}) +
            limits_record_bytes({100, 90, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}}) +
            limits_record_bytes({200, 300, {}}) + "tail");
  write(c, "limits", "negative_elapsed",
        b({0x00, 0x80, 0, 0, 0xff, 0xff}) + limits_record_bytes({5, 65535, {}}));

  write(
      c, "show_file", "pages",
      "\x05" + joined({"\x1b[2J\x1b[1;1HPage one\r\n\x1b[1;31mline\r\n\r\n\r\n\r\n\r\n\r\nmore\r\n"
                       "`A10:`G5,5:text\x0c\x16\x01\x0e",
                       "\rn"}));
  write(c, "show_file", "nested",
        "\x21" + joined({"outer \x0b!C:\\TEXT\\OTHER.ASC| after", "", "inner `A14:text\r\n"}));
  write(c, "show_file", "abort", "\x6d" + joined({std::string(400, 'x') + "\r\n", "s"}));

  {
    using support::setup_fixtures::jump_menu_record_bytes;
    using support::setup_fixtures::quiz_record_bytes;
    const std::string menus =
        jump_menu_record_bytes({"FILES", "Files", "10", {"X--X", "", "", ""}, {}}) +
        jump_menu_record_bytes({"MAIL", "Mail", "0", {}, {}}) +
        jump_menu_record_bytes({"GAMES", "games", "x", {"", "x", "", ""}, {}});
    const std::string quiz = quiz_record_bytes({"Two and two?", {"3", "4", "5", "6"}, 2, {}});
    write(c, "door_extras", "right", joined({menus, quiz, "\x1b[B\r2"}));
    write(c, "door_extras", "torn",
          joined({menus.substr(0, 100), quiz + quiz.substr(0, 9), "\x1b\x1b"}));
  }
  write(c, "hand_off", "entries", joined({menu_file(), menu_file().substr(464), "f"}));
  write(c, "hand_off", "global", joined({menu_file().substr(0, 464), menu_file(), "G"}));

  write(c, "node_messages", "message",
        joined(
            {"\r\n\r\n\x0b]490 Joe Caller \x0b]491\r\n\"hi `there\x1b[2J\"\r\n\r\n\x0b]258\x01\r\n",
             "\r\r\r"}));

  namespace sf = support::setup_fixtures;
  write(c, "setup_ra_files", "menu", "\x00" + menu_file());
  write(c, "setup_ra_files", "exitinfo", "\x01" + exitinfo());
  write(c, "setup_ra_files", "useron", "\x02" + useron());
  write(
      c, "setup_decompile", "all",
      joined({tavisel_dat(),
              sf::animation_record_bytes(
                  {"MAIN", 2, 1, 14, 10, 70, 23, {"Welcome", "", "back"}, "", {}}),
              sf::jump_menu_record_bytes({"FILES", "File areas", "100", {"X--X", "", "", ""}, {}}),
              sf::quiz_record_bytes({"Which?", {"one", "two", "three", "four"}, 3, {}})}));
  write(c, "setup_description", "menus",
        "[[menu]]\nname = \"MAIN\"\nscreen_file = \"MAINMENU\"\nescape_key = \"G\"\n"
        "bar_foreground = \"Light Red\"\nbar_background = \"blue\"\nanimated = true\n"
        "entries = [\n  { key = \"F\", column = 10, row = 5, label = \"|14F|07iles \xe2\x95\x90\" "
        "},\n"
        "  { key = \"\\t\", column = 0, row = 0 },\n]\n\n[menu.animation]\nstyle = \"scrolling "
        "text\"\n"
        "foreground = \"yellow\"\nrow = 23\nlines = [\"Welcome \xe2\x98\xba\"]\n\n"
        "[[jump]]\nmenu = \"FILES\"\ndescription = \"File areas\"\nsecurity = 100\nflags_a = "
        "\"X--X\"\n\n"
        "[[quiz]]\nquestion = \"Which?\"\nanswers = [\"a\", \"b\", \"c\", \"d\"]\nright_answer = "
        "3\n");
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tavisel_fuzz_seeds CORPUS_DIR\n";
    return 2;
  }
  FILE_LOCAL::write_seeds(argv[1]);
  return 0;
}
