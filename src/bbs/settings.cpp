#include "bbs/settings.h"

#include <sys/stat.h>

#include <charconv>
#include <climits>

#include "platform/dos_fs.h"

namespace settings_detail {

std::string read_switch(const std::string& value, bool& out) {
  if (value == "0" || value == "1") {
    out = value == "1";
    return {};
  }
  return "expected 0 (off) or 1 (on)";
}

std::string read_number(const std::string& value, int min, int max, int& out) {
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < min || n > max)
    return "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  out = n;
  return {};
}

}  // namespace settings_detail

namespace {
namespace FILE_LOCAL {

using namespace settings_detail;

// A value as the message shows it: control bytes as \xNN, so that a stray
// escape cannot reach the sysop's terminal.
std::string shown(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F)
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    else
      out.push_back(static_cast<char>(c));
  }
  return out;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string read_drives(const std::string& value, Settings& s) {
  std::string error;
  auto map = platform::DosFs::parse_drive_map(value, error);
  if (!map) return error;
  // A drive on no directory would only show later as RA's files missing.
  for (const auto& [letter, dir] : *map) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return "drive " + std::string(1, letter) + "'s directory " + dir + " does not exist";
  }
  s.drives = *map;
  return {};
}

std::string read_home(const std::string& value, Settings& s) {
  s.home = value;
  return {};
}

std::string read_link(const std::string& value, Settings& s) {
  constexpr const char* kExpected =
      "expected stdio, fd:N (an inherited socket descriptor), tty or tty:PATH (a serial device)";
  LinkSetting link;
  if (value == "stdio") {
    link.kind = LinkSetting::Kind::stdio;
  } else if (starts_with(value, "fd:")) {
    link.kind = LinkSetting::Kind::socket;
    if (!read_number(value.substr(3), 0, INT_MAX, link.fd).empty()) return kExpected;
  } else if (value == "tty") {
    link.kind = LinkSetting::Kind::tty;
  } else if (starts_with(value, "tty:") && value.size() > 4) {
    link.kind = LinkSetting::Kind::tty;
    link.device = value.substr(4);
  } else {
    return kExpected;
  }
  s.link = link;
  return {};
}

std::string read_console(const std::string& value, Settings& s) {
  if (value == "tty")
    s.console = {ConsoleSetting::Kind::tty, {}};
  else if (value == "none")
    s.console = {ConsoleSetting::Kind::none, {}};
  else if (value.front() == '/')
    s.console = {ConsoleSetting::Kind::device, value};
  else
    return "expected tty, none or a terminal device's path (starting with /)";
  return {};
}

std::string read_telnet(const std::string& value, Settings& s) {
  return read_switch(value, s.telnet);
}

std::string read_charset(const std::string& value, Settings& s) {
  if (value == "cp437" || value == "CP437")
    s.charset = Charset::cp437;
  else if (value == "utf-8" || value == "UTF-8" || value == "utf8")
    s.charset = Charset::utf8;
  else if (value == "auto")
    s.charset = Charset::automatic;
  else
    return "expected cp437, utf-8 or auto";
  return {};
}

std::string read_node(const std::string& value, Settings& s) {
  int node = 0;
  if (std::string expected = read_number(value, 1, 255, node); !expected.empty()) return expected;
  s.node = static_cast<uint8_t>(node);
  return {};
}

// Any path: one the socket cannot be made at (too long for a socket address,
// say) is named when the door tries, and the door runs on without it.
std::string read_console_socket(const std::string& value, Settings& s) {
  s.console_socket = value;
  return {};
}

std::string read_speaker(const std::string& value, Settings& s) {
  if (value == "off")
    s.speaker = {SpeakerSetting::Kind::silent, {}};
  else if (value == "pcspkr")
    s.speaker = {SpeakerSetting::Kind::pcspkr, {}};
  else if (value.front() == '/')
    s.speaker = {SpeakerSetting::Kind::device, value};
  else
    return "expected off, pcspkr or an input event device's path (starting with /)";
  return {};
}

struct SettingRule {
  const char* name;
  // Called with the value when the variable is set and not empty; returns
  // what is wrong with it ("expected ..."), or empty when it was read.
  std::string (*read)(const std::string& value, Settings& settings);
};

const SettingRule kSettingRules[] = {
    {"TAVISEL_DRIVES", read_drives},   {"TAVISEL_HOME", read_home},
    {"TAVISEL_LINK", read_link},       {"TAVISEL_TELNET", read_telnet},
    {"TAVISEL_CONSOLE", read_console}, {"TAVISEL_CHARSET", read_charset},
    {"TAVISEL_NODE", read_node},       {"TAVISEL_CONSOLE_SOCKET", read_console_socket},
    {"TAVISEL_SPEAKER", read_speaker},
};

}  // namespace FILE_LOCAL
}  // namespace

std::string path_for_node(std::string_view pattern, int node) {
  constexpr std::string_view kNode = "%N";
  std::string out;
  for (size_t at = 0;;) {
    size_t found = pattern.find(kNode, at);
    out.append(pattern.substr(at, found - at));
    if (found == std::string_view::npos) return out;
    out += std::to_string(node);
    at = found + kNode.size();
  }
}

std::vector<std::string> load_settings(Settings& settings) {
  std::vector<std::string> problems;
  for (const FILE_LOCAL::SettingRule& rule : FILE_LOCAL::kSettingRules) {
    std::optional<std::string> value = settings.env(rule.name);
    if (!value || value->empty()) continue;
    if (std::string expected = rule.read(*value, settings); !expected.empty())
      problems.push_back(std::string(rule.name) + "=\"" + FILE_LOCAL::shown(*value) +
                         "\": " + expected);
  }
  if (settings.home.empty()) {
    settings.home = platform::executable_directory();
    settings.home_is_executables = true;
  }
  if (!settings.home.empty() && settings.home.back() != '/') settings.home.push_back('/');
  return problems;
}
