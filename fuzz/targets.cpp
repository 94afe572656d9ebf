// The byte-wise parsers of the platform layer, and the table of all targets.
#include "targets.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/ansi_parser.h"
#include "platform/cp437.h"
#include "platform/dos_fs.h"
#include "platform/linux/key_translator.h"
#include "platform/linux/telnet.h"

namespace fuzz {
namespace {
namespace FILE_LOCAL {

using platform::TelnetFraming;

// Piece lengths 1-64 from a seed, so that one input is decoded in many splits.
struct Splitter {
  uint32_t state;
  size_t next() {
    state = state * 1103515245u + 12345u;
    return 1 + (state >> 16) % 64;
  }
};

// Options we perform (binary, echo, suppress go-ahead) and let the caller
// perform (binary, suppress go-ahead).
bool we_do(uint8_t option) { return option == 0 || option == 1 || option == 3; }
bool caller_may(uint8_t option) { return option == 0 || option == 3; }

// The replies of a framing: whole option commands, and agreement only to the
// options the door knows.
void check_replies(std::string_view reply) {
  using namespace platform::telnet;
  check(reply.size() % 3 == 0, "telnet replies are three-byte commands");
  for (size_t i = 0; i < reply.size(); i += 3) {
    const auto verb = static_cast<uint8_t>(reply[i + 1]);
    const auto option = static_cast<uint8_t>(reply[i + 2]);
    check(static_cast<uint8_t>(reply[i]) == kIac, "a reply starts with IAC");
    check(verb >= kWill && verb <= kDont, "a reply is WILL, WONT, DO or DONT");
    if (verb == kWill) check(we_do(option), "WILL only for an option the door performs");
    if (verb == kDo) check(caller_may(option), "DO only for an option the caller may perform");
  }
}

// Every action of the grammar as one line: the byte, or the sequence whole.
struct ActionLog {
  std::string lines;
  void print(uint8_t b) { lines += "p" + std::to_string(b) + "\n"; }
  void execute(uint8_t b) { lines += "x" + std::to_string(b) + "\n"; }
  void csi_dispatch(const platform::AnsiSequence& s) { add("csi", s); }
  void esc_dispatch(const platform::AnsiSequence& s) { add("esc", s); }
  void add(const char* kind, const platform::AnsiSequence& s) {
    lines += kind;
    lines += " f" + std::to_string(s.final) + " l" + std::to_string(s.private_leader) + " o" +
             std::to_string(s.overflow) + " i" + std::string(s.intermediate_bytes()) + " n" +
             std::to_string(s.parameter_count);
    for (int i = 0; i < s.parameter_count; ++i) {
      lines += " " + std::to_string(s.parameter(i));
      if (i < platform::AnsiSequence::kFiveDigitParameters)
        lines += "/" + std::to_string(s.five_digit_parameter(i)) + "/" +
                 std::to_string(s.digit_counts[static_cast<size_t>(i)]);
    }
    lines += "\n";
  }
};

}  // namespace FILE_LOCAL
}  // namespace

void fuzz_ansi_parser(const uint8_t* data, size_t size) {
  // The first byte seeds the cuts; the rest is the stream.
  if (size == 0) return;
  const std::string_view in = as_text(data + 1, size - 1);

  platform::AnsiParser bytewise;
  FILE_LOCAL::ActionLog one;
  for (char c : in) platform::ansi_parse(bytewise, static_cast<uint8_t>(c), one);

  // The run scanner over pieces cut anywhere, each piece taken up to its end.
  platform::AnsiParser runs;
  FILE_LOCAL::ActionLog scanned;
  FILE_LOCAL::Splitter cut{data[0]};
  for (size_t at = 0; at < in.size();) {
    const std::string_view piece = in.substr(at, std::min(cut.next(), in.size() - at));
    for (size_t used = 0; used < piece.size();) {
      const size_t taken = platform::ansi_parse_some(runs, piece.substr(used), scanned);
      check(taken > 0 && taken <= piece.size() - used, "the run scanner takes at least one byte");
      used += taken;
    }
    at += piece.size();
  }

  check(one.lines == scanned.lines, "the same actions byte by byte and through the run scanner");
  check(bytewise.state == runs.state, "the same state after the stream either way");
  // An open sequence carries on the same either way.
  platform::ansi_parse(bytewise, 'm', one);
  platform::ansi_parse(runs, 'm', scanned);
  check(one.lines == scanned.lines, "an open sequence ends the same either way");
}

void fuzz_telnet(const uint8_t* data, size_t size) {
  if (size == 0) return;
  const std::string_view in = as_text(data + 1, size - 1);

  FILE_LOCAL::TelnetFraming whole;
  std::string data_whole, reply_whole;
  whole.begin(reply_whole);
  const size_t opening = reply_whole.size();
  whole.decode(in, data_whole, reply_whole);

  FILE_LOCAL::TelnetFraming split;
  std::string data_split, reply_split;
  split.begin(reply_split);
  FILE_LOCAL::Splitter cut{data[0]};
  for (size_t at = 0; at < in.size();) {
    const size_t n = std::min(cut.next(), in.size() - at);
    split.decode(in.substr(at, n), data_split, reply_split);
    at += n;
  }

  check(data_whole == data_split, "telnet data the same however the input is split");
  check(reply_whole == reply_split, "telnet replies the same however the input is split");
  check(data_whole.size() <= in.size(), "telnet data no longer than the input");
  check(reply_whole.size() - opening <= in.size(), "at most one reply per command");
  FILE_LOCAL::check_replies(reply_whole);
  check(whole.last_subnegotiation().size() <= FILE_LOCAL::TelnetFraming::kMaxSubnegotiation,
        "subnegotiation kept within its buffer");
  for (int option = 0; option < 256; ++option) {
    check(whole.local_enabled(static_cast<uint8_t>(option)) ==
                  split.local_enabled(static_cast<uint8_t>(option)) &&
              whole.remote_enabled(static_cast<uint8_t>(option)) ==
                  split.remote_enabled(static_cast<uint8_t>(option)),
          "telnet options the same however the input is split");
    check(!whole.local_enabled(static_cast<uint8_t>(option)) ||
              FILE_LOCAL::we_do(static_cast<uint8_t>(option)),
          "only options the door performs are on at its end");
    check(!whole.remote_enabled(static_cast<uint8_t>(option)) ||
              FILE_LOCAL::caller_may(static_cast<uint8_t>(option)),
          "only options the caller may perform are on at the caller's end");
  }

  // Data we send comes out as it went in (a CR would pair with what follows).
  std::string plain(in);
  std::erase(plain, '\r');
  std::string encoded, back, reply;
  for (char c : plain) FILE_LOCAL::TelnetFraming::encode(static_cast<uint8_t>(c), encoded);
  FILE_LOCAL::TelnetFraming fresh;
  fresh.decode(encoded, back, reply);
  check(back == plain, "encoded data decodes to itself");
  check(reply.empty(), "encoded data asks nothing");
}

void fuzz_key_translator(const uint8_t* data, size_t size) {
  // The first eight bytes say after which bytes the device's ESC wait runs out.
  uint64_t expiry_mask = 0;
  size_t at = 0;
  for (; at < 8 && at < size; ++at) expiry_mask |= uint64_t{data[at]} << (8 * at);

  platform::KeyTranslator translator;
  std::vector<platform::PcKey> keys;
  size_t fed = 0, expiries = 0;
  for (; at < size; ++at, ++fed) {
    translator.feed(data[at], keys);
    if (expiry_mask >> (fed % 64) & 1) {
      translator.expire(keys);
      ++expiries;
      check(!translator.pending(), "nothing pending after the wait runs out");
    }
  }
  translator.expire(keys);
  check(!translator.pending(), "nothing pending at the end");
  check(keys.size() <= fed + expiries + 1, "at most one key per byte and per expiry");
  for (const platform::PcKey& k : keys) {
    if (!k.extended) continue;
    check(k.code != 0, "an extended key has a scan code");
  }
}

void fuzz_utf8(const uint8_t* data, size_t size) {
  const std::string_view in = as_text(data, size);
  platform::Utf8Decoder decoder;
  std::string out;
  decoder.feed(in, out);
  check(out.size() <= in.size(), "at most one character per byte");

  // Fed in pieces, the same characters come out.
  platform::Utf8Decoder pieces;
  std::string out_pieces;
  FILE_LOCAL::Splitter cut{size > 0 ? data[0] : 0u};
  for (size_t at = 0; at < in.size();) {
    const size_t n = std::min(cut.next(), in.size() - at);
    pieces.feed(in.substr(at, n), out_pieces);
    at += n;
  }
  check(out == out_pieces, "UTF-8 decoded the same however it is split");

  const long points = utf8_code_points(in);
  if (points >= 0) {
    check(!decoder.pending(), "well-formed UTF-8 leaves nothing pending");
    check(out.size() == static_cast<size_t>(points), "one character per code point");
  }

  // Code page 437 through UTF-8 and back is the same text.
  platform::Utf8Decoder back;
  std::string round_trip;
  back.feed(platform::cp437_to_utf8(in, platform::Cp437Controls::keep), round_trip);
  check(round_trip == in, "CP437 survives UTF-8 and back");
  check(!back.pending(), "our own UTF-8 leaves nothing pending");
  for (uint8_t b : std::string(in)) {
    if (b < 32 || b == 127) continue;
    check(platform::unicode_to_cp437(platform::cp437_to_unicode(b)) == b,
          "a glyph maps back to its byte");
  }
}

namespace {
namespace FILE_LOCAL {

bool same_letter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Wildcards the plain way: * any run, ? one character; once the name is used
// up, trailing *, ? and . match nothing.
bool reference_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  std::vector<std::vector<char>> memo(pattern.size() + 1, std::vector<char>(name.size() + 1, -1));
  std::function<bool(size_t, size_t)> match = [&](size_t p, size_t n) -> bool {
    char& m = memo[p][n];
    if (m >= 0) return m;
    bool r;
    if (n == name.size()) {
      r = std::all_of(pattern.begin() + static_cast<long>(p), pattern.end(),
                      [](char c) { return c == '*' || c == '?' || c == '.'; });
    } else if (p == pattern.size()) {
      r = false;
    } else if (pattern[p] == '*') {
      r = match(p + 1, n) || match(p, n + 1);
    } else {
      r = (pattern[p] == '?' || same_letter(pattern[p], name[n])) && match(p + 1, n + 1);
    }
    m = r;
    return r;
  };
  return match(0, 0);
}

}  // namespace FILE_LOCAL
}  // namespace

