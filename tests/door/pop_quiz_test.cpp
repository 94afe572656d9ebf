#include "door/pop_quiz.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "bbs/hot_key_state.h"
#include "door.h"
#include "door/menu_door_state.h"
#include "platform/pc_keys.h"
#include "support/bbs_fixture.h"
#include "support/door_files.h"
#include "support/screen_text.h"
#include "support/setup_fixtures.h"
#include "support/started_door.h"
#include "term/utils.h"

namespace {
namespace FILE_LOCAL {

using support::setup_fixtures::quiz_record_bytes;
using support::setup_fixtures::QuizFields;

const QuizFields kQuestion{"What colour has the sky on a clear day, seen from the ground at noon?",
                           {"Green", "Blue", "Red", "Yellow"},
                           2,
                           {}};

class PopQuizTest : public ::testing::Test {
 protected:
  void SetUp() override { fresh_door(); }

  // A new door as every test starts with; the cases of a table each take one.
  void fresh_door() {
    td_ = support::make_started_door();
    door().menu->home_directory = dir_.path();
  }
  void write_quiz(const std::vector<QuizFields>& questions) {
    std::string file;
    for (const QuizFields& q : questions) file += quiz_record_bytes(q);
    dir_.write("POPQUIZ.DAT", file);
  }
  Door& door() { return **td_; }
  std::string row_text(int row, int first, int last) const {
    return support::row_text(td_->door->screen, row, first, last);
  }
  // -1 when the quiz returned, else the exit code.
  int quiz() {
    return bbs_test::end_code([&] { door::run_pop_quiz(door()); });
  }
  uint64_t now() const { return td_->clock->monotonic_ms(); }
  // Bells go to the caller only.
  long bells() const { return std::count(td_->link->sent.begin(), td_->link->sent.end(), '\a'); }

