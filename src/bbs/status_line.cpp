#include "bbs/status_line.h"

#include <algorithm>
#include <cstdint>

#include "bbs/language_state.h"
#include "bbs/limits.h"
#include "bbs/node_files.h"
#include "bbs/status_state.h"
#include "door.h"
#include "term/utils.h"

namespace bbs {

namespace {
namespace FILE_LOCAL {

constexpr int kRows = 2, kWidth = 80;

// ---- The fixed texts of pages 6, 7 and 9 ----
//
// They are kept scrambled in the program and read only when their page is
// drawn. Each is a length byte and its characters, every character mixed with
// a value taken from its position.

constexpr uint8_t scramble_mask(size_t i) { return static_cast<uint8_t>(0x5C + 31 * i); }
constexpr uint8_t rotate_left(uint8_t b, int n) {
  return static_cast<uint8_t>((b << n) | (b >> (8 - n)));
}

template <size_t N>
consteval std::array<uint8_t, N> scramble(const char (&text)[N]) {
  std::array<uint8_t, N> out{};
  out[0] = static_cast<uint8_t>(N - 1);
  for (size_t i = 0; i + 1 < N; ++i)
    out[i + 1] = rotate_left(static_cast<uint8_t>(text[i]) ^ scramble_mask(i), 3);
  return out;
}

template <size_t N>
std::string descramble(const std::array<uint8_t, N>& stored) {
  std::string text;
  const size_t len = std::min<size_t>(stored[0], N - 1);
  for (size_t i = 0; i < len; ++i)
    text.push_back(static_cast<char>(rotate_left(stored[i + 1], 5) ^ scramble_mask(i)));
  return text;
}

constexpr auto kInfoUpper =
    scramble("F1 Caller  F2 Personal  F3 Transfers  F4 System  F5 Messages");
constexpr auto kInfoLower =
    scramble("F6 This page  F7 EMSI  F8 Plain bar  F9 Sysop keys  F10 Hide status");
constexpr auto kNoEmsiLabel = scramble("Caller did not log in with EMSI");
constexpr auto kEmsiSoftwareLabel = scramble("EMSI software: ");
constexpr auto kEmsiVersionLabel = scramble("Version: ");
// Every sysop key of the program, the menu door's Alt-M and Alt-P among them.
constexpr auto kHelpUpper =
    scramble("Alt: C Chat  E Edit  H Hang up  J Shell  L Lock out  M Jump menu  N Sysop next");
constexpr auto kHelpLower =
    scramble("Alt: O Paging  P Pop quiz  Q Quit  S Security  G Noise  F1-F10 RA  Up/Dn: +1/-1");

// ---- Text building: pad never shortens, every step is kept to 80 ----

std::string cut(std::string_view t, size_t n) {
  return std::string(t.substr(0, std::min(n, t.size())));
}
std::string cut80(std::string_view t) { return cut(t, kWidth); }
std::string pad(std::string_view t, size_t n) { return term::pad_right(t, n, ' '); }
std::string lpad(std::string_view t, size_t n) { return term::pad_left(t, n, ' '); }
std::string num(int32_t n) { return term::int_to_str(n); }
std::string date4(Door& door, std::string_view date) { return format_date(door, date, 4); }

// Centred as the information page does it: 40 - half its length blanks first.
std::string centred(std::string_view t) {
  return std::string(static_cast<size_t>(std::max(0, 40 - static_cast<int>(t.size() / 2))), ' ') +
         std::string(t);
}

std::array<std::string, 2> page_1(Door& door) {
  const CallerRecord& r = door.record;
  std::string t = cut80(r.user_name() + " of " + r.location() + " at " + num(r.baud()));
  if (r.error_free_connect()) {
    const std::string e = door.modem.error_free_text();
    t = cut80(t + (e.starts_with('/') ? "" : "/") + e);
  }
  t = cut80(t + " bps");
  if (r.emsi_login()) t = cut80(pad(cut(t, 50), 51) + "[EMSI]");
  t = cut80(pad(cut(t, 57), 58) + "[PAGE " + (paging_allowed_now(door) ? "ON" : "OFF") + "]");
  t = cut80(pad(t, 69) + "[Line:" + lpad(num(door.call.node_number), 2) + "]");

  std::string u =
      "Security: " + pad(num(r.security()), 5) + " Time: " + num(r.time_limit()) + " mins ";
  if (r.sysop_next()) u = cut80(pad(u, 38) + "[SN]");
  if (r.rip_mode()) {
    u = cut80(pad(u, 43) + "[RIP]");
  } else if (door.call.ansi_mode) {
    u = cut80(pad(u, 43) + "[ANSI]");
    if (door.call.avatar_mode) u = cut80(pad(u, 50) + "[AVT]");
  }
  u = cut80(pad(u, 69) + "[F9]=Help");
  return {t, u};
}

std::array<std::string, 2> page_2(Door& door) {
  const CallerRecord& r = door.record;
  std::string t = cut(pad("Voice#: " + r.voice_phone(), 22), 29) +
                  "Last Call    : " + r.last_time() + " on " + date4(door, r.last_date()) +
                  "  First Call : " + date4(door, r.first_date());
  std::string u =
      cut(pad("Data #: " + r.data_phone(), 22), 29) + "Times Called : " + num(r.times_called());
  u = cut80(pad(u, 47) + "Age : " + num(caller_age(door)));
  u = cut80(pad(u, 58) + "Birthdate : " + date4(door, r.birth_date()));
  return {cut80(t), u};
}

std::array<std::string, 2> page_3(Door& door) {
  const CallerRecord& r = door.record;
  std::string t = pad("UpLoads: " + num(r.uploads_k()) + "k, " + num(r.uploads()) + " files", 32) +
                  "Downloads: " + num(r.downloads_k()) + "k, " + num(r.downloads()) + " files";
  std::string u = "Flags: (A):" + flags_text(r.flags(0)) + "  (B):" + flags_text(r.flags(1)) +
                  "  (C):" + flags_text(r.flags(2)) + "  (D):" + flags_text(r.flags(3));
  return {cut80(t), cut80(u)};
}

std::array<std::string, 2> page_4(Door& door) {
  const CallerRecord& r = door.record;
  std::string t =
      pad("Last Caller: " + r.last_caller() + "    Total System Calls : " + num(r.total_calls()),
          67) +
      "[Time:" + term::time_string(door, false, false) + "]";
  std::string u = r.event_status() == 1 ? "Next Event: " + r.event_start() + ", " +
                                              "errlvl: " + num(r.event_errorlevel())
                                        : std::string("Next Event: none, errlvl: 0");
  const std::string comment = term::trim_blanks(r.comment());
  if (!comment.empty()) u += ", Com: " + comment;
  return {cut80(t), cut80(u)};
}

std::array<std::string, 2> page_5(Door& door) {
  const CallerRecord& r = door.record;
  const std::string language = door.lang->language_name;
  std::string t =
      pad("Msgs posted    : " + num(r.msgs_posted()), 29) + "Highread : " + num(r.last_read());
  t = cut80(pad(t, static_cast<size_t>(std::max(0, 65 - static_cast<int>(language.size())))) +
            language);
  t = cut80(pad(t, 67) + "Group : " + num(r.group()));
  std::string u = pad("Netmail credit : " + num(r.credit()), 29) + "Handle   : " + r.handle();
  return {t, cut80(u)};
}

std::array<std::string, 2> page_7(Door& door) {
  const CallerRecord& r = door.record;
  if (!r.emsi_login()) return {descramble(kNoEmsiLabel), ""};
  std::string software = r.emsi_software(), moved;
  if (size_t blank = software.rfind(' '); blank != std::string::npos) {
    moved = software.substr(blank + 1);
    software.erase(blank + 1);
  }
  const std::string requests = r.emsi_requests();
  std::string u = cut80(descramble(kEmsiVersionLabel) + moved);
  u = cut80(pad(u, 79 - requests.size()) + requests);
  return {cut80(descramble(kEmsiSoftwareLabel) + software), u};
}

// Writes one row (24 the upper, 25 the lower) straight into the status line,
// padded to the full width.
void put_row(Door& door, int row, std::string_view text) {
  term::write_status_at(door, 0, row - 24, pad(cut80(text), kWidth));
}

// Whether rows 24-25 would cover the caller's picture: a local call on a
// console with no room below it.
bool status_covers_picture(const Door& door) {
  return door.call.local_mode &&
         !(door.dev.view && door.dev.view->rows() >= platform::kViewRowsWithStatus);
}

}  // namespace FILE_LOCAL
}  // namespace

uint8_t status_colour(const Door& door) {
  return static_cast<uint8_t>(door.config.status_fg() + 16 * door.config.status_bg());
}

void put_status_row(Door& door, int row, std::string_view text) {
  uint8_t saved = door.screen.attribute;
  door.screen.attribute = status_colour(door);
  term::write_status_at(door, 0, row - 24, term::pad_right(text, 80, ' '));
  door.screen.attribute = saved;
}

uint8_t highlight_colour(const Door& door) {
  return static_cast<uint8_t>((door.config.status_hi_fg() + 16 * door.config.status_hi_bg()) |
                              0x80);
}

std::array<std::string, 2> status_page_texts(Door& door, int n) {
  switch (n) {
    case 1:
      return FILE_LOCAL::page_1(door);
    case 2:
      return FILE_LOCAL::page_2(door);
    case 3:
      return FILE_LOCAL::page_3(door);
    case 4:
      return FILE_LOCAL::page_4(door);
    case 5:
      return FILE_LOCAL::page_5(door);
    case 6:
      return {
          FILE_LOCAL::cut80(FILE_LOCAL::centred(FILE_LOCAL::descramble(FILE_LOCAL::kInfoUpper))),
          FILE_LOCAL::cut80(FILE_LOCAL::centred(FILE_LOCAL::descramble(FILE_LOCAL::kInfoLower)))};
    case 7:
      return FILE_LOCAL::page_7(door);
    case 8:
      return {"   ", "   "};
    case 9:
      return {FILE_LOCAL::descramble(FILE_LOCAL::kHelpUpper),
              FILE_LOCAL::descramble(FILE_LOCAL::kHelpLower)};
    default:
      return {"", ""};
  }
}

void show_status_page(Door& door, int n) {
  if (n != door.record.status_line()) redraw_status_page(door, n);
}

void redraw_status_line(Door& door) {
  const int page = door.record.status_line();
  redraw_status_page(door, page == 0 ? kHiddenPage : page);
}

void redraw_status_page(Door& door, int n) {
  if (n < 1 || n > kHiddenPage) return;

  const std::array<std::string, FILE_LOCAL::kRows> rows = status_page_texts(door, n);
  platform::TextScreen& screen = door.screen;
  const uint8_t saved_attribute = screen.attribute;
  screen.attribute = n == kHiddenPage ? 7 : status_colour(door);
  if (n != kHiddenPage || door.record.status_line() != kHiddenPage) {
    FILE_LOCAL::put_row(door, 24, rows[0]);
    FILE_LOCAL::put_row(door, 25, rows[1]);
  }
  if (n == 1 && door.record.wants_chat()) {
    screen.attribute = highlight_colour(door);
    term::write_status_at(door, 56, 1, "[WANTS CHAT]");
  }
  screen.attribute = saved_attribute;

  // The caller's picture keeps all 25 rows; only a local call on a console
  // with no room below it gives rows 24-25 to the status line, since there
  // the caller must see what is written.
  const int column = screen.cursor_column(), row = screen.cursor_row();
  screen.status_line_shown = n != kHiddenPage;
  const bool over = screen.status_line_shown && FILE_LOCAL::status_covers_picture(door);
  if (over != screen.status_over_picture) {
    screen.status_over_picture = over;
    screen.set_window(1, 1, platform::TextScreen::kColumns, screen.output_bottom());
    screen.set_cursor_absolute(column, std::min(row, screen.output_bottom()));
  }
  door.record.set_status_line(static_cast<uint8_t>(n));
}

namespace {
namespace FILE_LOCAL {
// Where a status cell is kept in LentStatusRows::cells.
size_t lent_cell(int column, int line) {
  return static_cast<size_t>((line - 1) * platform::TextScreen::kColumns + column - 1);
}

void blank_status_rows(Door& door, uint8_t attribute) {
  platform::TextScreen& s = door.screen;
  const uint8_t saved = s.attribute;
  s.attribute = attribute;
  for (int line = 0; line < platform::TextScreen::kStatusRows; ++line)
    term::write_status_at(door, 0, line, std::string(platform::TextScreen::kColumns, ' '));
  s.attribute = saved;
}
}  // namespace FILE_LOCAL
}  // namespace

LentStatusRows reveal_status_rows(Door& door) {
  platform::TextScreen& s = door.screen;
  LentStatusRows lent;
  lent.nested = door.status->rows_lent++ > 0;
  lent.were_shown = s.status_line_shown;
  for (int line = 1; line <= platform::TextScreen::kStatusRows; ++line)
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
      lent.cells[FILE_LOCAL::lent_cell(column, line)] = s.status_at(column, line);
  uncover_status_rows(door);
  return lent;
}

void uncover_status_rows(Door& door) {
  platform::TextScreen& s = door.screen;
  if (s.status_line_shown) return;
  FILE_LOCAL::blank_status_rows(door, status_colour(door));
  // Only shown: the picture's window stays as it is.
  s.status_line_shown = true;
}

void restore_status_rows(Door& door, const LentStatusRows& lent) {
  platform::TextScreen& s = door.screen;
  if (door.status->rows_lent > 0) --door.status->rows_lent;
  if (lent.nested) {
    for (int line = 1; line <= platform::TextScreen::kStatusRows; ++line)
      for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
        s.put_status(column, line, lent.cells[FILE_LOCAL::lent_cell(column, line)]);
    s.status_line_shown = lent.were_shown;
    return;
  }
  if (!lent.were_shown) {
    FILE_LOCAL::blank_status_rows(door, 7);
    s.status_line_shown = false;
  }
  redraw_status_line(door);
}

int caller_age(std::string_view birth_date, std::string_view today) {
  // Two digits at each of the date's three places, or no date at all.
  auto field = [](std::string_view date, size_t at) -> int {
    if (date.size() < at + 2) return -1;
    const char a = date[at], b = date[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
  };
  const int m = field(birth_date, 0), d = field(birth_date, 3), y = field(birth_date, 6);
  const int month = field(today, 0), day = field(today, 3), year = field(today, 6);
  if (m < 1 || m > 12 || d < 1 || d > 31 || y < 0 || month < 1 || day < 1 || year < 0) return 0;
  if (y == year) return 0;
  // Two-digit years: one after this year's is of the last century.
  const int years = y < year ? year - y : year + 100 - y;
  const bool had_birthday = month > m || (month == m && day >= d);
  return years - 1 + (had_birthday ? 1 : 0);
}

int caller_age(Door& door) { return caller_age(door.record.birth_date(), term::date_string(door)); }

}  // namespace bbs
