// Two files of one unity batch, each with file-local names of the same spelling.
#pragma once

#include <string>

namespace unity_check {

std::string first_file_name();
std::string second_file_name();

}  // namespace unity_check
