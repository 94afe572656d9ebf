#pragma once
#include <optional>
#include <string>

namespace platform {

// Directory of the running executable, with its trailing "/"; empty when the
// system does not say.
std::string executable_directory();

// An environment variable; nullopt when unset.
std::optional<std::string> environment(const char* name);

}  // namespace platform
