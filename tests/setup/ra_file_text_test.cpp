#include "ra_file_text.h"

#include <gtest/gtest.h>

#include "support/setup_fixtures.h"

namespace {
namespace FILE_LOCAL {

namespace fx = support::setup_fixtures;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Inspect, KindFromTheFileName) {
  EXPECT_EQ(setup::inspect_kind_for("/bbs/menus/ttmp07.mnu"), setup::InspectKind::menu);
  EXPECT_EQ(setup::inspect_kind_for("C:\\RA\\ExitInfo.Bbs"), setup::InspectKind::exitinfo);
  EXPECT_EQ(setup::inspect_kind_for("USERON.BBS"), setup::InspectKind::useron);
  EXPECT_FALSE(setup::inspect_kind_for("TAVISEL.DAT"));
  EXPECT_EQ(setup::inspect_kind_by_word("MNU"), setup::InspectKind::menu);
}

TEST(Inspect, HandOffMenuRecordByRecord) {
  std::string bytes = fx::ra_menu_record_bytes({0, "Main menu \xCD", "", ""}) +
                      fx::ra_menu_record_bytes({7, "Files", "\x01", "FILES /X", true}) +
                      fx::ra_menu_record_bytes({1, ";", "F", "MAIN", false}) + "xyz";
  std::string text = setup::inspect_menu_file(bytes);
  EXPECT_TRUE(has(text, "3 records of 464 bytes (the header and 2 entries)")) << text;
  EXPECT_TRUE(has(text, "and 3 bytes after the last whole record"));
  EXPECT_TRUE(has(text,
                  "record 1 (header)\n  type                   0\n  hot key                \"\"\n"
                  "  display                \"Main menu ═\"\n"));
  EXPECT_TRUE(
      has(text,
          "record 2\n  type                   7\n  hot key                ^A (runs at once)\n"
          "  display                \"Files\"\n  data                   \"FILES /X\"\n"
          "  access                 everybody, at any time, on any node\n"));
  EXPECT_TRUE(has(text, "type                   1 (go to the menu named in data)"));
  EXPECT_TRUE(has(text, "access                 restricted"));
}

TEST(Inspect, ExitinfoFieldsTheDoorUses) {
  fx::ExitinfoFields e;
  e.baud = 0;
  e.security = 100;
  e.time_limit = 45;
  e.user_name = "Jane Doe";
  e.location = "Zürich";
  e.flags_a = 0x09;
  e.menu_stack = {"TOP", "MAIN"};
  e.menu_stack_pointer = 2;
  std::string text = setup::inspect_exitinfo(fx::exitinfo_bytes(e));
  EXPECT_TRUE(has(text, "EXITINFO.BBS: 2363 bytes\n")) << text;
  EXPECT_TRUE(has(text, "  baud                   0 (local call)\n"));
  EXPECT_TRUE(has(text, "  time_limit             45 minutes left\n"));
  EXPECT_TRUE(has(text, "  user_name              \"Jane Doe\"\n"));
  EXPECT_TRUE(has(text, "  security               100\n"));
  EXPECT_TRUE(has(text, "  flags A                X--X----\n"));
  EXPECT_TRUE(has(text, "  menu_stack_pointer     2 (current menu \"MAIN\")\n"));
  EXPECT_TRUE(has(
      text, "  menu_stack 1           \"TOP\"\n  menu_stack 2           \"MAIN\"  <- current\n"));
  EXPECT_FALSE(has(text, "menu_stack 3"));
  EXPECT_TRUE(has(setup::inspect_exitinfo("short"), "(short: the rest reads as 0)"));
}

TEST(Inspect, UseronLinesFreeAndOutOfPlace) {
  std::string bytes = fx::useron_record_bytes({"Jane Doe", "JD", "Bern", "", 1, 3, 8, 2400}) +
                      fx::useron_record_bytes({}) +
                      fx::useron_record_bytes({"Joe", "", "", "reading", 7, 255, 0, 0});
  std::string text = setup::inspect_useron(bytes);
  EXPECT_TRUE(has(text, "USERON.BBS: 3 records of 214 bytes\n")) << text;
  EXPECT_TRUE(has(text,
                  "  name                   \"Jane Doe\"\n  handle                 \"JD\"\n"
                  "  line                   1\n  speed                  2400 bps\n"
                  "  city                   \"Bern\"\n  status                 3 (door)\n"
                  "  attribute              8 (do not disturb)\n"));
  EXPECT_TRUE(has(text, "record 2\n  name                   \"\" (line free)\n"));
  EXPECT_TRUE(has(text, "line                   7 (not its place: left out of the list)"));
  EXPECT_TRUE(has(text, "status                 255 (\"reading\")"));
}

TEST(Inspect, OneRecordIsCountedInTheSingular) {
  EXPECT_TRUE(
      has(setup::inspect_useron(fx::useron_record_bytes({"Jane Doe", "", "", "", 1, 3, 0, 0})),
          "USERON.BBS: 1 record of 214 bytes\n"));
  EXPECT_TRUE(has(setup::inspect_menu_file(fx::ra_menu_record_bytes({0, "Menu", "", ""})),
                  "RA menu file: 1 record of 464 bytes (the header and no entries)\n"));
}

}  // namespace FILE_LOCAL
}  // namespace
