#pragma once
// The sysop's readable description of the door's configuration (TOML) and the
// records it stands for.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door_data.h"

namespace setup {

struct ParseResult {
  DoorData data;
  std::vector<std::string> errors;  // "source:line: where: message"; empty when it parsed
  // The line of each menu's table (entry 0) and of its entries, by record and
  // entry from 1: where a finding about the records is in the description.
  std::map<std::pair<size_t, int>, int> menu_lines;
  bool ok() const { return errors.empty(); }
};

// A table of the description and the keys it may hold: what compile reads
// and decompile writes. heading is the table as the description writes it
// ("[[menu]]"); the entries of a menu are "entries".
struct DescriptionTable {
  std::string_view heading;
  std::vector<std::string_view> keys;
};
const std::vector<DescriptionTable>& description_tables();

// Turns a description into the records of the four files. Every mistake is
// reported, not just the first; unknown keys are mistakes too.
ParseResult parse_description(std::string_view text, std::string_view source_name);

struct DescribeOptions {
  bool other_bytes = true;  // false: leave out the bytes no field covers
};

// The description of the records; parse_description of it gives the same
// records back (with other_bytes on, byte for byte).
std::string describe(const DoorData& data, const DescribeOptions& options = {});

// Notes about records the description cannot carry exactly (a length byte over
// its string's limit), for the sysop.
std::vector<std::string> describe_warnings(const DoorData& data);

}  // namespace setup