  std::unique_ptr<support::TestDoor> td_;
  support::door_files::Dir dir_;
};

TEST_F(PopQuizTest, RightAndWrongAnswersOnBothKindsOfCall) {
  struct Case {
    bool local;
    std::string keys;  // typed one second after the question
    int end;
    bool dtr_dropped;
    const char* said;
  };
  const Case cases[] = {
      {false, "2", -1, false, " Hey! you are right! =) "},
      {true, "2", -1, false, " Hey! you are right! =) "},
      {false, "3", 0, true, " Sorry sir, You have been Terminated"},
      {true, "3", 0, false, " Sorry sir, You have been Terminated"},
      {false, "", 0, true, " Sorry sir, You have been Terminated"},  // the countdown ran out
      {true, "", 0, false, " Sorry sir, You have been Terminated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.local ? "local " : "remote ") + "'" + c.keys + "'");
    fresh_door();
    write_quiz({kQuestion});
    door().call.local_mode = c.local;
    if (!c.keys.empty()) td_->keyboard->type(c.keys, now() + 1000);
    EXPECT_EQ(quiz(), c.end);
    const int column = c.end == -1 ? 30 : 20;
    EXPECT_EQ(row_text(18, column, column + static_cast<int>(std::string(c.said).size()) - 1),
              c.said);
    EXPECT_EQ(!td_->link->dtr.empty() && !td_->link->dtr.back(), c.dtr_dropped);
  }
}

TEST_F(PopQuizTest, TheQuestionAndItsAnswersAreShown) {
  write_quiz({kQuestion});
  td_->keyboard->type("2", 1000);
  quiz();
  EXPECT_EQ(row_text(7, 11, 56), "             Welcome to Tavisels POP QUIZ     ");
  EXPECT_EQ(row_text(10, 11, 69), "Question: What colour has the sky on a clear day, seen from");
  EXPECT_EQ(row_text(11, 11, 41), "          the ground at noon?  ");
  EXPECT_EQ(row_text(14, 11, 18), "(2) Blue");
  EXPECT_EQ(row_text(18, 11, 18), "Choice:2");
  EXPECT_EQ(td_->link->sent.find("(4) Yellow") != std::string::npos, true);
}

TEST_F(PopQuizTest, OnlyTheDigitsOneToFourAnswerAndEarlierKeysAreThrownAway) {
  write_quiz({kQuestion});
  td_->keyboard->type("2", 0);     // before the question: cannot answer it
  td_->keyboard->type("x", 1500);  // not an answer: not echoed
  td_->keyboard->type("5", 2500);
  td_->keyboard->type("\r", 3500);
  td_->keyboard->type("2", 4500);
  EXPECT_EQ(quiz(), -1);
  EXPECT_EQ(row_text(18, 18, 19), "2 ");
  // The countdown went on: four bells for the four seconds.
  EXPECT_EQ(bells(), 4);
}

TEST_F(PopQuizTest, ARightAnswerByteOutsideOneToFourMakesEveryAnswerWrong) {
  QuizFields q = kQuestion;
  q.right_answer = 7;
  for (char answer : {'1', '2', '3', '4'}) {
    SCOPED_TRACE(answer);
    fresh_door();
    write_quiz({q});
    td_->keyboard->type(std::string(1, answer), 100);
    EXPECT_EQ(quiz(), 0);
  }
}

TEST_F(PopQuizTest, TheCountdownFallsOnceASecond) {
  struct Case {
    uint64_t key_at;
    const char* shown;
    int bells;
  };
  const Case cases[] = {{500, "  ", 0}, {1500, "19", 1}, {10500, "10", 10}, {19900, "1 ", 19}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_at);
    fresh_door();
    td_->keyboard->type("k", now() + c.key_at);
    door::QuizCountdown countdown;
    door::start_countdown(door(), countdown);
    auto key = door::countdown_key_wait(door(), countdown);
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, 'k');
    EXPECT_EQ(row_text(18, 66, 67), c.shown);
    EXPECT_EQ(bells(), c.bells);
  }
  fresh_door();
  door::QuizCountdown countdown;
  door::start_countdown(door(), countdown);
  EXPECT_FALSE(door::countdown_key_wait(door(), countdown));
  EXPECT_EQ(now() - countdown.started, 19999u);  // 20 s from the first step
  EXPECT_EQ(row_text(18, 66, 67), "0 ");
  EXPECT_EQ(bells(), 20);
}

TEST_F(PopQuizTest, AMissingOrEmptyFileIsNotFoundAndAShortOneIsDrawnFrom) {
  EXPECT_EQ(quiz(), -1);
  EXPECT_NE(td_->link->sent.find("POPQUIZ.DAT wasnt found!"), std::string::npos);

  fresh_door();
  dir_.write("POPQUIZ.DAT", "");
  EXPECT_EQ(quiz(), -1);
  EXPECT_NE(td_->link->sent.find("POPQUIZ.DAT wasnt found!"), std::string::npos);

  // Two whole questions and a torn tail: one of the two, whatever the draw.
  QuizFields second = kQuestion;
  second.question = "The second question";
  for (int run = 0; run < 8; ++run) {
    SCOPED_TRACE(run);
    fresh_door();
    td_->clock->advance_ms(static_cast<uint64_t>(run) * 977);
    write_quiz({kQuestion, second});
    std::string torn = quiz_record_bytes(kQuestion).substr(0, 100);
    std::ofstream(dir_.path() + "POPQUIZ.DAT", std::ios::app | std::ios::binary) << torn;
    td_->keyboard->type("2", now() + 100);
    EXPECT_EQ(quiz(), -1);
  }
}

// A sysop's hot key run during the quiz (a chat, the jump menu) stops the
// count: the caller has the seconds left when it began.
TEST_F(PopQuizTest, TheCountStandsStillWhileASysopsHotKeyRuns) {
  struct Case {
    uint64_t answer_at;  // after the hot key's end
    int end;
  };
  // Two seconds went by before the hot key: 18 are left after it, not none.
  for (const Case& c : {Case{17500, -1}, Case{18500, 0}}) {
    SCOPED_TRACE(c.answer_at);
    fresh_door();
    door().hot->hot_key_table[pc_key::kAltX] = [](Door& d) { term::delay_ms(d, 25000); };
    write_quiz({kQuestion});
    const uint64_t began = now();
    td_->keyboard->type(std::string("\0\x2d", 2), began + 2000);  // Alt-X
    td_->keyboard->type("2", began + 27000 + c.answer_at);
    EXPECT_EQ(quiz(), c.end);
    if (c.end == -1) {
      EXPECT_EQ(bells(), 19);
    }
  }
}

}  // namespace FILE_LOCAL
}  // namespace
