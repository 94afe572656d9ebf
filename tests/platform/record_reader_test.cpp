#include "platform/record_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/dos_fs.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::DosFs;
using platform::Share;

// Records of a size that does not divide the block, so that records cross
// the reads; a partial record at the end is no record.
TEST(RecordReader, EveryWholeRecordInOrderAcrossBlocksAndNoPartialOne) {
  support::TempDir tmp;
  constexpr size_t kSize = 214;
  for (size_t count : {0u, 1u, 306u, 307u, 1000u}) {
    std::string bytes;
    for (size_t i = 0; i < count; ++i) bytes += std::string(kSize, static_cast<char>('A' + i % 26));
    bytes += std::string(kSize - 1, '!');
    std::ofstream(tmp.path() / "USERON.BBS", std::ios::binary) << bytes;
    DosFs fs({{'C', tmp.path().string()}});
    auto opened = fs.open("C:\\USERON.BBS", Access::read, Share::deny_none);
    ASSERT_TRUE(opened);
    platform::RecordReader reader(opened.file, kSize);
    std::string record(kSize, '\0');
    size_t read = 0;
    while (reader.next(record.data())) {
      ASSERT_EQ(record, std::string(kSize, static_cast<char>('A' + read % 26)))
          << count << " " << read;
      ++read;
    }
    EXPECT_EQ(read, count);
    EXPECT_FALSE(reader.failed());
  }
}

}  // namespace FILE_LOCAL
}  // namespace
