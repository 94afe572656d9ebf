#include "play.h"

#include <algorithm>

#include "cp437_text.h"
#include "term/utils.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

std::vector<RaMenuRecord> records_of(std::string_view bytes) {
  std::vector<RaMenuRecord> out;
  for (size_t at = 0; at + RaMenuRecord::kSize <= bytes.size(); at += RaMenuRecord::kSize) {
    RaMenuRecord r;
    std::copy_n(bytes.data() + at, RaMenuRecord::kSize, reinterpret_cast<char*>(r.bytes.data()));
    out.push_back(r);
  }
  return out;
}

// The door's fallback: what it leaves when the run ends without a choice.
bool is_fallback(const RaMenuRecord& r) {
  return r.type() == kRaLogOff && r.data().empty() && r.display() == ";";
}

}  // namespace FILE_LOCAL
}  // namespace

std::string hand_off_file_name(int node) {
  std::string n = std::to_string(node);
  return "TTMP" + (n.size() == 1 ? "0" + n : n) + ".MNU";
}

std::string menu_name_in(std::string_view data) {
  size_t start = data.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  size_t end = data.find(' ', start);
  std::string_view word = data.substr(start, end == std::string_view::npos ? end : end - start);
  return term::upcase_ascii(word.substr(0, 8));
}

std::string current_menu(const CallerRecord& record) {
  return record.menu_stack(record.menu_stack_pointer());
}

void ra_goto_menu(CallerRecord& record, std::string_view name) {
  int p = record.menu_stack_pointer();
  if (p < 1 || p > CallerRecord::kMenuStackSize) {
    p = 1;
    record.set_menu_stack_pointer(1);
  }
  record.set_menu_stack(p, name);
}

bool ra_gosub_menu(CallerRecord& record, std::string_view name) {
  int p = std::clamp<int>(record.menu_stack_pointer(), 0, CallerRecord::kMenuStackSize);
  const bool room = p < CallerRecord::kMenuStackSize;
  if (room) ++p;
  record.set_menu_stack_pointer(static_cast<uint8_t>(p));
  record.set_menu_stack(p, name);
  return room;
}

bool ra_return_from_gosub(CallerRecord& record) {
  int p = record.menu_stack_pointer();
  if (p <= 1 || p > CallerRecord::kMenuStackSize) return false;
  record.set_menu_stack(p, "");
  record.set_menu_stack_pointer(static_cast<uint8_t>(p - 1));
  return true;
}

void ra_goto_menu_clearing_stack(CallerRecord& record, std::string_view name) {
  for (int i = 1; i <= CallerRecord::kMenuStackSize; ++i) record.set_menu_stack(i, "");
  record.set_menu_stack_pointer(1);
  record.set_menu_stack(1, name);
}

std::string menu_stack_text(const CallerRecord& record) {
  int p = record.menu_stack_pointer();
  std::string out;
  for (int i = 1; i <= std::min(std::max(p, 1), CallerRecord::kMenuStackSize); ++i) {
    out += (out.empty() ? "" : ", ") + std::to_string(i) + " " +
           cp437_to_display(record.menu_stack(i));
    if (i == p) out += " (current)";
  }
  return out;
}

std::string describe_ra_entry(const RaMenuRecord& entry) {
  const std::string data = entry.data();
  switch (entry.type()) {
    case kRaDisplayOnly:
      return "RA shows the entry's text " + quoted_display(entry.display()) + " and nothing more.";
    case kRaShowTextFile:
      return "RA shows the text file " + quoted_display(data) + " from its text directory.";
    case kRaBulletinMenu:
      return "RA opens its bulletin menu " + quoted_display(data) + ".";
    case kRaRunProgram:
      return "RA runs the external program " + quoted_display(data) +
             " (a door of its own) and comes back when it ends.";
    case kRaProductInformation:
      return "RA shows its product information.";
    case kRaUsageGraph:
      return "RA draws its system usage graph.";
    case kRaPageSysop:
      return "RA pages the sysop: the caller would like a chat.";
    case kRaQuestionnaire:
      return "RA runs the questionnaire " + quoted_display(data) + ".";
    case kRaUserList:
      return "RA lists the system's users.";
    case kRaTimeStatistics:
      return "RA shows the caller's time statistics: minutes used today and left.";
    case kRaExitToDos:
      return "RA ends with errorlevel " + quoted_display(data) +
             " for its batch file, which brings the caller back afterwards.";
    default:
      return "RA carries out its menu function " + std::to_string(entry.type()) +
             (data.empty() ? std::string() : " with the data " + quoted_display(data)) + ".";
  }
}

