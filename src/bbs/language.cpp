#include "bbs/language.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "bbs/language_state.h"
#include "bbs/system_log.h"
#include "door.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::Share;

constexpr size_t kMaxText = 255;

struct BuiltinPrompt {
  int number;
  std::string_view text;
};

// English texts for the prompts the door shows, in prompt order.
constexpr std::array<BuiltinPrompt, 87> kBuiltinPrompts{{
    {prompt::kYes, "Y Yes"},
    {prompt::kNo, "N No"},
    {prompt::kAccessSuspended,
     "Sorry, but your access to this system has been suspended by the sysop."},
    {prompt::kMinutes, "minutes"},
    {prompt::kDailyLimitExceeded, "Sorry, daily time limit exceeded -- call back tomorrow."},
    {prompt::kTimeRemaining, "WARNING -- Time remaining:"},
    {prompt::kInactivityTimeout, "* User Inactivity Timeout, Disconnecting *"},
    {prompt::kInactivityWarning, "You are about to be disconnected for inactivity!"},
    {prompt::kContinue, "YN= Continue? [Yes/no/=]"},
    {prompt::kChatStart, "Sysop breaking in for a chat:"},
    {prompt::kChatEnd, "Sysop chat mode ended"},
    {prompt::kChooseLine, "Choose a user (enter the line number): "},
    {prompt::kNobodyOnLine, "Sorry, there isn't anyone on that line"},
    {prompt::kDoNotDisturb, "doesn't wish to be disturbed."},
    {prompt::kMessageTo, "Message to"},
    {prompt::kAborted, "Aborted."},
    {prompt::kProcessing, "Processing..."},
    {prompt::kMessageSent, "Message sent"},
    {prompt::kOn, "ON "},
    {prompt::kOff, "OFF"},
    {prompt::kCallersOnLine, "Callers On-Line to"},
    {prompt::kCallersHeading, "Name                         Line   BaudRate   Status     Location"},
    {prompt::line_status(0), "Browsing"},
    {prompt::line_status(1), "File Xfer"},
    {prompt::line_status(2), "Messages"},
    {prompt::line_status(3), "Door"},
    {prompt::line_status(4), "Sysop Chat"},
    {prompt::line_status(5), "Quest'naire"},
    {prompt::weekday(0), "Sunday"},
    {prompt::weekday(1), "Monday"},
    {prompt::weekday(2), "Tuesday"},
    {prompt::weekday(3), "Wednesday"},
    {prompt::weekday(4), "Thursday"},
    {prompt::weekday(5), "Friday"},
    {prompt::weekday(6), "Saturday"},
    {prompt::kPressEnter, "Press (Enter) to continue:"},
    {272, "There is no message text!"},
    {273, "Delete starting at line #"},
    {274, "Delete ending   at line #"},
    {275, "Enter line # to edit"},
    {276, "Maximum length exceeded!"},
    {283, "Begin your message now. Words are wrapped automaticaly."},
    {284, "Maximum of"},
    {285, "lines"},
    {286, "characters per line"},
    {287, "Functions available:"},
    {288, "lines in text"},
    {289, "D Delete"},
    {290, "E Edit line"},
    {291, "R Replace"},
    {292, "I Insert"},
    {293, "H Help"},
    {294, "C Continue"},
    {295, "L List text"},
    {296, "S Save"},
    {297, "Q Quit"},
    {298, "Select:"},
    {299, "Are you sure"},
    {301, "Saving message to disk ..."},
    {302, "Subject :"},
    {303, "Enter the name to use :"},
    {304, "Verifying user ..."},
    {305, "You can't use another user's name!"},
    {306, "You can't use that name, try another"},
    {307, "To      :"},
    {322, "From    :"},
    {332, "Private"},
    {prompt::month(1), "Jan"},
    {prompt::month(2), "Feb"},
    {prompt::month(3), "Mar"},
    {prompt::month(4), "Apr"},
    {prompt::month(5), "May"},
    {prompt::month(6), "Jun"},
    {prompt::month(7), "Jul"},
    {prompt::month(8), "Aug"},
    {prompt::month(9), "Sep"},
    {prompt::month(10), "Oct"},
    {prompt::month(11), "Nov"},
    {prompt::month(12), "Dec"},
    {prompt::date_format(1), "DD-MM-YY"},
    {prompt::date_format(2), "MM-DD-YY"},
    {prompt::date_format(3), "YY-MM-DD"},
    {prompt::date_format(4), "DD-Mmm-YY"},
    {prompt::kNobody, "Nobody"},
    {prompt::sex(0), "Unknown"},
    {prompt::sex(1), "Male"},
    {prompt::sex(2), "Female"},
}};
static_assert(std::is_sorted(kBuiltinPrompts.begin(), kBuiltinPrompts.end(),
                             [](const BuiltinPrompt& a, const BuiltinPrompt& b) {
                               return a.number < b.number;
                             }));

// File position of an index entry: the compiled format drops one byte per 256.
uint16_t ral_position(uint16_t entry) { return static_cast<uint16_t>(entry - entry / 256); }

