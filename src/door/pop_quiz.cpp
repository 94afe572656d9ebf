#include "door/pop_quiz.h"

#include <algorithm>
#include <random>
#include <string>

#include "door.h"
#include "door/menu_door_state.h"
#include "platform/control_chars.h"
#include "platform/end_exceptions.h"
#include "records/quiz_record.h"
#include "term/fossil.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/terminal.h"
#include "term/utils.h"

namespace door {
namespace {
namespace FILE_LOCAL {

using platform::Access;
using platform::Share;

constexpr int kQuestionsDrawn = 33;
constexpr uint8_t kNumberColumn = 66, kChoiceRow = 18, kAnswerColumn = 18;

void line_at(Door& door, int column, int row, const std::string& text) {
  term::goto_at(door, column, row);
  term::std_writeln(door, text);
}

void draw_quiz_box(Door& door) {
  term::set_foreground(door, 9);
  term::set_background(door, 1);
  line_at(door, 10, 6, "\xD5" + std::string(59, '\xCD') + "\xB8");
  for (int row = 7; row <= 18; ++row)
    line_at(door, 10, row, "\xB3" + std::string(59, ' ') + "\xB3");
  line_at(door, 10, 19, "\xD4" + std::string(59, '\xCD') + "\xBE");
}

void show_number(Door& door, int number) {
  term::set_foreground(door, 15);
  line_at(door, kNumberColumn, kChoiceRow, "  ");
  line_at(door, kNumberColumn, kChoiceRow, std::to_string(number));
}

// One of the first 33 questions, drawn among those the file holds; nullopt
// when it holds none. A read that fails ends the program.
std::optional<QuizRecord> draw_question(Door& door) {
  auto file =
      door.fs.open(door.menu->home_directory + "POPQUIZ.DAT", Access::read, Share::deny_write);
  if (!file) return std::nullopt;
  auto size = file.file.size();
  if (!size) platform::run_time_error(platform::kRunTimeReadError);
  const uint64_t held = *size / QuizRecord::kSize;
  if (held == 0) return std::nullopt;
  const int count = static_cast<int>(std::min<uint64_t>(held, kQuestionsDrawn));
  std::minstd_rand random(door.dev.clock->ticks() + 1);
  const int q = static_cast<int>(random() % static_cast<unsigned>(count)) + 1;
  QuizRecord record;
  if (file.file.read_at(static_cast<uint64_t>(q - 1) * QuizRecord::kSize, record.bytes.data(),
                        QuizRecord::kSize) != static_cast<long>(QuizRecord::kSize))
    platform::run_time_error(platform::kRunTimeReadError);
  return record;
}

void show_question(Door& door, const QuizRecord& quiz) {
  term::set_foreground(door, 15);
  line_at(door, 11, 7, "             Welcome to Tavisels POP QUIZ      ");
  term::set_foreground(door, 12);
  line_at(door, 11, 8, "    Hello sir, Answering Wrong will terminate yourself");
  show_number(door, kCountdownSteps / kStepsPerNumber);
  term::set_foreground(door, 7);
  const std::string question = quiz.question();
  line_at(door, 11, 10, "Question: " + question.substr(0, 49));
  line_at(door, 11, 11, "         " + (question.size() > 49 ? question.substr(49) : std::string()));
  for (int i = 1; i <= 4; ++i)
    line_at(door, 11, 12 + i, "(" + std::to_string(i) + ") " + quiz.answer(i));
  term::goto_at(door, 11, kChoiceRow);
  term::std_write(door, "Choice:");
}

bool is_answer_key(uint8_t k) { return k >= '1' && k <= '4'; }

// Milliseconds the quiz itself has waited since step 1.
uint64_t quiz_waited(Door& door, const QuizCountdown& countdown) {
  const uint64_t all = door.dev.clock->monotonic_ms() - countdown.started;
  const uint64_t nested = door.keys.nested_ms - countdown.nested;
  return all > nested ? all - nested : 0;
}

}  // namespace FILE_LOCAL
}  // namespace

void start_countdown(Door& door, QuizCountdown& countdown) {
  countdown.count = 1;
  countdown.started = door.dev.clock->monotonic_ms();
  countdown.nested = door.keys.nested_ms;
}

std::optional<uint8_t> countdown_key_wait(Door& door, QuizCountdown& countdown) {
  term::flush_input(door);
  while (!term::poll_input(door) && countdown.count < kCountdownSteps) {
    // Sleep to the next number's step, unless a key comes first.
    const int next =
        std::min(kCountdownSteps, (countdown.count / kStepsPerNumber + 1) * kStepsPerNumber);
    const uint64_t due = static_cast<uint64_t>(next - 1);
    const uint64_t waited = FILE_LOCAL::quiz_waited(door, countdown);
    if (waited < due) term::wait_for_key(door, static_cast<int>(due - waited));
    const int before = countdown.count;
    const uint64_t elapsed = FILE_LOCAL::quiz_waited(door, countdown);
    countdown.count = static_cast<int>(std::min<uint64_t>(kCountdownSteps, elapsed + 1));
    term::goto_at(door, FILE_LOCAL::kAnswerColumn, FILE_LOCAL::kChoiceRow);
    if (countdown.count / kStepsPerNumber != before / kStepsPerNumber) {
      FILE_LOCAL::show_number(
          door, (kCountdownSteps - countdown.count / kStepsPerNumber * kStepsPerNumber) /
                    kStepsPerNumber);
      term::std_write(door, std::string(1, static_cast<char>(ctl::kBell)));
      term::goto_at(door, FILE_LOCAL::kAnswerColumn, FILE_LOCAL::kChoiceRow);
    }
  }
  if (countdown.count >= kCountdownSteps) return std::nullopt;
  return term::read_key(door);
}

void run_pop_quiz(Door& door) {
  QuizCountdown countdown;
  start_countdown(door, countdown);
  term::set_background(door, 0);
  FILE_LOCAL::draw_quiz_box(door);
  std::optional<QuizRecord> quiz = FILE_LOCAL::draw_question(door);
  if (!quiz) {
    term::std_writeln(door, "POPQUIZ.DAT wasnt found!");
    return;
  }
  FILE_LOCAL::show_question(door, *quiz);
  std::optional<uint8_t> key;
  do {
    term::goto_at(door, FILE_LOCAL::kAnswerColumn, FILE_LOCAL::kChoiceRow);
    key = countdown_key_wait(door, countdown);
    if (key && FILE_LOCAL::is_answer_key(*key))
      term::std_write(door, std::string(1, static_cast<char>(*key)));
  } while (key && !FILE_LOCAL::is_answer_key(*key));

  if (!key || *key - '0' != quiz->right_answer()) {
    term::goto_at(door, 20, FILE_LOCAL::kChoiceRow);
    term::std_writeln(door, " Sorry sir, You have been Terminated");
    term::delay_ms(door, 500);
    if (!door.call.local_mode) term::set_dtr(door, false);
    platform::end_program(0);
  }
  term::goto_at(door, 30, FILE_LOCAL::kChoiceRow);
  term::std_writeln(door, " Hey! you are right! =) ");
  term::delay_ms(door, 500);
}

}  // namespace door
