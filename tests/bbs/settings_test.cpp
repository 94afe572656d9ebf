/*
 * Checks how variables, looked up by name, become a filled Settings object and how values that do
 * not parse are reported. settings_from puts a map behind the env hook, runs load_settings and
 * hands back both the object and the list of problems, so a test states its whole environment in
 * one place. The tests go from unset and empty values through well-formed ones to malformed ones,
 * first one at a time and then several together. path_for_node is tested apart from these, as it
 * needs only a path and a node number.
 */
#include "bbs/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace {
namespace FILE_LOCAL {

// Starts from a fresh Settings on each call, so nothing carries over between cases. The problems
// vector is assigned, not appended to, which lets a test pass the same one again and again.
Settings settings_from(const std::map<std::string, std::string>& vars,
                       std::vector<std::string>& problems) {
  Settings s;
  // The map is captured by value, since the returned Settings keeps this function after the
  // caller's temporary map is gone. An absent name gives nullopt and a name mapped to "" gives an
  // empty string, so load_settings sees the two as different inputs.
  s.env = [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  problems = load_settings(s);
  return s;
}

// The same expectations run twice, with no variables at all and with seven set to "". An empty
// value is neither a problem nor a choice: each field keeps the default it has when unset.
TEST(Settings, UnsetAndEmptyKeepTheDefaults) {
  for (const auto& vars : {std::map<std::string, std::string>{},
                           {{"TAVISEL_LINK", ""},
                            {"TAVISEL_TELNET", ""},
                            {"TAVISEL_CONSOLE", ""},
                            {"TAVISEL_CHARSET", ""},
                            {"TAVISEL_DRIVES", ""},
                            {"TAVISEL_HOME", ""},
                            {"TAVISEL_SPEAKER", ""}}}) {
    std::vector<std::string> problems;
    Settings s = settings_from(vars, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.link.kind, LinkSetting::Kind::stdio);
    EXPECT_FALSE(s.telnet);
    EXPECT_EQ(s.console.kind, ConsoleSetting::Kind::automatic);
    EXPECT_EQ(s.charset, Charset::cp437);
    EXPECT_EQ(s.speaker.kind, SpeakerSetting::Kind::silent);
    EXPECT_TRUE(s.drives.empty());
    EXPECT_FALSE(s.home.empty());  // the executable's directory
    // Even the fallback directory ends in a slash, so a file name can be appended to it directly.
    EXPECT_EQ(s.home.back(), '/');
  }
}

TEST(Settings, GoodValuesBecomeTypedFields) {
  std::vector<std::string> problems;
  Settings s = settings_from({{"TAVISEL_LINK", "fd:17"},
                              {"TAVISEL_TELNET", "1"},
                              {"TAVISEL_CONSOLE", "/dev/pts/4"},
                              {"TAVISEL_CHARSET", "UTF-8"},
                              {"TAVISEL_DRIVES", "c=/tmp/,D=/"},
                              {"TAVISEL_HOME", "/srv/door"},
                              {"TAVISEL_NODE", "255"},
                              {"TAVISEL_CONSOLE_SOCKET", "/srv/bbs/node2/console.sock"}},
                             problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.node, 255);
  EXPECT_EQ(s.console_socket, "/srv/bbs/node2/console.sock");
  EXPECT_EQ(s.link.kind, LinkSetting::Kind::socket);
  EXPECT_EQ(s.link.fd, 17);
  EXPECT_TRUE(s.telnet);
  EXPECT_EQ(s.console.kind, ConsoleSetting::Kind::device);
  EXPECT_EQ(s.console.device, "/dev/pts/4");
  EXPECT_EQ(s.charset, Charset::utf8);
  // Drive letters are folded to upper case and a trailing slash is dropped, so "c=/tmp/" becomes C
  // with "/tmp". The root keeps its only slash.
  EXPECT_EQ(s.drives, (std::map<char, std::string>{{'C', "/tmp"}, {'D', "/"}}));
  // The home directory goes the other way from a drive's: it gains a trailing slash.
  EXPECT_EQ(s.home, "/srv/door/");

  // The device is "" where the value names none: plain "tty" leaves it empty, while the text after
  // "tty:" is taken as the path.
  struct Case {
    const char* value;
    LinkSetting::Kind kind;
    const char* device;
  };
  for (const Case& c :
       {Case{"stdio", LinkSetting::Kind::stdio, ""}, Case{"tty", LinkSetting::Kind::tty, ""},
        Case{"tty:/dev/ttyUSB1", LinkSetting::Kind::tty, "/dev/ttyUSB1"}}) {
    SCOPED_TRACE(c.value);
    // The whole object is replaced, so the fields of the fuller environment above cannot make
    // these checks pass.
    s = settings_from({{"TAVISEL_LINK", c.value}}, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.link.kind, c.kind);
    EXPECT_EQ(s.link.device, c.device);
  }
  s = settings_from({{"TAVISEL_CHARSET", "auto"}}, problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(s.charset, Charset::automatic);
  for (const char* value : {"tty", "none"}) {
    s = settings_from({{"TAVISEL_CONSOLE", value}}, problems);
    EXPECT_TRUE(problems.empty());
    // The first letter tells the two values apart: 't' for "tty", otherwise "none".
    EXPECT_EQ(s.console.kind,
              value[0] == 't' ? ConsoleSetting::Kind::tty : ConsoleSetting::Kind::none);
  }
  // The two keywords leave the device empty; a path selects the device kind and is kept as given.
  struct SpeakerCase {
    const char* value;
    SpeakerSetting::Kind kind;
    const char* device;
  };
  for (const SpeakerCase& c :
       {SpeakerCase{"off", SpeakerSetting::Kind::silent, ""},
        SpeakerCase{"pcspkr", SpeakerSetting::Kind::pcspkr, ""},
        SpeakerCase{"/dev/input/event3", SpeakerSetting::Kind::device, "/dev/input/event3"}}) {
    SCOPED_TRACE(c.value);
    s = settings_from({{"TAVISEL_SPEAKER", c.value}}, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.speaker.kind, c.kind);
    EXPECT_EQ(s.speaker.device, c.device);
  }
}

// Each malformed value is refused with the variable named, never read as a guess.
TEST(Settings, MalformedValuesAreNamedNotGuessed) {
  struct Case {
    const char* name;
    const char* value;
    const char* expected;  // part of the message
  };
  // The numbers fail in different ways: no digits, a sign, a trailing letter, and 99999999999,
  // which does not fit 32 bits. Nodes 0 and 256 lie just outside 1 to 255. The second drive is
  // refused as a repeat because "c" and "C" are the same letter.
  const Case cases[] = {
      {"TAVISEL_LINK", "fd:abc", "TAVISEL_LINK=\"fd:abc\": expected stdio, fd:N"},
      {"TAVISEL_LINK", "fd:", "TAVISEL_LINK=\"fd:\""},
      {"TAVISEL_LINK", "fd:-1", "TAVISEL_LINK=\"fd:-1\""},
      {"TAVISEL_LINK", "fd:3x", "TAVISEL_LINK=\"fd:3x\""},
      {"TAVISEL_LINK", "fd:99999999999", "TAVISEL_LINK=\"fd:99999999999\""},
      {"TAVISEL_LINK", "ttyS0", "TAVISEL_LINK=\"ttyS0\": expected"},
      {"TAVISEL_LINK", "tty:", "TAVISEL_LINK=\"tty:\""},
      {"TAVISEL_LINK", "socket", "TAVISEL_LINK=\"socket\""},
      {"TAVISEL_TELNET", "yes", "TAVISEL_TELNET=\"yes\": expected 0 (off) or 1 (on)"},
      {"TAVISEL_TELNET", "2", "TAVISEL_TELNET=\"2\""},
      {"TAVISEL_CONSOLE", "tyy",
       "TAVISEL_CONSOLE=\"tyy\": expected tty, none or a terminal device's path"},
      {"TAVISEL_CONSOLE", "pts/3", "TAVISEL_CONSOLE=\"pts/3\""},
      {"TAVISEL_CHARSET", "latin1", "TAVISEL_CHARSET=\"latin1\": expected cp437, utf-8 or auto"},
      {"TAVISEL_NODE", "0", "TAVISEL_NODE=\"0\": expected a whole number from 1 to 255"},
      {"TAVISEL_NODE", "256", "TAVISEL_NODE=\"256\""},
      {"TAVISEL_NODE", "2a", "TAVISEL_NODE=\"2a\""},
      {"TAVISEL_SPEAKER", "on",
       "TAVISEL_SPEAKER=\"on\": expected off, pcspkr or an input event device's path"},
      {"TAVISEL_DRIVES", "C:/srv",
       "TAVISEL_DRIVES=\"C:/srv\": \"C:/srv\" is not of the form X=DIR"},
      {"TAVISEL_DRIVES", "C=", "TAVISEL_DRIVES=\"C=\": \"C=\" is not of the form X=DIR"},
      {"TAVISEL_DRIVES", "C=/nonexistent",
       "TAVISEL_DRIVES=\"C=/nonexistent\": drive C's directory /nonexistent does not exist"},
      {"TAVISEL_DRIVES", "C=/tmp,c=/var",
       "TAVISEL_DRIVES=\"C=/tmp,c=/var\": drive C is given twice"},
      {"TAVISEL_LINK", "fd:\x1b[2J",
       "TAVISEL_LINK=\"fd:\\x1B[2J\""},  // no escape reaches the terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    std::vector<std::string> problems;
    Settings s = settings_from({{c.name, c.value}}, problems);
    // One bad value gives exactly one problem. The assertion stops the case here otherwise, as the
    // next line indexes the vector.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << problems[0];
    // A refused value leaves its field at the default. The three checks hold for each case because
    // a case sets just one variable.
    EXPECT_EQ(s.link.kind, LinkSetting::Kind::stdio);
    EXPECT_EQ(s.console.kind, ConsoleSetting::Kind::automatic);
    EXPECT_FALSE(s.telnet);
  }
}

// Loading goes on past a bad value and collects the rest. The map sorts its names as CHARSET,
// LINK, TELNET, so the order expected below is that of load_settings itself.
TEST(Settings, EveryMalformedSettingIsReportedAtOnce) {
  std::vector<std::string> problems;
  settings_from({{"TAVISEL_LINK", "ttyS0"}, {"TAVISEL_TELNET", "on"}, {"TAVISEL_CHARSET", "x"}},
                problems);
  ASSERT_EQ(problems.size(), 3u);
  // rfind with position 0 can match only at the start, which makes this a test for a prefix.
  EXPECT_EQ(problems[0].rfind("TAVISEL_LINK", 0), 0u);
  EXPECT_EQ(problems[1].rfind("TAVISEL_TELNET", 0), 0u);
  EXPECT_EQ(problems[2].rfind("TAVISEL_CHARSET", 0), 0u);
}

}  // namespace FILE_LOCAL
}  // namespace

// Each "%N" is replaced by the plain decimal number, without padding, so node 120 appears twice in
// the second path. The code is upper case only: "%n" and a lone "%" at the end stay as they are.
TEST(Settings, PercentNInAPathIsTheNodeNumberWhereverItStands) {
  EXPECT_EQ(path_for_node("/run/tavisel/node%N.sock", 7), "/run/tavisel/node7.sock");
  EXPECT_EQ(path_for_node("/srv/%N/%N.sock", 120), "/srv/120/120.sock");
  EXPECT_EQ(path_for_node("/srv/console.sock", 3), "/srv/console.sock");
  EXPECT_EQ(path_for_node("/srv/%n%", 3), "/srv/%n%");
}
