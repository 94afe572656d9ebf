#pragma once
// The sysop status line: ten pages on the bottom two rows of the local
// screen, never seen by the caller.
#include <array>
#include <string>
#include <string_view>

struct Door;

namespace bbs {

// 1-10 shows page n unless it is shown already; 11-20 redraws page n - 10.
// Pages 1-9 keep local output to rows 1-23; page 10 hides the line.
void show_status_page(Door& door, int n);

// The two rows of page n (1-10) as they are drawn, before padding to 80.
std::array<std::string, 2> status_page_texts(Door& door, int n);

// The caller's age in whole years from the record's birth date (MM-DD-YY) and
// today; 0 for a date that is not valid.
int caller_age(Door& door);
// The same for a birth date and a today's date, both MM-DD-YY. A two-digit
// birth year after today's is taken as last century's.
int caller_age(std::string_view birth_date, std::string_view today);

}  // namespace bbs
