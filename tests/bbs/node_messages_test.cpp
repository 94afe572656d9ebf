#include "bbs/node_messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbs/call_watch.h"
#include "bbs/hot_key_state.h"
#include "bbs/node_files.h"
#include "door.h"
#include "platform/end_exceptions.h"
#include "support/language_files.h"
#include "support/node_fixtures.h"
#include "support/started_door.h"
#include "support/temp_dir.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

// Node 3 of a multi-line system, semaphores in C:\SEM, an ANSI caller.
class NodeMessagesTest : public ::testing::Test {
 protected:
  NodeMessagesTest() {
    fs::create_directories(tmp_.path() / "SEM");
    t_ = support::make_started_door();
    door().fs = platform::DosFs({{'C', tmp_.path().string()}});
    door().layer.ra_dir = "C:\\RA\\";
    door().call.node_number = 3;
    multi_line(true);
  }
  Door& door() { return **t_; }
  void multi_line(bool on) {
    support::node::load(door().config.bytes,
                        support::ConfigImage().multi_line(on).semaphore_path("C:\\SEM").bytes);
  }
  fs::path messages() { return tmp_.path() / "SEM/Node3.RA"; }
  const std::string& sent() { return t_->link->sent; }
  // First is taken with Enter; the carrier goes while Second waits for its own.
  void show_until_the_carrier_drops_at_second() {
    t_->link->arrive("\r", 1000);
    t_->link->drop_carrier_at(3000);
    bbs::install_default_watch_handlers(door());
    try {
      bbs::show_node_messages(door());
    } catch (const platform::ProgramEnd&) {
    }
    t_->waiter->on_wait = nullptr;
  }
  size_t count(const std::string& text) {
    size_t n = 0;
    for (size_t at = sent().find(text); at != std::string::npos; at = sent().find(text, at + 1))
      ++n;
    return n;
  }

  support::TempDir tmp_;
  std::unique_ptr<support::TestDoor> t_;
};

constexpr const char* kClear = "\x1b[2J";

TEST_F(NodeMessagesTest, MessagesAreShownWaitingForEnterThenDeletedAndTheScreenCleared) {
  support::write_file(messages(), "\r\n\x0b]497 Ann \x0b]496 5:\r\n\"Hi\"\r\n\x0b]258\x01\r\n");
  t_->link->arrive("\r", 5000);  // the caller presses Enter five seconds later
  bbs::show_node_messages(door());
  EXPECT_EQ(sent().substr(
                0, sent().find(":\b \b")),  // up to the clear screen's own bytes
                                            // Prompts 497 and 496 have no built-in text; 258 has.
            "\r\n Ann  5:\r\n\"Hi\"\r\nPress (Enter) to continue:\r\n");
  EXPECT_GE(t_->clock->monotonic_ms(), 5000u);  // the Ctrl-A waited for the Enter
  EXPECT_FALSE(fs::exists(messages()));
  EXPECT_EQ(count(kClear), 1u);  // the clear screen after it found nothing more
}

TEST_F(NodeMessagesTest, NothingIsShownOnASingleLineSystemOrWithoutAFile) {
  bbs::show_node_messages(door());
  EXPECT_EQ(sent(), "");
  support::write_file(messages(), "kept\r\n");
  multi_line(false);
  bbs::show_node_messages(door());
  EXPECT_EQ(sent(), "");
  EXPECT_TRUE(fs::exists(messages()));
}

TEST_F(NodeMessagesTest, MessageTextIsLiteralButForRasPromptReferencesAndCtrlA) {
  const struct {
    std::string line, shown;
  } cases[] = {
      {"\x0b]497 Ann \x0b]496 5:", "\x0b]497 Ann \x0b]496 5:"},
      {"\"`S`F14:\"", "\"``S``F14:\""},  // no text code
      {"run \x18"
       "del *.*",
       "run del *.*"},                             // no Ctrl-X command
      {"\x0b!SECRET.TXT \x0bU", "!SECRET.TXT U"},  // no Ctrl-K file or data code
      {"\x0c\x16\x01x\x19q\x05", "\x01xq"},        // AVATAR and screen codes dropped
      {"tail \x0b", "tail "},
  };
  for (const auto& c : cases) EXPECT_EQ(bbs::node_message_line_text(c.line), c.shown) << c.line;

  // On the caller's screen a code in a message is only its characters.
  support::write_file(messages(), "\"`S`F14:\"\r\n");
  bbs::show_node_messages(door());
  EXPECT_EQ(sent().substr(0, sent().find(":\b \b")), "\"`S`F14:\"\r\n");
  EXPECT_EQ(count(kClear), 1u);
}

// A clear screen while the messages are shown (here the sysop's hot key while
// the display waits for Enter) does not start the display over again.
TEST_F(NodeMessagesTest, AClearScreenDuringTheDisplayDoesNotShowThemAgain) {
  door().hot->hot_key_table[0x1F] = [](Door& d) { term::clear_screen(d); };
  support::write_file(messages(), "Once only\x01\r\n");
  t_->keyboard->type(std::string("\0\x1f", 2), 1000);
  t_->link->arrive("\r", 2000);
  bbs::show_node_messages(door());
  EXPECT_EQ(count("Once only"), 1u);
  EXPECT_EQ(count(kClear), 2u);
  EXPECT_FALSE(fs::exists(messages()));
}

// A message that arrives while the display runs is kept for the next one,
// and lines a hang-up keeps from being shown go back to the file.
TEST_F(NodeMessagesTest, NoMessageIsLostWhileTheDisplayRuns) {
  support::write_file(messages(), "First\x01\r\nSecond\x01\r\nThird\r\n");
  bool appended = false;
  t_->waiter->on_wait = [&] {
    if (appended) return;
    appended = true;
    EXPECT_TRUE(bbs::append_node_message(door(), 3, "late"));
  };
  show_until_the_carrier_drops_at_second();
  EXPECT_EQ(count("First"), 1u);
  const std::string left = support::read_file(messages());
  EXPECT_NE(left.find("\"late\""), std::string::npos) << left;
  EXPECT_NE(left.find("Third\r\n"), std::string::npos) << left;
  EXPECT_EQ(left.find("First"), std::string::npos) << left;
  EXPECT_EQ(left.find("Second"), std::string::npos) << left;  // begun, so seen
}

// When the shown lines cannot be taken out of the file at the end (another
// node holds it all the while), nothing is lost and the sysop is told.
TEST_F(NodeMessagesTest, MessagesThatCannotBeTakenOutStayAndTheFailureIsLogged) {
  fs::create_directories(tmp_.path() / "RA");
  door().config.set_log_file("C:\\RA\\RA.LOG");
  support::write_file(messages(), "First\x01\r\nSecond\x01\r\nThird\r\n");
  platform::OpenResult held;
  t_->waiter->on_wait = [&] {
    if (!held) held = door().fs.open_or_create("C:\\SEM\\Node3.RA", platform::Share::deny_all);
  };
  show_until_the_carrier_drops_at_second();
  ASSERT_TRUE(held);
  held.file.close();
  const std::string left = support::read_file(messages());
  EXPECT_NE(left.find("Third\r\n"), std::string::npos) << left;
  const std::string log = support::read_file(tmp_.path() / "RA/RA.LOG");
  EXPECT_NE(log.find("Cannot take the node messages shown out of C:\\SEM\\NODE3.RA"),
            std::string::npos)
      << log;
  EXPECT_NE(t_->console.str().find("Cannot take the node messages"), std::string::npos);
}

}  // namespace FILE_LOCAL
}  // namespace