void fuzz_dos_path(const uint8_t* data, size_t size) {
  const auto in = parts(as_text(data, size), 3);
  std::string error;
  if (auto drives = platform::DosFs::parse_drive_map(in[0], error)) {
    for (const auto& [letter, dir] : *drives) {
      check(letter >= 'A' && letter <= 'Z', "drive letters upper case");
      check(!dir.empty() && dir[0] == '/', "drive directories are host paths");
    }
  } else {
    check(!error.empty(), "a refused drive map says why");
  }

  // Short texts only: the matcher's reference is quadratic.
  const std::string_view pattern = in[1].substr(0, 64), name = in[2].substr(0, 64);
  // Host names may hold a "*", which DOS names never do.
  check(platform::dos_wildcard_match(pattern, name) == FILE_LOCAL::reference_match(pattern, name),
        name.find('*') == std::string_view::npos
            ? "wildcards match as the reference does"
            : "a * in a name is matched as the reference does");

  const FileTree tree = file_tree("dos_path");
  write_file(tree.host("RA/Config.RA"), "x");
  write_file(tree.host("RA/MENUS/MAIN.MNU"), "x");
  platform::DosFs fs({{'C', tree.root.string()}});
  // Inside the drive only: a path of the fuzzer's must not roam the host.
  std::string path = "C:\\" + std::string(in[1]);
  platform::DosFs::Resolved r = fs.resolve(path);
  check(r.error == 0, "a path on a mapped drive resolves");
  const bool climbs = path.find("..") != std::string::npos;
  if (!climbs) {
    check(r.host_path.rfind(tree.root.string(), 0) == 0, "a drive's path stays on the drive");
    for (const std::string& found : fs.find(path))
      check(!found.empty() && found.find('/') == std::string::npos, "found names are names");
  }
  check(fs.resolve("Q:" + std::string(in[1])).error == platform::kDosInvalidDrive,
        "an unmapped drive is refused");
}

std::span<const Target> all_targets() {
  static const Target kTargets[] = {
      {"telnet", fuzz_telnet},
      {"key_translator", fuzz_key_translator},
      {"ansi_parser", fuzz_ansi_parser},
      {"utf8", fuzz_utf8},
      {"dos_path", fuzz_dos_path},
      {"output", fuzz_output},
      {"output_cuts", fuzz_output_cuts},
      {"caller_keys", fuzz_caller_keys},
      {"caller_record", fuzz_caller_record},
      {"start_up", fuzz_start_up},
      {"drop_files", fuzz_drop_files},
      {"menu_config", fuzz_menu_config},
      {"language", fuzz_language},
      {"limits", fuzz_limits},
      {"show_file", fuzz_show_file},
      {"hand_off", fuzz_hand_off},
      {"node_messages", fuzz_node_messages},
      {"crunched_screen", fuzz_crunched_screen},
      {"door_extras", fuzz_door_extras},
      {"animation", fuzz_animation},
#ifdef TAVISEL_FUZZ_SETUP
      {"setup_ra_files", fuzz_setup_ra_files},
      {"setup_decompile", fuzz_setup_decompile},
      {"setup_description", fuzz_setup_description},
#endif
  };
  return kTargets;
}

}  // namespace fuzz
