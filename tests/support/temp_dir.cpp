/*
 * Makes a uniquely named directory with mkdtemp and deletes it with its contents on destruction.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <string>

namespace support {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "tavisel-test-XXXXXX").string();
  if (char* made = mkdtemp(templ.data()))
    path_ = made;
  else
    path_ = std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
  std::error_code ec;
  // After a failed mkdtemp path_ is the shared temporary directory itself, which must not be
  // deleted.
  if (path_ != std::filesystem::temp_directory_path()) std::filesystem::remove_all(path_, ec);
}

}  // namespace support
