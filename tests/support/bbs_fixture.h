#pragma once
// A door on fake devices pointed at a fresh RA tree; the process's current
// directory is put back after each test, since the exit sequence changes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/end_exceptions.h"
#include "support/ra_tree.h"
#include "support/test_door.h"

namespace bbs_test {

// Counts how often the speaker was silenced; fails on demand.
class CountingSpeaker : public platform::Speaker {
 public:
  void tone(unsigned) override {}
  void silence() override {
    ++silenced;
    if (fail) throw std::runtime_error("speaker device gone");
  }
  int silenced = 0;
  bool fail = false;
};

class BbsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = std::filesystem::current_path();
    td_ = support::make_test_door();
    auto speaker = std::make_unique<CountingSpeaker>();
    speaker_ = speaker.get();
    door().dev.speaker = std::move(speaker);
  }
  void TearDown() override { std::filesystem::current_path(cwd_); }

  Door& door() { return **td_; }
  // Writes the tree and points the door at it.
  void write_tree() {
    tree.write();
    tree.attach(door());
  }
  // What went to the sysop's console before the door device was installed.
  std::string console() const { return td_->console.str(); }
  // The local screen's characters, row after row, each row's trailing blanks cut.
  std::string screen_text() const {
    std::string text;
    for (int row = 1; row <= platform::TextScreen::kRows; ++row) {
      std::string line;
      for (int col = 1; col <= platform::TextScreen::kColumns; ++col)
        line.push_back(static_cast<char>(td_->door->screen.at(col, row).ch));
      text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
    return text;
  }
  void clear_console() { td_->console.str(""); }

  support::RaTree tree;
  std::unique_ptr<support::TestDoor> td_;
  CountingSpeaker* speaker_ = nullptr;

 private:
  std::filesystem::path cwd_;
};

// Runs f and returns the exit code it ended the program with; -1 when it
// returned normally.
template <class F>
int end_code(F f) {
  try {
    f();
  } catch (const platform::ProgramEnd& e) {
    return e.code;
  }
  return -1;
}

}  // namespace bbs_test