RaOutcome carry_out_hand_off(std::string_view hand_off_bytes, CallerRecord& record) {
  RaOutcome out;
  std::vector<RaMenuRecord> records = FILE_LOCAL::records_of(hand_off_bytes);
  const std::string from = current_menu(record);
  out.menu = from;
  if (records.size() < 2) {
    out.steps.push_back({"The temporary menu holds no entries: RA shows " + quoted_display(from) +
                             " again, and the door runs there once more.",
                         ""});
    return out;
  }
  if (records.size() == 2 && FILE_LOCAL::is_fallback(records[1])) {
    out.steps.push_back(
        {"The door ended without a choice (the caller hung up, the time ran out "
         "or the sysop ended the call): its fallback entry logs the caller off.",
         ""});
    out.end = RaOutcome::End::log_off;
    return out;
  }
  const RaMenuRecord& tail = records.back();
  const bool way_back = tail.type() == kRaGotoMenu && menu_name_in(tail.data()) == from;
  const size_t chosen = records.size() - 1 - (way_back ? 1 : 0);
  std::string count = std::to_string(chosen) + (chosen == 1 ? " entry" : " entries");
  out.steps.push_back(
      {chosen == 0 && way_back
           ? "No RA entry has the key the caller chose; only the way back to " +
                 quoted_display(from) + " follows the header."
           : "It holds " + count + " for the caller's choice" +
                 (way_back ? ", then the way back to " + quoted_display(from) : "") +
                 ", each run at once (hot key Ctrl-A):",
       ""});
  for (size_t i = 1; i < records.size(); ++i) {
    const RaMenuRecord& r = records[i];
    const std::string name = menu_name_in(r.data());
    const bool last = i + 1 == records.size();
    switch (r.type()) {
      case kRaGotoMenu:
        ra_goto_menu(record, name);
        out.steps.push_back(
            {name == from && last
                 ? "RA goes back to the menu " + quoted_display(name) + " (the door's last entry)."
                 : "RA goes to the menu " + quoted_display(name) + ".",
             ""});
        out.menu = current_menu(record);
        return out;
      case kRaGosubMenu: {
        bool room = ra_gosub_menu(record, name);
        out.steps.push_back(
            {"RA goes to the menu " + quoted_display(name) + " as a gosub: " +
                 (room ? "it goes on the menu stack, above " + quoted_display(from) + "."
                       : "the menu stack is full, so it takes the top place."),
             ""});
        out.menu = current_menu(record);
        return out;
      }
      case kRaReturnFromGosub:
        if (ra_return_from_gosub(record))
          out.steps.push_back(
              {"RA returns from the gosub to " + quoted_display(current_menu(record)) + ".", ""});
        else
          out.steps.push_back(
              {"RA has no gosub to return from and stays in " + quoted_display(from) + ".", ""});
        out.menu = current_menu(record);
        return out;
      case kRaGotoMenuClearingStack:
        ra_goto_menu_clearing_stack(record, name);
        out.steps.push_back(
            {"RA clears its menu stack and goes to the menu " + quoted_display(name) + ".", ""});
        out.menu = current_menu(record);
        return out;
      case kRaLogOff:
        out.steps.push_back({"RA logs the caller off: goodbye.", ""});
        out.end = RaOutcome::End::log_off;
        return out;
      case kRaShowTextFile:
        out.steps.push_back({describe_ra_entry(r), r.data()});
        break;
      default:
        out.steps.push_back({describe_ra_entry(r), ""});
    }
  }
  out.steps.push_back({"RA stays in " + quoted_display(from) + ".", ""});
  return out;
}

bool menu_runs_door(std::string_view menu_bytes) {
  std::vector<RaMenuRecord> records = FILE_LOCAL::records_of(menu_bytes);
  for (size_t i = 1; i < records.size(); ++i) {
    const RaMenuRecord& r = records[i];
    if (r.hot_key() == "\x01" && r.type() == kRaRunProgram &&
        term::upcase_ascii(r.data()).find("TAVISEL") != std::string::npos)
      return true;
  }
  return false;
}

std::string wrap_words(std::string_view text, size_t width) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
    const size_t indent = std::min(line.find_first_not_of(' '), line.size());
    const size_t room = width > indent + 1 ? width - 1 : indent + 1;
    std::string current(line.substr(0, indent));
    bool has_word = false;
    size_t at = indent;
    while (at < line.size()) {
      size_t word_end = std::min(line.find(' ', at), line.size());
      std::string_view word = line.substr(at, word_end - at);
      if (!word.empty()) {
        if (has_word && current.size() + 1 + word.size() > room) {
          out += current + "\n";
          current.assign(indent, ' ');
          has_word = false;
        }
        if (has_word) current += ' ';
        current += word;
        has_word = true;
      }
      at = word_end + 1;
    }
    out += current;
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace setup
