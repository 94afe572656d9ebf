// Replays every committed fuzz corpus input through its target, so that the
// corpora (and the inputs that once found a fault) run in every test build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "targets.h"

namespace fuzz {
// Names the target in test listings.
void PrintTo(const Target& target, std::ostream* os) { *os << target.name; }
}  // namespace fuzz

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

fs::path corpus_root() { return fs::path(TAVISEL_FUZZ_CORPUS); }

std::vector<fs::path> inputs_of(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class FuzzReplay : public ::testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryCorpusInputRuns) {
  const fs::path dir = corpus_root() / GetParam().name;
  ASSERT_TRUE(fs::is_directory(dir)) << "no corpus for " << GetParam().name;
  const std::vector<fs::path> files = inputs_of(dir);
  EXPECT_FALSE(files.empty()) << dir;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string bytes = fuzz::read_file(file);
    GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

// The inputs that once made a target fail stay fixed: each one runs clean.
TEST_P(FuzzReplay, EveryCommittedFindingPasses) {
  const fs::path dir = fs::path(TAVISEL_FUZZ_CRASHES) / GetParam().name;
  if (!fs::is_directory(dir)) return;
  for (const fs::path& file : inputs_of(dir)) {
    SCOPED_TRACE(file.string());
    const std::string bytes = fuzz::read_file(file);
    GetParam().run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, FuzzReplay,
                         ::testing::ValuesIn(fuzz::all_targets().begin(),
                                             fuzz::all_targets().end()),
                         [](const ::testing::TestParamInfo<fuzz::Target>& info) {
                           return std::string(info.param.name);
                         });

TEST(FuzzCorpus, EveryDirectoryBelongsToATarget) {
  std::set<std::string> names;
  for (const fuzz::Target& t : fuzz::all_targets()) names.insert(t.name);
  for (const auto& entry : fs::directory_iterator(fs::path(TAVISEL_FUZZ_CRASHES)))
    EXPECT_TRUE(names.count(entry.path().filename().string()))
        << "findings without a target: " << entry.path();
  for (const auto& entry : fs::directory_iterator(corpus_root())) {
    const std::string name = entry.path().filename().string();
    // The setup tool's targets are there only when the setup tool is built.
    if (name.rfind("setup_", 0) == 0 && !names.count(name) && !names.count("setup_ra_files"))
      continue;
    EXPECT_TRUE(names.count(name)) << "corpus without a target: " << name;
  }
}

}  // namespace FILE_LOCAL
}  // namespace
