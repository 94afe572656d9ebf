#pragma once
// Screen art of the shapes art packs distribute, made here: a SAUCE record
// built from its field values at the format's offsets (NULs in its unused
// fields, as real records have), an optional comment block, the Ctrl-Z before
// them; and bodies with what real art holds (iCE colours, more than 25
// lines, relative moves, repeated control bytes).
#include <string>
#include <vector>

namespace support {

struct SauceFields {
  std::string title = "Test art";
  std::string author = "tavisel tests";
  std::string group = "";
  std::string date = "20270103";
  bool ice_colours = false;  // the flag byte's non-blink bit
  int comment_lines = 0;     // as the record counts them
};

// The 128-byte record.
std::string sauce_record(const SauceFields& fields);
// "COMNT" and the lines, each padded to 64 bytes.
std::string sauce_comments(const std::vector<std::string>& lines);
// body, Ctrl-Z, the comment block when there are comments, the record.
std::string art_as_distributed(const std::string& body,
                               const std::vector<std::string>& comments = {},
                               SauceFields fields = {});

// A menu of `lines` lines in colour, reached by relative moves, with iCE
// colours switched on first when asked.
std::string menu_art(int lines, bool ice_colours);

}  // namespace support
