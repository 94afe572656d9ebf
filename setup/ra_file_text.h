#pragma once
// RA's files as readable text: menu files (TTMP<node>.MNU included) record by
// record, EXITINFO.BBS with the fields the door uses, and USERON.BBS.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

enum class InspectKind { menu, exitinfo, useron };

// The kind a file name stands for: *.MNU, EXITINFO.BBS, USERON.BBS (any case).
std::optional<InspectKind> inspect_kind_for(std::string_view file_name);
std::optional<InspectKind> inspect_kind_by_word(
    std::string_view word);  // "mnu", "exitinfo", "useron"

std::string inspect_menu_file(std::string_view bytes);
std::string inspect_exitinfo(std::string_view bytes);
std::string inspect_useron(std::string_view bytes);

std::string inspect(InspectKind kind, std::string_view bytes);

// The most a file of the kind can hold, in bytes: what inspect reads at most.
size_t inspect_size_limit(InspectKind kind);

}  // namespace setup
