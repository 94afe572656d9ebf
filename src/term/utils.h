#pragma once
// Small operations on texts, numbers, dates and times that every part of the
// door uses; their exact results shape what callers see and which keys match.
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace term {

std::string int_to_str(int32_t n);
std::string char_string(char c, uint8_t count);
std::string pad_left(std::string_view text, size_t width, char fill);
std::string pad_right(std::string_view text, size_t width, char fill);
bool is_blank(uint8_t c);
std::string trim_left(std::string_view text);
std::string trim_right(std::string_view text);
std::string trim_blanks(std::string_view text);
std::string with_backslash(std::string_view text);
// A name's first word: up to its first blank.
std::string first_name(std::string_view name);
char last_char(std::string_view text);
uint8_t upcase_char(uint8_t c);
std::string upcase_string(std::string_view text);
// a-z upper-cased and nothing else (RA's hot keys and names compare so).
std::string upcase_ascii(std::string_view text);
int32_t text_to_int(std::string_view text);
std::string hex_byte(uint8_t b);
uint8_t hex_value(std::string_view text);

// Today as MM-DD-YY, and now as HH:MM[:SS][.hh].
std::string date_string(Door& door);
std::string time_string(Door& door, bool with_seconds, bool with_hundredths);

// Writes straight into the local screen at column 0-79, row 0-24 (counted from
// 0) in the current colour; the cursor stays, nothing goes to the caller.
void write_at(Door& door, int column, int row, std::string_view text);
// The same into the sysop's status line, line 0 (upper) or 1 (lower): the
// view's own two rows, never part of the caller's picture.
void write_status_at(Door& door, int column, int line, std::string_view text);

// Milliseconds as whole BIOS ticks (the nearest to the time asked for),
// keeping the door alive meanwhile.
void delay_ms(Door& door, uint16_t ms);

void detect_multitasker(Door& door);
void release_time_slice(Door& door);

}  // namespace term
