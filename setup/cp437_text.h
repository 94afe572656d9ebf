#pragma once
// Code page 437 bytes to UTF-8 and back, for the texts of the description.
#include <optional>
#include <string>
#include <string_view>

namespace setup {

// The Unicode character a CP437 byte stands for. Control bytes (0-31, 127)
// stand for themselves.
char32_t cp437_to_unicode(unsigned char byte);

// The CP437 byte for a Unicode character, or nullopt when the code page has
// none. The picture characters of the control bytes (a smiley for 1, a house
// for 127, ...) are taken too.
std::optional<unsigned char> unicode_to_cp437(char32_t c);

// CP437 text as UTF-8, control bytes left as they are.
std::string cp437_to_utf8(std::string_view bytes);

// UTF-8 text as CP437 bytes; nullopt and the offending character in `bad`
// when a character has no CP437 byte or the text is not UTF-8.
std::optional<std::string> utf8_to_cp437(std::string_view text, std::string* bad = nullptr);

// CP437 text for a message or a listing: UTF-8, control bytes as ^A ... ^_
// and ^? (127).
std::string cp437_to_display(std::string_view bytes);

}  // namespace setup
