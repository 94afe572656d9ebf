#include "tools/user_editor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bbs/hot_key_state.h"
#include "bbs/limits.h"
#include "door.h"
#include "support/call_fixture.h"
#include "support/door_files.h"
#include "support/key_bytes.h"
#include "term/keys.h"
#include "term/terminal.h"

namespace {
namespace FILE_LOCAL {

using bbs_test::end_code;
using call_test::CallTest;

using support::kEsc;
const std::string kTab = "\t", kEnter = "\r";
const std::string kShiftTab("\0\x0f", 2), kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2),
    kRight("\0M", 2);
std::string tabs(int n) { return std::string(static_cast<size_t>(n), '\t'); }
// From field 1 to field n.
std::string to_field(int n) { return tabs(n - 1); }

// The sysop's screen as a view, so that a test can look at the door whenever
// the editor waits for a key.
class WatchingView : public platform::ConsoleView {
 public:
  void render(const platform::TextScreen& screen) override {
    if (on_render) on_render(screen);
  }
  void suspend() override {}
  void resume() override {}
  std::function<void(const platform::TextScreen&)> on_render;
};

std::string screen_chars(const platform::TextScreen& s) {
  std::string t;
  for (int r = 1; r <= platform::TextScreen::kRows; ++r)
    for (int c = 1; c <= platform::TextScreen::kColumns; ++c)
      t.push_back(static_cast<char>(s.at(c, r).ch));
  return t;
}

class UserEditorTest : public CallTest {
 protected:
  // A caller with a value in most fields; more sets fields of its own after them.
  void start_caller(uint16_t baud = 0,
                    const std::function<void(support::ExitInfoImage&)>& more = {}) {
    tree.exitinfo()
        .handle("Joey")
        .location("Springfield")
        .security(50)
        .screen_length(24)
        .comment("Pays on time")
        .str(660, "12:34")
        .str(666, "12-25-95")
        .u8(1157, 2)
        .attribute(0x08);
    if (more) more(tree.exitinfo());
    start(baud);
    before_ = door().record.bytes;
  }
  // The sysop's keys at the keyboard, then the editor as Alt-E opens it.
  int edit(const std::string& keys) {
    td_->keyboard->type(keys, now_ms());
    return end_code([&] { tools::edit_user(door()); });
  }
  // Every key the sysop typed was read: a box that should have asked did.
  bool all_keys_read() { return door().keys.local_keys.empty() && !td_->keyboard->key_pressed(); }
  WatchingView& watch_view() {
    auto v = std::make_unique<WatchingView>();
    WatchingView& ref = *v;
    door().dev.view = std::move(v);
    return ref;
  }
  CallerRecord& rec() { return door().record; }
  std::array<uint8_t, CallerRecord::kSize> before_{};
};

TEST_F(UserEditorTest, EscAtOnceChangesNothingAndAsksNothing) {
  start_caller();
  const std::string screen = screen_text();
  const HotKeyHandler up = door().hot->hot_key_table[72], down = door().hot->hot_key_table[80];
  EXPECT_EQ(edit(kEsc), -1);
  EXPECT_TRUE(all_keys_read());
  EXPECT_EQ(rec().bytes, before_);
  EXPECT_EQ(screen_text(), screen);
  EXPECT_FALSE(door().link.sysop_only);
  EXPECT_FALSE(door().call.sysop_busy);
  EXPECT_FALSE(door().call.time_frozen);
  EXPECT_TRUE(door().codes.text_codes_enabled);
  EXPECT_TRUE(door().codes.control_codes_enabled);
  EXPECT_TRUE(door().display.edit_cursor_at_end);
  EXPECT_EQ(door().hot->hot_key_table[72], up);
  EXPECT_EQ(door().hot->hot_key_table[80], down);
}

TEST_F(UserEditorTest, WhileOpenTheCallerIsShutOutAndTheClockStopped) {
  start_caller();
  WatchingView& view = watch_view();
  bool looked = false;
  view.on_render = [&](const platform::TextScreen& s) {
    if (s.at(71, 1).ch != 'E') return;  // the form is up
    looked = true;
    EXPECT_TRUE(door().link.sysop_only);
    EXPECT_TRUE(door().call.sysop_busy);
    EXPECT_TRUE(door().call.time_frozen);
    EXPECT_FALSE(door().codes.text_codes_enabled);
    EXPECT_EQ(door().hot->hot_key_table[72], nullptr);
    EXPECT_EQ(door().hot->hot_key_table[80], nullptr);
  };
  // Ten minutes in the editor cost the caller nothing.
  td_->keyboard->type(kEsc, now_ms() + 10 * 60 * 1000);
  EXPECT_EQ(edit(""), -1);
  EXPECT_TRUE(looked);
  EXPECT_EQ(rec().time_limit(), 60);
}

TEST_F(UserEditorTest, DoesNothingWhileASysopFunctionIsOpen) {
  start_caller();
  door().call.sysop_busy = true;
  EXPECT_EQ(edit("Zed" + kEsc), -1);
  EXPECT_FALSE(all_keys_read());
  EXPECT_EQ(rec().bytes, before_);
}

TEST_F(UserEditorTest, AltEOpensTheEditorFromTheKeyPoll) {
  start_caller();
  td_->keyboard->type(std::string("\0\x12", 2) + "Zed" + kEsc + "Y", now_ms());
  term::poll_input(door());
  EXPECT_EQ(rec().user_name(), "Zed");
  EXPECT_TRUE(all_keys_read());
}

// Where the keys lead: each case types its way to a field and into it, then
// Esc and "Y" keep the change.
struct KeyCase {
  const char* name;
  std::string keys;
  std::function<void(const CallerRecord&)> check;
};

class UserEditorKeys : public UserEditorTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(UserEditorKeys, LeadToTheField) {
  start_caller();
  EXPECT_EQ(edit(GetParam().keys + kEsc + "Y"), -1);
  EXPECT_TRUE(all_keys_read());
  GetParam().check(rec());
}

const std::string kFullName(35, 'N');

INSTANTIATE_TEST_SUITE_P(
    Navigation, UserEditorKeys,
    testing::Values(KeyCase{"TabGoesOn", to_field(3) + "Shelbyville",
                            [](const CallerRecord& r) { EXPECT_EQ(r.location(), "Shelbyville"); }},
                    KeyCase{"ShiftTabFromTheFirstWrapsToTheLast", kShiftTab + "7",
                            [](const CallerRecord& r) { EXPECT_EQ(r.language(), 7); }},
                    KeyCase{"UpLeftAndCtrlCGoBack", tabs(3) + kUp + "\x03" + kLeft + "Joe Second",
                            [](const CallerRecord& r) { EXPECT_EQ(r.user_name(), "Joe Second"); }},
                    KeyCase{"DownRightAndCtrlEGoOn", kDown + kRight + "\x05" + "Home",
                            [](const CallerRecord& r) { EXPECT_EQ(r.location(), "Home"); }},
                    KeyCase{"TheLastWrapsToTheFirst", kShiftTab + kTab + "First",
                            [](const CallerRecord& r) { EXPECT_EQ(r.user_name(), "First"); }},
                    KeyCase{"AFullNameMovesToHandle", kFullName + "H",
                            [](const CallerRecord& r) {
                              EXPECT_EQ(r.user_name(), kFullName);
                              EXPECT_EQ(r.handle(), "H");
                            }},
                    KeyCase{"CtrlEnterStaysOnTheField", "\n\nStay",
                            [](const CallerRecord& r) { EXPECT_EQ(r.user_name(), "Stay"); }},
                    KeyCase{"EscInTheFlagsBoxReturnsToUploads", to_field(40) + kEnter + kEsc + "5",
                            [](const CallerRecord& r) { EXPECT_EQ(r.uploads(), 5); }},
                    KeyCase{"TheFlagsBoxWrapsAtItsEnds",
                            // Up from the first row to Post bill, Y moves on to the first,
                            // Shift-Tab back to Post bill, Tab and Down to Page pausing.
                            to_field(40) + kEnter + kUp + "Y" + kShiftTab + kTab + kDown + kTab +
                                "y" + kEsc,
                            [](const CallerRecord& r) {
                              EXPECT_EQ(r.attribute2(), 0x80);
                              EXPECT_EQ(r.attribute(), 0x08 | 0x04);
                            }}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Kinds, UserEditorKeys,
    testing::Values(KeyCase{"TextKeepsWhatEscEnded", "Half",
                            [](const CallerRecord& r) { EXPECT_EQ(r.user_name(), "Half"); }},
                    KeyCase{"NumberInRangeIsStoredWhateverEndsIt", to_field(5) + "250" + kUp,
                            [](const CallerRecord& r) { EXPECT_EQ(r.security(), 250); }},
                    KeyCase{"NumberOutOfRangeIsEditedAgain", to_field(36) + "5" + kTab + "30",
                            [](const CallerRecord& r) { EXPECT_EQ(r.screen_length(), 30); }},
                    KeyCase{"ThirtyTwoBitNumber", to_field(48) + "9999999",
                            [](const CallerRecord& r) { EXPECT_EQ(r.times_called(), 9999999); }},
                    KeyCase{"TimePartGetsItsLeadingZero", to_field(21) + "9" + kTab + kEsc,
                            [](const CallerRecord& r) { EXPECT_EQ(r.last_time(), "09:34"); }},
                    KeyCase{"DatePartsFollowTheStoredOrder", to_field(24) + "1" + kTab,
                            [](const CallerRecord& r) { EXPECT_EQ(r.last_date(), "12-01-95"); }},
                    KeyCase{"FlagSetFromXxAndDashes", to_field(8) + "xX------" + "X",
                            [](const CallerRecord& r) {
                              EXPECT_EQ(r.flags(0), 0x03);
                              EXPECT_EQ(r.flags(1), 0x01);  // "X" alone, padded with "-"
                            }},
                    KeyCase{"SexCycles", to_field(15) + "  ",
                            [](const CallerRecord& r) { EXPECT_EQ(r.sex(), 2); }},
                    KeyCase{"DateFormatWrapsToOne", to_field(39) + "   ",
                            [](const CallerRecord& r) { EXPECT_EQ(r.date_format(), 1); }},
                    KeyCase{"ProtocolIsOneLetter", to_field(53) + "Z",
                            [](const CallerRecord& r) { EXPECT_EQ(r.default_protocol(), 'Z'); }},
                    KeyCase{"BackticksAreTypedAsTheyAre", to_field(2) + "a`b",
                            [](const CallerRecord& r) { EXPECT_EQ(r.handle(), "a`b"); }}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A time or date is stored whole, two digits a part, or empty: leaving one
// with only some parts given puts the cursor on the first part missing, and
// Esc then leaves it as stored.
TEST_F(UserEditorTest, ATimeOrDateIsStoredWholeOrEmpty) {
  struct Case {
    const char* what;
    std::string stored_first_date;
    std::string keys;  // from field 1, up to the end of the form
    std::string first_date, last_time;
  };
  const std::string to_first_date = to_field(26), y = kEsc + "Y";
  const Case cases[] = {
      {"one part of an empty date: the next parts are asked for", "",
       to_first_date + "3" + tabs(3) + "4" + kTab + "27" + kTab + y, "03-04-27", "12:34"},
      {"only the year of an empty date, then Esc", "", to_first_date + tabs(2) + "27" + kTab + kEsc,
       "", "12:34"},
      {"a malformed date edited", "1-2-3", to_first_date + kTab + "5" + kTab + kTab + y, "01-05-03",
       "12:34"},
      {"a malformed date passed through", "1-2-3", to_first_date + tabs(3) + kEsc, "1-2-3",
       "12:34"},
      {"every part emptied", "12-25-95",
       to_first_date + "\x19" + kTab + "\x19" + kTab + "\x19" + kTab + y, "", "12:34"},
      {"one part emptied of a whole date, then Esc", "12-25-95",
       to_first_date + kTab + "\x19" + kTab + kTab + kEsc, "12-25-95", "12:34"},
      // Two digits fill a part and move on: out of the date here, and back.
      {"backwards out of a date with a part missing", "",
       to_first_date + tabs(2) + "27" + kShiftTab + "01" + "02" + kTab + y, "01-02-27", "12:34"},
      {"the time too", "", to_field(21) + "\x19" + tabs(2) + "9" + kTab + kTab + y, "", "09:34"},
      {"a time emptied whole", "", to_field(21) + "\x19" + kTab + "\x19" + kTab + y, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    start_caller(0, [&](auto& e) { e.str(1128, c.stored_first_date); });
    EXPECT_EQ(edit(c.keys), -1);
    EXPECT_TRUE(all_keys_read());
    EXPECT_EQ(rec().first_date(), c.first_date);
    EXPECT_EQ(rec().last_time(), c.last_time);
  }
}

TEST_F(UserEditorTest, DateFormatShowingNothingStepsToTheFirst) {
  start_caller();
  rec().set_date_format(0);
  WatchingView& view = watch_view();
  std::string shown;
  view.on_render = [&](const platform::TextScreen& s) {
    if (s.at(71, 1).ch != 'E') return;
    shown.clear();
    for (int c = 44; c < 53; ++c) shown.push_back(static_cast<char>(s.at(c, 15).ch));
  };
  td_->keyboard->type(to_field(39) + " ", now_ms());
  td_->keyboard->type(kEsc + "Y", now_ms() + 1000);
  EXPECT_EQ(edit(""), -1);
  EXPECT_EQ(shown, "DD-MM-YY ");
  EXPECT_EQ(rec().date_format(), 1);
}

TEST_F(UserEditorTest, ANumberLeftAsShownKeepsItsStoredValue) {
  // Wider than the field and below the range: passing through changes neither.
  start_caller(0, [](auto& e) { e.u32(709, 123456789).u16(723, 5); });
  std::string back;
  for (int i = 0; i < 8; ++i) back += kShiftTab;
  // Through UploadK, back to Screen length and through it.
  EXPECT_EQ(edit(to_field(43) + kTab + back + kTab + kEsc), -1);
  EXPECT_TRUE(all_keys_read());
  EXPECT_EQ(rec().uploads_k(), 123456789);
  EXPECT_EQ(rec().screen_length(), 5);
  EXPECT_EQ(rec().bytes, before_);
}

TEST_F(UserEditorTest, OutOfRangeScreenLengthStaysOpenUntilEscRestoresIt) {
  for (const std::string& typed : {std::string("\x19"), std::string("5"), std::string("99")}) {
    SCOPED_TRACE(typed);
    start_caller();
    // Tab and Down cannot leave the field; Esc brings 24 back and ends the form.
    EXPECT_EQ(edit(to_field(36) + typed + kTab + kDown + kEsc), -1);
    EXPECT_TRUE(all_keys_read());
    EXPECT_EQ(rec().screen_length(), 24);
    EXPECT_EQ(rec().bytes, before_);
  }
}

TEST_F(UserEditorTest, OnlyTheTimeChangedAsksAndNRestoresIt) {
  start_caller();
  EXPECT_EQ(edit(to_field(35) + "99" + kEsc + "N"), -1);
  EXPECT_TRUE(all_keys_read());
  EXPECT_EQ(rec().time_limit(), 60);
  EXPECT_EQ(rec().bytes, before_);
  // Enter keeps.
  EXPECT_EQ(edit(to_field(35) + "99" + kEsc + kEnter), -1);
  EXPECT_EQ(rec().time_limit(), 99);
}

TEST_F(UserEditorTest, PassingThroughTheCommentCutsItAndAsks) {
  const std::string long_comment(80, 'c');
  start_caller(0, [&](auto& e) { e.comment(long_comment); });
  EXPECT_EQ(edit(to_field(20) + kTab + kEsc + "Y"), -1);
  EXPECT_TRUE(all_keys_read());
  EXPECT_EQ(rec().comment(), long_comment.substr(0, 66));
}

TEST_F(UserEditorTest, ANewSecurityIsAppliedThroughLimitsUnlessUndone) {
  support::door_files::LimitsFields l;
  l.security = 100;
  l.minutes = 90;
  l.download[11] = 500;  // local
  tree.file("RA/LIMITS.RA", support::door_files::limits_record_bytes(l));
  start_caller();
  EXPECT_EQ(edit(to_field(5) + "100" + kEsc + "N"), -1);
  EXPECT_EQ(rec().security(), 50);
  EXPECT_EQ(rec().time_limit(), 60);
  EXPECT_EQ(rec().bytes, before_);
  EXPECT_EQ(edit(to_field(5) + "100" + kEsc + "Y"), -1);
  EXPECT_EQ(rec().security(), 100);
  EXPECT_EQ(rec().time_limit(), 90);
  EXPECT_EQ(rec().download_limit(), 500);
}

TEST_F(UserEditorTest, AClearedAnsiFlagMakesTheFollowingOutputPlain) {
  start_caller(19200);
  ASSERT_TRUE(door().call.ansi_mode);
  // Flags box, down to "ANSI graphics", N, close the box, leave, keep.
  EXPECT_EQ(edit(to_field(40) + kEnter + kDown + kDown + kDown + "N" + kEsc + kEsc + "Y"), -1);
  EXPECT_EQ(rec().attribute() & 0x08, 0);
  EXPECT_FALSE(door().call.ansi_mode);
  const size_t sent = td_->link->sent.size();
  term::set_foreground(door(), 14);
  term::goto_xy(door(), 10, 10);
  EXPECT_EQ(td_->link->sent.find('\x1b', sent), std::string::npos);
}

TEST_F(UserEditorTest, AvatarFlagFollowsAtOnceToo) {
  start_caller();
  EXPECT_EQ(edit(to_field(40) + kEnter + tabs(4) + "Y" + kEsc + kEsc + "Y"), -1);
  EXPECT_EQ(rec().attribute2() & 0x02, 0x02);
  EXPECT_TRUE(door().call.avatar_mode);
}

TEST_F(UserEditorTest, PasswordBoxPaths) {
  struct Case {
    const char* name;
    std::string in_box;
    bool changed;
  };
  const Case cases[] = {
      {"N", "N", false},
      {"Enter", kEnter, false},
      {"Esc", kEsc, false},
      {"Y then Esc", "y" + std::string("abc") + kEsc, false},
      {"Y, a password, then Esc", "Y" + std::string("Secret") + kEnter + "abc" + kEsc, false},
      {"Y and two that differ", "Y" + std::string("Secret") + kEnter + "Secrets" + kEnter + "x",
       false},
      {"Y and the password twice", "Y" + std::string("Secret") + kEnter + "secret" + kEnter, true},
  };
  start_caller();
  rec().set_password_crc(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto was = rec().bytes;
    // After the box the next field is Security.
    EXPECT_EQ(edit(to_field(4) + kEnter + c.in_box + "77" + kEsc + "N"), -1);
    EXPECT_TRUE(all_keys_read());
    EXPECT_EQ(rec().bytes, was);  // "N" undid it all
    EXPECT_EQ(edit(to_field(4) + kEnter + c.in_box + kEsc + (c.changed ? "Y" : "")), -1);
    EXPECT_TRUE(all_keys_read());
    EXPECT_EQ(rec().password_crc(),
              c.changed ? static_cast<int32_t>(bbs::password_checksum("SECRET")) : 12345);
    rec().set_password_crc(12345);
  }
}

TEST_F(UserEditorTest, TheNewPasswordIsNeverShown) {
  start_caller();
  WatchingView& view = watch_view();
  bool box_seen = false, shown = false;
  std::string masked;  // row 5 from column 28 as last shown while typing
  view.on_render = [&](const platform::TextScreen& s) {
    const std::string all = screen_chars(s);
    box_seen |= all.find("New password : ") != std::string::npos;
    shown |= all.find("Hunter2") != std::string::npos;
    if (all.find("New password : ") != std::string::npos) masked = all.substr(4 * 80 + 27, 14);
  };
  td_->keyboard->type(to_field(4) + kEnter + "Y", now_ms());
  td_->keyboard->type("Hunter2", now_ms() + 1000);
  td_->keyboard->type(kEnter + "Hunter2" + kEnter + kEsc + "Y", now_ms() + 2000);
  EXPECT_EQ(edit(""), -1);
  EXPECT_TRUE(box_seen);
  EXPECT_FALSE(shown);
  // What is typed shows unlike the field's empty part.
  EXPECT_EQ(masked, "*******" + std::string(7, '\xB0'));
  EXPECT_EQ(rec().password_crc(), static_cast<int32_t>(bbs::password_checksum("hunter2")));
}

TEST_F(UserEditorTest, TwoEntriesThatDifferAreSaidToDiffer) {
  start_caller();
  rec().set_password_crc(12345);
  WatchingView& view = watch_view();
  bool said = false;
  view.on_render = [&](const platform::TextScreen& s) {
    said |= screen_chars(s).find("The two differ: not changed") != std::string::npos;
  };
  td_->keyboard->type(to_field(4) + kEnter + "Y" + "Hunter2" + kEnter + "Hunter3" + kEnter,
                      now_ms());
  td_->keyboard->type("x" + kEsc, now_ms() + 1000);  // a key after the message
  EXPECT_EQ(edit(""), -1);
  EXPECT_TRUE(said);
  EXPECT_TRUE(all_keys_read());
  EXPECT_EQ(rec().password_crc(), 12345);
}

TEST_F(UserEditorTest, StoredControlCodesAreShownNotCarriedOut) {
  // A comment that would run a command and clear the screen.
  tree.config().u8(1496, 1);  // RA lets Ctrl-X run commands
  start_caller(0, [](auto& e) { e.comment("\x18rm -rf x|\x0c"); });
  int runs = 0;
  door().codes.hooks.run_command = [&](Door&, std::string_view) { ++runs; };
  EXPECT_EQ(edit(to_field(20) + kTab + kEsc), -1);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(rec().bytes, before_);
}

TEST_F(UserEditorTest, TheStatusPageShowsTheValuesKept) {
  start_caller(0, [](auto& e) { e.status_line(1); });
  EXPECT_EQ(edit(to_field(35) + "42" + kEsc + "Y"), -1);
  EXPECT_NE(status_text(25).find("Time: 42 mins"), std::string::npos) << status_text(25);
  // Another page, and the change undone.
  rec().set_status_line(2);
  EXPECT_EQ(edit(to_field(48) + "777" + kEsc + "N"), -1);
  EXPECT_NE(status_text(25).find("Times Called : 0 "), std::string::npos) << status_text(25);
}

class UserEditorCallerTest : public UserEditorTest {};

TEST_F(UserEditorCallerTest, TheCallerSeesNothingAndKeepsTheKeysTyped) {
  start_caller(19200);
  door().keys.remote_keys = "ab";
  td_->link->arrive("cd", now_ms() + 500);
  const size_t sent = td_->link->sent.size();
  td_->keyboard->type("Zed" + to_field(5) + "77", now_ms() + 1000);
  td_->keyboard->type(to_field(40) + kEnter + "Y" + kEsc + kEsc + "Y", now_ms() + 2000);
  EXPECT_EQ(edit(""), -1);
  EXPECT_EQ(rec().user_name(), "Zed");
  EXPECT_EQ(td_->link->sent.size(), sent);
  std::string keys;
  while (keys.size() < 4 && term::poll_input(door()))
    keys.push_back(static_cast<char>(term::read_key(door())));
  EXPECT_EQ(keys, "abcd");
}

TEST_F(UserEditorCallerTest, AHangUpEndsTheCallAndUndoesTheEditsAndSaysWhich) {
  const std::string lost =
      "the user editor's changes were not saved: the caller hung up (Name, Handle, Time "
      "remaining, Hot-keys)";
  struct Case {
    const char* what;
    std::string keys;
    std::string said;  // on the console and in RA's log; empty: nothing
  };
  const Case cases[] = {
      {"in a field",
       "Zed" + kTab + "Hacker" + to_field(34) + "99" + kTab + tabs(4) + kEnter + tabs(9) + "Y",
       lost},
      {"at the save box, whose default is Yes",
       "Zed" + kTab + "Hacker" + to_field(34) + "99" + kTab + tabs(4) + kEnter + tabs(9) + "Y" +
           kEsc + kEsc,
       lost},
      {"with nothing changed", kTab + kTab, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    start_caller(19200);
    td_->keyboard->type(c.keys, now_ms());
    td_->link->drop_carrier_at(now_ms() + 30000);
    const std::string screen = screen_text();
    const size_t logged = log().size();
    EXPECT_EQ(edit(""), 0);
    EXPECT_EQ(rec().bytes, before_);
    EXPECT_FALSE(door().link.sysop_only);
    EXPECT_FALSE(door().call.sysop_busy);
    const std::string added = log().substr(logged);
    EXPECT_NE(added.find("Carrier lost."), std::string::npos);
    EXPECT_LE(now_ms(), 32000u);
    EXPECT_EQ(added.find("changes were not saved") != std::string::npos, !c.said.empty());
    if (c.said.empty()) {
      EXPECT_EQ(screen_text(), screen);
      continue;
    }
    // The message follows the picture put back.
    EXPECT_EQ(screen_text().substr(0, 9), "tavisel: ");
    EXPECT_NE(added.find(c.said), std::string::npos) << added;
    EXPECT_NE(td_->console.str().find("tavisel: " + c.said), std::string::npos)
        << td_->console.str();
  }
}

}  // namespace FILE_LOCAL
}  // namespace
