#pragma once
// The sysop status line: ten pages on the bottom two rows of the local
// screen, never seen by the caller.
#include <array>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

struct Door;

namespace bbs {

// The page that hides the status line; pages 1-9 keep local output to rows
// 1-23.
constexpr int kHiddenPage = 10;

// Shows page n (1-10) unless it is shown already; other numbers do nothing.
void show_status_page(Door& door, int n);
// The status line's colours, as the door's setup gives them; the highlight blinks.
uint8_t status_colour(const Door& door);
uint8_t highlight_colour(const Door& door);
// Writes a status row (24 the upper, 25 the lower) padded to 80 in the status
// colour, straight into the status line.
void put_status_row(Door& door, int row, std::string_view text);
// Draws page n (1-10) again, also when it is shown.
void redraw_status_page(Door& door, int n);
// Draws the record's page again; a record without one (0) gets the hidden page.
void redraw_status_line(Door& door);

// What the status rows were before a sysop's message or prompt took them.
struct LentStatusRows {
  bool were_shown = false;
  // Another message or prompt held them: what it showed comes back.
  bool nested = false;
  std::array<platform::Cell,
             size_t{platform::TextScreen::kColumns} * platform::TextScreen::kStatusRows>
      cells{};
};
// Shows the status rows, blank, where the page hides them (F10 pressed
// during a chat, say): a sysop's message or prompt is about to go there.
void uncover_status_rows(Door& door);
// Makes the status rows visible for a sysop's message or prompt, blank where
// the page hid them. On a local call with no room below the picture they
// cover its last rows meanwhile: the sysop is the one typing.
LentStatusRows reveal_status_rows(Door& door);
// The rows as before reveal_status_rows: what an outer message or prompt
// showed, else the record's page, or hidden and blank.
void restore_status_rows(Door& door, const LentStatusRows& lent);

// The two rows of page n (1-10) as they are drawn, before padding to 80.
std::array<std::string, 2> status_page_texts(Door& door, int n);

// The caller's age in whole years from the record's birth date (MM-DD-YY) and
// today; 0 for a date that is not valid.
int caller_age(Door& door);
// The same for a birth date and a today's date, both MM-DD-YY. A two-digit
// birth year after today's is taken as last century's.
int caller_age(std::string_view birth_date, std::string_view today);

}  // namespace bbs
