// The Debian package as a sysop gets it: scripts/package builds it (a release
// build of its own, kept between runs), dpkg-deb takes it apart, and the
// programs it holds write the demo and serve a call from where they landed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/door_call.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {
namespace FILE_LOCAL {

namespace fs = std::filesystem;

const std::string kSource = TAVISEL_SOURCE_DIR;

support::RunResult run(const std::vector<std::string>& argv, int timeout_ms = 60000,
                       support::Environment env = {}, const std::string& cwd = {}) {
  support::ProcessOptions o;
  o.cwd = cwd;
  o.argv = argv;
  // A bare name is looked up in PATH, as a shell would.
  if (!argv.empty() && argv[0].find('/') == std::string::npos)
    o.argv.insert(o.argv.begin(), "/usr/bin/env");
  env.emplace("PATH", "/usr/bin:/bin:/usr/sbin:/sbin");
  if (const char* home = std::getenv("HOME")) env.emplace("HOME", home);
  o.env = env;
  return support::run_process(o, {}, timeout_ms);
}

// One package for all the tests of this file: built once, extracted once.
class Package : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<support::TempDir>();
    const char* jobs = std::getenv("JOBS");
    // The build directory named relative to where the script is started, as
    // a sysop may: package-release/ of this build.
    support::RunResult r =
        run({kSource + "/scripts/package", dir_->path().string()}, 540000,
            {{"TAVISEL_PACKAGE_BUILD", "package-release"}, {"JOBS", jobs ? jobs : "4"}},
            TAVISEL_BUILD_DIR);
    build_ = r;
    std::string last = r.out.substr(0, r.out.find_last_not_of('\n') + 1);
    deb_ = last.substr(last.find_last_of('\n') + 1);
    root_ = dir_->path() / "root";
    if (r.exit_code == 0) extract_ = run({"dpkg-deb", "-x", deb_, root_.string()});
  }
  static void TearDownTestSuite() { dir_.reset(); }

  void SetUp() override {
    ASSERT_EQ(build_.exit_code, 0) << build_.out << build_.err;
    ASSERT_EQ(extract_.exit_code, 0) << extract_.err;
  }

  static std::string field(const std::string& name) {
    return run({"dpkg-deb", "-f", deb_, name}).out;
  }

  static inline std::unique_ptr<support::TempDir> dir_;
  static inline support::RunResult build_, extract_;
  static inline std::string deb_;
  static inline fs::path root_;
};

TEST_F(Package, IsNamedAndHoldsWhatASysopNeeds) {
  const std::string arch = run({"dpkg", "--print-architecture"}).out;
  EXPECT_EQ(fs::path(deb_).filename().string(),
            "tavisel_3.60-1_" + arch.substr(0, arch.find('\n')) + ".deb");
  EXPECT_EQ(field("Package"), "tavisel\n");
  EXPECT_EQ(field("Version"), "3.60-1\n");
  // What the programs link, found by dpkg-shlibdeps: the C library, the setup
  // tool's libraries; nothing a build needs.
  const std::string depends = field("Depends");
  EXPECT_NE(depends.find("libc6 (>="), std::string::npos) << depends;
  EXPECT_NE(depends.find("libansilove"), std::string::npos) << depends;
  EXPECT_EQ(depends.find("-dev"), std::string::npos) << depends;

  for (const char* file :
       {"usr/bin/tavisel", "usr/bin/tavisel-setup", "usr/share/man/man1/tavisel.1.gz",
        "usr/share/man/man1/tavisel-setup.1.gz", "usr/share/man/man5/tavisel.toml.5.gz",
        "usr/share/doc/tavisel/copyright", "usr/share/doc/tavisel/changelog.Debian.gz",
        "usr/share/tavisel/demo/tavisel.toml", "usr/share/tavisel/demo/ra.toml",
        "usr/share/tavisel/demo/screens/MAIN.ANS"})
    EXPECT_TRUE(fs::is_regular_file(root_ / file)) << file;
  // The manual pages as they were written, only compressed.
  support::RunResult page = run({"gzip", "-dc", (root_ / "usr/share/man/man5/tavisel.toml.5.gz")});
  support::RunResult source = run({"cat", kSource + "/man/tavisel.toml.5"});
  EXPECT_EQ(page.out, source.out);
  // Stripped: no symbol table left in either program.
  for (const char* program : {"usr/bin/tavisel", "usr/bin/tavisel-setup"}) {
    support::RunResult sections = run({"readelf", "-S", (root_ / program).string()});
    ASSERT_EQ(sections.exit_code, 0) << sections.err;
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << program << " is not stripped";
  }
  EXPECT_EQ(run({(root_ / "usr/bin/tavisel").string(), "--version"}).out.find("3.60") ==
                std::string::npos,
            false);
}

TEST_F(Package, LintianFindsNoError) {
  if (run({"sh", "-c", "command -v lintian"}).exit_code != 0)
    GTEST_SKIP() << "lintian is not installed";
  support::RunResult r = run({"lintian", "--fail-on", "error", deb_}, 120000);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("E: "), std::string::npos) << r.out;
}

// The extracted tool writes the demo from what it carries, and serves a call
// with the door beside it, as an installed pair would.
TEST_F(Package, TheExtractedProgramsWriteTheDemoAndServeACall) {
  const std::string setup = (root_ / "usr/bin/tavisel-setup").string();
  const std::string tree = (dir_->path() / "bbs").string();
  support::RunResult demo = run({setup, "demo", tree});
  ASSERT_EQ(demo.exit_code, 0) << demo.out << demo.err;
  EXPECT_TRUE(fs::is_regular_file(fs::path(tree) / "DOOR/TAVISEL.DAT"));

  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  support::ProcessOptions o;
  o.argv = {setup, "play", tree, "--serve", "0", "--charset", "cp437"};
  o.env = {{"PATH", "/usr/bin:/bin"}};
  o.fds = {{1, out[1]}};
  support::Process server(o);
  close(out[1]);
  std::string log;
  ASSERT_TRUE(support::read_until(out[0], log, "Ctrl-C stops.\n", 10000)) << log;
  const size_t at = log.find("127.0.0.1:");
  ASSERT_NE(at, std::string::npos) << log;

  const int caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(std::atoi(log.c_str() + at + 10)));
  ASSERT_EQ(connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string screen;
  EXPECT_TRUE(support::read_until(caller, screen, "Goodbye, log off", 15000)) << screen;
  // G for Goodbye: the door hands off, and play as RA logs the caller off.
  ASSERT_EQ(write(caller, "G", 1), 1);
  EXPECT_TRUE(support::read_until(caller, screen, "the call is over", 15000)) << screen;
  close(caller);
  EXPECT_TRUE(support::read_until(out[0], log, "line 2: the call has ended", 15000)) << log;
  server.signal(SIGINT);
  EXPECT_EQ(server.wait(10000), 0);
  close(out[0]);
}

}  // namespace FILE_LOCAL
}  // namespace
