#include <gtest/gtest.h>

#include "unity/file_local_names.h"

namespace {
namespace FILE_LOCAL {

// The two files share one unity batch and each has its own helper, type and constant.
TEST(UnityBatch, EachFileOfABatchCallsItsOwnHelper) {
  EXPECT_EQ(unity_check::first_file_name(), "first");
  EXPECT_EQ(unity_check::second_file_name(), "second");
}

}  // namespace FILE_LOCAL
}  // namespace
