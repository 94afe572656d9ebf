#pragma once
// The call's status in one line of JSON, for the sysop's tools that ask a
// door's console socket what its node is doing.
#include <cstddef>
#include <string>
#include <string_view>

struct Door;

namespace door {

// {"node":2,"name":"...","city":"...","speed":38400,"menu":"MAIN",
//  "time_left":55,"wants_chat":false,"watchers":1,"idle_seconds":12,
//  "version":"Tavisel 3.60"}: texts from code page 437 as UTF-8.
std::string node_status_json(Door& door, size_t watchers);

// A code page 437 text as a JSON string, quotes included: its control bytes
// shown as the PC's glyphs, as on the console.
std::string json_string(std::string_view cp437);

}  // namespace door