// Reads prompt n (1 <= n <= prompt_count) from the open .RAL file, with its
// colour inserted as a text code; nullopt when the file cannot be read.
std::optional<std::string> read_ral_prompt(const LanguageState& lang, int n) {
  const std::string& bytes = lang.ral_bytes;
  // Bytes beyond what was read are beyond the file: a damaged one.
  auto word_at = [&](uint64_t at) -> std::optional<uint16_t> {
    if (at + 2 > bytes.size()) return std::nullopt;
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8));
  };
  const uint64_t index_at = 2 * static_cast<uint64_t>(n);
  const auto first = word_at(index_at);
  if (!first) return std::nullopt;
  const uint16_t start = ral_position(*first);
  uint64_t end = lang.ral_size;
  if (n < lang.prompt_count) {
    const auto next = word_at(index_at + 2);
    if (!next) return std::nullopt;
    end = ral_position(*next);
  }
  // Only the low 8 bits of the length count, whatever the distance.
  const size_t length = static_cast<uint8_t>(end - start - 1);
  if (start + length + 1 > bytes.size()) return std::nullopt;
  const std::string record = bytes.substr(start, length + 1);
  const uint8_t colour = static_cast<uint8_t>(record[0]);
  std::string text = record.substr(1);
  const bool key_prompt = text.find('\xff') != std::string::npos;
  while (!text.empty() && (text.back() == '\0' || text.back() == '\xff')) text.pop_back();
  if (!text.empty() && colour != 0) {
    // A key prompt keeps its answer keys in front of the colour.
    size_t at = 0;
    if (key_prompt) {
      size_t blank = text.find(' ');
      if (blank != std::string::npos) at = blank + 1;
    }
    text.insert(at, "`A" + term::int_to_str(colour) + ":");
    if (text.size() > kMaxText) text.resize(kMaxText);
  }
  return text;
}

// Opens a language file for reading, letting others read it too.
platform::OpenResult open_ral(Door& door, std::string_view path) {
  return door.fs.open(path, Access::read, Share::deny_write);
}

}  // namespace FILE_LOCAL
}  // namespace

bool try_language(Door& door, int k) {
  auto list = door.fs.open(door.layer.start_dir + "LANGUAGE.RA", FILE_LOCAL::Access::read,
                           FILE_LOCAL::Share::deny_write);
  if (!list)
    list = door.fs.open(door.layer.ra_dir + "LANGUAGE.RA", FILE_LOCAL::Access::read,
                        FILE_LOCAL::Share::deny_write);
  if (!list) return false;
  if (k < 1 || list.size / LanguageRecord::kSize < static_cast<uint64_t>(k)) return false;
  LanguageRecord record;
  const uint64_t at = static_cast<uint64_t>(k - 1) * LanguageRecord::kSize;
  if (list.file.read_at(at, record.bytes.data(), record.bytes.size()) !=
      static_cast<long>(record.bytes.size())) {
    return false;
  }
  list.file.close();
  door.lang->record = record;
  auto ral = FILE_LOCAL::open_ral(door, record.ral_path());
  if (!ral) return false;
  // Kept open from here rather than opened a second time.
  door.lang->ral_file = std::move(ral.file);
  door.lang->ral_size = ral.size;
  return true;
}

void load_language(Door& door) {
  LanguageState& lang = *door.lang;
  close_language(door);
  if (door.record.language() == 0) door.record.set_language(1);
  bool found = try_language(door, door.record.language());
  if (!found) {
    term::std_writeln(door, "Unable to use requested .RAL file. Trying language 1.");
    term::delay_ms(door, 1000);
    found = try_language(door, 1);
  }
  if (found) {
    lang.language_name = lang.record.name();
    lang.ral_path = lang.record.ral_path();
  } else {
    term::std_writeln(door, "Unable to use language 1. Trying ENGLISH.RAL");
    door.record.set_language(0);
    lang.language_name = "Default";
    lang.ral_path = "ENGLISH.RAL";
    auto ral = FILE_LOCAL::open_ral(door, lang.ral_path);
    if (!ral) {
      static constexpr std::string_view kWarning =
          "WARNING: Unable to open any .RAL file. Some text may be suppressed!";
      term::std_writeln(door, kWarning);
      term::delay_ms(door, 1000);
      log_line(door, kWarning);
      return;
    }
    lang.ral_file = std::move(ral.file);
    lang.ral_size = ral.size;
  }
  lang.hold_ral(std::move(lang.ral_file), lang.ral_size);
}

std::string builtin_prompt_text(int n) {
  auto it =
      std::lower_bound(FILE_LOCAL::kBuiltinPrompts.begin(), FILE_LOCAL::kBuiltinPrompts.end(), n,
                       [](const FILE_LOCAL::BuiltinPrompt& p, int v) { return p.number < v; });
  if (it == FILE_LOCAL::kBuiltinPrompts.end() || it->number != n) return {};
  return std::string(it->text);
}

std::string prompt_text(Door& door, int n) {
  std::string text;
  if (n >= 1 && n <= door.lang->prompt_count) {
    auto from_file = FILE_LOCAL::read_ral_prompt(*door.lang, n);
    // A damaged file gives nothing, not the English text.
    if (!from_file) return {};
    text = std::move(*from_file);
  }
  if (text.empty()) text = builtin_prompt_text(n);
  return text;
}

void close_language(Door& door) { door.lang->release_ral(); }

}  // namespace bbs
