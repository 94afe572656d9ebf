#include "node_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/cp437.h"
#include "records/useron_record.h"

namespace setup {
namespace {
namespace FILE_LOCAL {

void skip_blanks(std::string_view s, size_t& at) {
  while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\r' || s[at] == '\n')) ++at;
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::optional<char32_t> hex4(std::string_view s, size_t& at) {
  if (at + 4 > s.size()) return std::nullopt;
  char32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = s[at++];
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<char32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<char32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<char32_t>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return v;
}

// A JSON string at s[at] (its opening quote), as UTF-8.
std::optional<std::string> json_string_at(std::string_view s, size_t& at) {
  if (at >= s.size() || s[at] != '"') return std::nullopt;
  std::string out;
  for (++at; at < s.size();) {
    const char c = s[at++];
    if (c == '"') return out;
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (at >= s.size()) return std::nullopt;
    const char e = s[at++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out.push_back(e);
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        auto v = hex4(s, at);
        if (!v) return std::nullopt;
        char32_t c32 = *v;
        if (c32 >= 0xD800 && c32 < 0xDC00 && at + 6 <= s.size() && s[at] == '\\' &&
            s[at + 1] == 'u') {
          size_t low_at = at + 2;
          auto low = hex4(s, low_at);
          if (low && *low >= 0xDC00 && *low < 0xE000) {
            c32 = 0x10000 + ((c32 - 0xD800) << 10) + (*low - 0xDC00);
            at = low_at;
          }
        }
        append_utf8(c32, out);
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// UTF-8 as code page 437: what the board draws, its control bytes as glyphs.
std::string to_cp437(std::string_view utf8) {
  std::string out;
  platform::Utf8Decoder decoder;
  decoder.feed(utf8, out);
  if (decoder.pending()) out.push_back('?');
  return out;
}

bool is_socket(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace FILE_LOCAL
}  // namespace

std::optional<DoorStatus> parse_door_status(std::string_view line) {
  DoorStatus st;
  bool have_node = false;
  size_t at = 0;
  FILE_LOCAL::skip_blanks(line, at);
  if (at >= line.size() || line[at++] != '{') return std::nullopt;
  FILE_LOCAL::skip_blanks(line, at);
  if (at < line.size() && line[at] == '}') return std::nullopt;
  for (;;) {
    FILE_LOCAL::skip_blanks(line, at);
    auto key = FILE_LOCAL::json_string_at(line, at);
    if (!key) return std::nullopt;
    FILE_LOCAL::skip_blanks(line, at);
    if (at >= line.size() || line[at++] != ':') return std::nullopt;
    FILE_LOCAL::skip_blanks(line, at);
    if (at >= line.size()) return std::nullopt;
    if (line[at] == '"') {
      auto value = FILE_LOCAL::json_string_at(line, at);
      if (!value) return std::nullopt;
      std::string text = FILE_LOCAL::to_cp437(*value);
      if (*key == "name") st.name = text;
      if (*key == "city") st.city = text;
      if (*key == "menu") st.menu = text;
      if (*key == "version") st.version = text;
    } else if (line.compare(at, 4, "true") == 0 || line.compare(at, 5, "false") == 0) {
      const bool value = line[at] == 't';
      at += value ? 4 : 5;
      if (*key == "wants_chat") st.wants_chat = value;
    } else if (line.compare(at, 4, "null") == 0) {
      at += 4;
    } else {
      const bool negative = line[at] == '-';
      if (negative) ++at;
      int64_t n = 0;
      size_t digits = 0;
      for (; at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])); ++at) {
        if (n < (int64_t{1} << 40)) n = n * 10 + (line[at] - '0');
        ++digits;
      }
      if (digits == 0) return std::nullopt;
      if (negative) n = -n;
      if (*key == "node") {
        have_node = n >= 1 && n <= 255;
        st.node = static_cast<int>(n);
      }
      if (*key == "speed") st.speed = n;
      if (*key == "time_left") st.time_left = n;
      if (*key == "watchers") st.watchers = n;
      if (*key == "idle_seconds") st.idle_seconds = n;
    }
    FILE_LOCAL::skip_blanks(line, at);
    if (at >= line.size()) return std::nullopt;
    const char next = line[at++];
    if (next == '}') break;
    if (next != ',') return std::nullopt;
  }
  FILE_LOCAL::skip_blanks(line, at);
  if (at != line.size() || !have_node) return std::nullopt;
  return st;
}

std::string useron_status_words(uint8_t status, std::string_view text) {
  static const char* const kWords[] = {"Browsing",  "File transfer", "Messages",
                                       "In a door", "Sysop chat",    "Questionnaire"};
  if (status < std::size(kWords)) return kWords[status];
  if (status == 255) return std::string(text);
  return "Unknown";
}

std::vector<LineEntry> useron_lines(std::string_view file) {
  std::vector<LineEntry> lines;
  for (size_t k = 0; (k + 1) * UseronRecord::kSize <= file.size() && k < kUseronLines; ++k) {
    UseronRecord r;
    std::copy_n(file.data() + k * UseronRecord::kSize, UseronRecord::kSize,
                reinterpret_cast<char*>(r.bytes.data()));
    if (r.name().empty()) continue;
    LineEntry e;
    e.node = static_cast<int>(k) + 1;
    e.name = r.name();
    e.city = r.city();
    e.speed = r.baud();
    e.doing = useron_status_words(r.status(), r.status_text());
    lines.push_back(std::move(e));
  }
  return lines;
}

std::optional<SocketPlace> socket_place(const std::string& where, std::string& error) {
  SocketPlace place;
  const size_t slash = where.rfind('/');
  std::string dir = slash == std::string::npos ? "" : where.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? where : where.substr(slash + 1);
  if (dir.find("%N") != std::string::npos) {
    // The node's own directory: NODE%N/console.sock.
    const size_t parent = dir.size() > 1 ? dir.rfind('/', dir.size() - 2) : std::string::npos;
    const std::string up = parent == std::string::npos ? "" : dir.substr(0, parent + 1);
    const std::string node_dir = dir.substr(up.size(), dir.size() - up.size() - 1);
    if (up.find("%N") != std::string::npos || name.find("%N") != std::string::npos ||
        name.empty()) {
      error = where +
              ": %N may stand once, in the socket's file name or in the name of the "
              "directory that holds it";
      return std::nullopt;
    }
    place.file = name;
    dir = up;
    name = node_dir;
  }
  struct stat st {};
  if (name.find("%N") == std::string::npos && ::stat(where.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    place.dir = where.back() == '/' ? where : where + "/";
    place.any_name = true;
    return place;
  }
  place.dir = dir.empty() ? "./" : dir;
  const size_t n = name.find("%N");
  if (n == std::string::npos) {
    place.single = true;
    place.prefix = name;
    return place;
  }
  place.prefix = name.substr(0, n);
  place.suffix = name.substr(n + 2);
  if (place.suffix.find("%N") != std::string::npos) {
    error = where +
            ": %N may stand once, in the socket's file name or in the name of the "
            "directory that holds it";
    return std::nullopt;
  }
  return place;
}

bool socket_name_matches(const SocketPlace& place, std::string_view name, int& node) {
  node = 0;
  if (place.any_name) return !name.empty() && name[0] != '.';
  if (place.single) return name == place.prefix;
  if (name.size() <= place.prefix.size() + place.suffix.size()) return false;
  if (name.substr(0, place.prefix.size()) != place.prefix ||
      name.substr(name.size() - place.suffix.size()) != place.suffix)
    return false;
  std::string_view digits =
      name.substr(place.prefix.size(), name.size() - place.prefix.size() - place.suffix.size());
  if (digits.size() > 3 || digits[0] == '0') return false;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > 255) return false;
  node = n;
  return true;
}

std::map<std::string, int> find_sockets(const SocketPlace& place) {
  std::map<std::string, int> found;
  DIR* d = ::opendir(place.dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    int node = 0;
    if (!socket_name_matches(place, e->d_name, node)) continue;
    const std::string path =
        place.dir + e->d_name + (place.in_node_directory() ? "/" + place.file : std::string());
    if (FILE_LOCAL::is_socket(path)) found[path] = node;
  }
  ::closedir(d);
  return found;
}

std::vector<std::string> node_directories(const SocketPlace& place) {
  std::vector<std::string> dirs;
  if (!place.in_node_directory()) return dirs;
  DIR* d = ::opendir(place.dir.c_str());
  if (!d) return dirs;
  while (dirent* e = ::readdir(d)) {
    int node = 0;
    struct stat st {};
    const std::string path = place.dir + e->d_name;
    if (socket_name_matches(place, e->d_name, node) && ::stat(path.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode))
      dirs.push_back(path + "/");
  }
  ::closedir(d);
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

std::vector<NodeRow> merge_rows(const std::vector<LineEntry>& lines,
                                const std::map<std::string, DoorAnswer>& doors) {
  std::map<int, NodeRow> rows;
  for (const LineEntry& e : lines) {
    NodeRow& r = rows[e.node];
    r.node = e.node;
    r.name = e.name;
    r.city = e.city;
    r.speed = e.speed;
    r.doing = e.doing;
  }
  for (const auto& [path, answer] : doors) {
    const DoorStatus& st = answer.status;
    NodeRow& r = rows[st.node];
    r.node = st.node;
    if (!st.name.empty()) r.name = st.name;
    r.city = st.city;
    r.speed = st.speed;
    if (r.doing.empty()) r.doing = "In a door";
    r.door = st;
    r.door_asked_ms = answer.asked_ms;
    r.socket = path;
  }
  std::vector<NodeRow> out;
  out.reserve(rows.size());
  for (auto& [node, row] : rows) out.push_back(std::move(row));
  return out;
}

}  // namespace setup
