#include "bbs/settings.h"

#include "platform/dos_fs.h"

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> load_settings(Settings& settings) {
  std::vector<std::string> problems;
  auto get = [&](const char* name) { return settings.env(name); };
  if (auto drives = get("TAVISEL_DRIVES")) {
    std::string error;
    if (auto map = platform::DosFs::parse_drive_map(*drives, error)) settings.drives = *map;
    else problems.push_back(error);
  }
  if (auto home = get("TAVISEL_HOME"); home && !home->empty()) settings.home = *home;
  else settings.home = platform::executable_directory();
  if (!settings.home.empty() && settings.home.back() != '/') settings.home.push_back('/');
  if (auto link = get("TAVISEL_LINK"); link && !link->empty()) {
    if (*link == "stdio" || starts_with(*link, "fd:") || starts_with(*link, "tty"))
      settings.link = *link;
    else
      problems.push_back("TAVISEL_LINK: \"" + *link + "\" is not stdio, fd:N or tty:PATH; using stdio");
  }
  if (auto telnet = get("TAVISEL_TELNET")) settings.telnet = *telnet == "1";
  if (auto console = get("TAVISEL_CONSOLE")) settings.console = *console;
  if (auto socket = get("TAVISEL_CONSOLE_SOCKET")) settings.console_socket = *socket;
  if (auto charset = get("TAVISEL_CHARSET"); charset && !charset->empty()) {
    if (*charset == "utf-8" || *charset == "UTF-8" || *charset == "utf8") settings.utf8 = true;
    else if (*charset != "cp437" && *charset != "CP437")
      problems.push_back("TAVISEL_CHARSET: \"" + *charset + "\" is not cp437 or utf-8; using cp437");
  }
  return problems;
}
