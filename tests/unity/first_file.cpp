/*
 * Builds the string "first" from a constant, passing it through a file-local struct.
 */
#include <string>

#include "unity/file_local_names.h"

namespace unity_check {
namespace {
namespace FILE_LOCAL {

constexpr const char* kName = "first";

struct Name {
  std::string text;
};

Name helper() { return {kName}; }

}  // namespace FILE_LOCAL
}  // namespace

// The call is qualified because this function sits outside FILE_LOCAL.
std::string first_file_name() { return FILE_LOCAL::helper().text; }

}  // namespace unity_check
