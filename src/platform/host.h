#pragma once
#include <optional>
#include <string>

namespace platform {

// Directory of the running executable, with its trailing "/"; empty when the
// system does not say.
std::string executable_directory();

// An environment variable; nullopt when unset.
std::optional<std::string> environment(const char* name);

// Whether the user's locale (LC_ALL, else LC_CTYPE, else LANG) reads UTF-8.
bool locale_is_utf8();

}  // namespace platform
