#include "bbs/text_code_data.h"

#include <array>

#include "bbs/language.h"
#include "bbs/language_state.h"
#include "bbs/limits.h"
#include "door.h"
#include "records/bytes.h"
#include "term/text_codes.h"
#include "term/utils.h"

namespace bbs {
namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::Share;

constexpr size_t kGroupRecordSize = 153;
constexpr size_t kUserRecordSize = 1016;

// A caller-record text as it may be inserted: whoever typed it must not be
// able to send a control code with it. The result goes straight to the caller
// and the echo, so a backtick in it shows as it is.
std::string caller_text(std::string_view text) { return term::without_control_chars(text); }

std::string number(int64_t n) { return std::to_string(n); }

// A language prompt used as a value: the colour the language file gives it
// belongs to showing the prompt, not to a word inside other text.
std::string prompt_word(Door& door, int n) {
  return term::without_text_codes(bbs::prompt_text(door, n));
}

std::string yes_no(Door& door, bool yes) {
  return prompt_word(door, yes ? bbs::prompt::kOn : bbs::prompt::kOff);
}

std::string caller_date(Door& door, std::string_view date) {
  return caller_text(bbs::format_date(door, date));
}

// A / (b + 1) for the ratio codes; a damaged record cannot divide by zero.
std::string ratio(int32_t a, int32_t b) {
  const int64_t divisor = int64_t{b} + 1;
  return divisor == 0 ? "0" : number(int64_t{a} / divisor);
}

std::string msg_base_file(Door& door, const char* name) {
  return term::with_backslash(door.config.msg_base_path()) + name;
}

// Word `index` (0-2) of MsgInfo.Bbs: lowest, highest and number of messages.
std::string msg_info_word(Door& door, int index) {
  auto f = door.fs.open(msg_base_file(door, "MsgInfo.Bbs"), Access::read, Share::deny_write);
  if (!f) return "0";
  std::array<uint8_t, 6> words{};
  // A short file counts 0, as a missing one does.
  static_cast<void>(f.file.read_at(0, words.data(), words.size()));
  return number(rec::u16(words, 2 * static_cast<size_t>(index)));
}

std::string user_count(Door& door) {
  auto f = door.fs.open(msg_base_file(door, "Users.Bbs"), Access::read, Share::deny_write);
  if (!f) return "0";
  auto size = f.file.size();
  return number(size ? static_cast<int64_t>(*size / kUserRecordSize) : 0);
}

// The name of group `group` (counted from 1) in FGROUPS.RA or MGROUPS.RA.
std::string group_name(Door& door, char kind, uint16_t group) {
  if (group == 0) return {};
  const std::string file = std::string(1, kind) + "GROUPS.RA";
  auto f = door.fs.open(door.layer.start_dir + file, Access::read, Share::deny_write);
  if (!f) f = door.fs.open(door.layer.ra_dir + file, Access::read, Share::deny_write);
  if (!f) return {};
  std::array<uint8_t, kGroupRecordSize> record{};
  const uint64_t at = uint64_t{group - 1u} * kGroupRecordSize;
  if (f.file.read_at(at, record.data(), record.size()) != static_cast<long>(record.size()))
    return {};
  // Another program's file: its texts are taken as caller texts are.
  return caller_text(rec::str(record, 2, kGroupRecordSize - 3));
}

}  // namespace FILE_LOCAL
}  // namespace

