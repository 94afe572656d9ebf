// A sysop chat in the middle of a menu call: both sides type, the sysop ends
// it, and the caller is back in the menu as it was, with the time it had.
#include <gtest/gtest.h>

#include "platform/pc_keys.h"
#include "records/bytes.h"
#include "support/exitinfo_offsets.h"
#include "support/menu_call.h"

namespace {
namespace FILE_LOCAL {

using support::MenuCall;

void menu(MenuCall& call) {
  call.menu.slots = {{'A', 10, 5, "Alpha"}, {'B', 10, 6, "Bravo"}};
  call.entries = {{"A", 7, "chose A"}, {"B", 7, "chose B"}};
}

uint16_t exit_u16(const MenuCall& call, size_t offset) {
  const std::string e = call.exitinfo();
  return static_cast<uint16_t>(static_cast<uint8_t>(e[offset]) | static_cast<uint8_t>(e[offset + 1])
                                                                     << 8);
}

TEST(ChatCall, TheCallerIsBackInTheMenuWithTheTimeItHad) {
  MenuCall plain;
  menu(plain);
  plain.caller_types("\x1b[B", 500);
  plain.caller_types("\r", 2000);
  plain.run();

  MenuCall chat;
  menu(chat);
  chat.caller_types("\x1b[B", 500);
  chat.sysop_types(std::string(1, '\0') + static_cast<char>(pc_key::kAltC), 1000);
  chat.sysop_types("Hello, Joe", 1100);
  chat.caller_types("Hi sysop `S\x0c", 1200);
  // Six minutes of talk; the caller's clock stands still meanwhile.
  for (int minute = 1; minute <= 6; ++minute)
    chat.sysop_types(" and " + std::to_string(minute), 1200 + minute * 60 * 1000);
  chat.sysop_types("\x1b", 380 * 1000);
  chat.caller_types("\r", 381 * 1000);
  chat.run();

  EXPECT_EQ(chat.exit_code, 0);
  EXPECT_EQ(chat.chosen(), std::vector<std::string>{"chose B"});
  EXPECT_EQ(plain.chosen(), chat.chosen());
  // A split-screen chat was held: its screen cleared at the start and the
  // end, then the repaint's.
  auto clears = [](MenuCall& call) {
    const std::string& sent = call.devices().link->sent;
    size_t n = 0;
    for (size_t at = sent.find("\x1b[2J"); at != std::string::npos;
         at = sent.find("\x1b[2J", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(clears(chat), clears(plain) + 3);

  const support::CallerTerminal before = plain.caller_screen(), after = chat.caller_screen();
  for (int row = 1; row <= 23; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_TRUE(support::same_look(before.cell(column, row), after.cell(column, row)))
          << column << "," << row << "\n"
          << after.row_text(row);
  EXPECT_EQ(support::screen_differences(after, chat.local_screen(), 1, 23), "");
  // Time left and time used: the same as for the call without a chat.
  EXPECT_EQ(exit_u16(chat, support::exitinfo::kTimeLimit),
            exit_u16(plain, support::exitinfo::kTimeLimit));
  EXPECT_EQ(exit_u16(chat, support::exitinfo::kElapsed),
            exit_u16(plain, support::exitinfo::kElapsed));
}

}  // namespace FILE_LOCAL
}  // namespace