std::string ctrl_f_text(Door& door, uint8_t letter) {
  const CallerRecord& r = door.record;
  switch (term::upcase_char(letter)) {
    case 'A':
      return FILE_LOCAL::caller_text(r.user_name());
    case 'B':
      return FILE_LOCAL::caller_text(r.location());
    case 'C':
      return "Unknown";  // the password is never shown
    case 'D':
      return FILE_LOCAL::caller_text(r.data_phone());
    case 'E':
      return FILE_LOCAL::caller_text(r.voice_phone());
    case 'F':
      return FILE_LOCAL::caller_date(door, r.last_date());
    case 'G':
      return FILE_LOCAL::caller_text(r.last_time());
    case 'H':
      return bbs::flags_text(r.flags(0));
    case 'I':
      return bbs::flags_text(r.flags(1));
    case 'J':
      return bbs::flags_text(r.flags(2));
    case 'K':
      return bbs::flags_text(r.flags(3));
    case 'L':
      return FILE_LOCAL::number(r.credit());
    case 'M':
      return FILE_LOCAL::number(r.msgs_posted());
    case 'N':
      return FILE_LOCAL::number(r.last_read());
    case 'O':
      return FILE_LOCAL::number(r.security());
    case 'P':
      return FILE_LOCAL::number(r.times_called());
    case 'Q':
      return FILE_LOCAL::number(r.uploads());
    case 'R':
      return FILE_LOCAL::number(r.uploads_k());
    case 'S':
      return FILE_LOCAL::number(r.downloads());
    case 'T':
      return FILE_LOCAL::number(r.downloads_k());
    case 'U':
      return FILE_LOCAL::number(r.elapsed());
    case 'V':
      return FILE_LOCAL::number(r.screen_length());
    case 'W':
      return FILE_LOCAL::caller_text(term::first_name(r.user_name()));
    case 'X':
      return FILE_LOCAL::yes_no(door, r.uses_ansi());
    case 'Y':
      return FILE_LOCAL::yes_no(door, r.attribute() & CallerRecord::kPagePausingBit);
    case 'Z':
      return FILE_LOCAL::yes_no(door, r.wants_clear_screen());
    case '0':
      return FILE_LOCAL::yes_no(door, r.attribute() & CallerRecord::kFullScreenEditorBit);
    case '1':
      return FILE_LOCAL::yes_no(door, r.attribute() & CallerRecord::kQuietModeBit);
    case '2':
      return FILE_LOCAL::yes_no(door, r.attribute2() & CallerRecord::kHotKeysBit);
    case '8':
      return FILE_LOCAL::yes_no(door, r.uses_avatar());
    case ';':
      return FILE_LOCAL::yes_no(door, r.attribute2() & CallerRecord::kFullScreenViewerBit);
    case '(':
      return FILE_LOCAL::yes_no(door, r.attribute2() & CallerRecord::kPostBillBit);
    case '3':
      return FILE_LOCAL::caller_text(r.handle());
    case '4':
      return FILE_LOCAL::caller_date(door, r.first_date());
    case '5':
      return FILE_LOCAL::caller_date(door, r.birth_date());
    case '6':
      return FILE_LOCAL::caller_date(door, r.subscription_date());
    case '<':
      return FILE_LOCAL::prompt_word(door, bbs::prompt::date_format(r.date_format()));
    case '=':
      return FILE_LOCAL::yes_no(door, !r.forward_to().empty());
    case '>': {
      const std::string to = r.forward_to();
      return to.empty() ? FILE_LOCAL::prompt_word(door, bbs::prompt::kNobody)
                        : FILE_LOCAL::caller_text(to);
    }
    case '?':
      return FILE_LOCAL::ratio(r.downloads(), r.uploads());
    case '@':
      return FILE_LOCAL::ratio(r.downloads_k(), r.uploads_k());
    case '[':
      return FILE_LOCAL::number(r.download_limit());
    case '\\':
      return door.lang->language_name;
    case ']':
      return FILE_LOCAL::caller_text(r.comment());
    case '$':
      return FILE_LOCAL::caller_text(r.address1());
    case '%':
      return FILE_LOCAL::caller_text(r.address2());
    case '&':
      return FILE_LOCAL::caller_text(r.address3());
    case '\'':
      return FILE_LOCAL::prompt_word(door, bbs::prompt::sex(r.sex()));
    case '!':
      return FILE_LOCAL::caller_text(std::string(1, static_cast<char>(r.default_protocol())));
    case '*':
      return FILE_LOCAL::number(r.file_group());
    case '+':
      return FILE_LOCAL::number(r.msg_group());
    case '#':
      return FILE_LOCAL::group_name(door, 'F', r.file_group());
    case ')':
      return FILE_LOCAL::group_name(door, 'M', r.msg_group());
    default:
      return {};
  }
}

std::optional<std::string> ctrl_k_text(Door& door, uint8_t letter) {
  const CallerRecord& r = door.record;
  switch (term::upcase_char(letter)) {
    case '1':
      return FILE_LOCAL::number(r.msg_area());
    case '2':
      return FILE_LOCAL::number(r.file_area());
    case 'A':
      return FILE_LOCAL::number(r.total_calls());
    case 'B':
      return FILE_LOCAL::caller_text(r.last_caller());
    case 'C':
      return FILE_LOCAL::msg_info_word(door, 2);
    case 'D':
      return FILE_LOCAL::msg_info_word(door, 0);
    case 'E':
      return FILE_LOCAL::msg_info_word(door, 1);
    case 'F':
      return FILE_LOCAL::number(r.number_pages());
    case 'G':
      return FILE_LOCAL::prompt_word(door, bbs::prompt::weekday(door.dev.clock->now().weekday));
    case 'S':
      return FILE_LOCAL::prompt_word(door, bbs::prompt::weekday(door.dev.clock->now().weekday))
          .substr(0, 3);
    case 'H':
      return FILE_LOCAL::user_count(door);
    case 'I':
      return term::time_string(door, false, false);
    case 'J':
      return bbs::format_date(door, term::date_string(door));
    case 'M':
      return FILE_LOCAL::number(r.elapsed());
    case 'N':
    case 'P':
      return "00";
    case 'O':
      return FILE_LOCAL::number(r.time_limit());
    case 'R':
      return FILE_LOCAL::number(r.baud());
    case 'V':
      return FILE_LOCAL::caller_text(r.event_start());
    case 'W':
      return term::pad_left(term::int_to_str(door.call.node_number), 2, '0');
    default:
      return std::nullopt;
  }
}

}  // namespace bbs
