#include "platform/linux/terminal_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/linux/fd_util.h"

namespace platform {

TerminalKeyboard::TerminalKeyboard(int fd) : fd_(fd) { raw_.enter(fd_); }

TerminalKeyboard::~TerminalKeyboard() { raw_.leave(); }

void TerminalKeyboard::suspend() {
  suspended_ = true;
  raw_.leave();
}

void TerminalKeyboard::resume() {
  suspended_ = false;
  raw_.enter(fd_);
}

void TerminalKeyboard::queue_translated() {
  for (const PcKey& k : scratch_) {
    if (k.extended) keys_.push_back({0, k.shift});
    keys_.push_back({k.code, k.shift});
  }
}

// Reads what the terminal has now into the translator; false when nothing came.
bool TerminalKeyboard::read_available() {
  if (dead_ || suspended_ || keys_.size() >= kBufferLimit) return false;
  int revents = fdutil::poll_one(fd_, POLLIN, 0);
  if (revents <= 0) return false;
  if (revents & POLLNVAL) {
    dead_ = true;
    return false;
  }
  uint8_t buffer[64];
  ssize_t n;
  do {
    n = ::read(fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) dead_ = true;  // hung up
    return false;
  }
  scratch_.clear();
  for (ssize_t i = 0; i < n; ++i) translator_.feed(buffer[i], scratch_);
  queue_translated();
  return true;
}

// Takes in what has come; an unfinished sequence gets a short while to end.
void TerminalKeyboard::pump() {
  read_available();
  for (int round = 0; round < KeyTranslator::kMaxSequence * 2 && translator_.pending(); ++round) {
    if (dead_ || suspended_ || keys_.size() >= kBufferLimit) break;
    if (fdutil::poll_one(fd_, POLLIN, kEscapeWaitMs) <= 0 || !read_available()) {
      scratch_.clear();
      translator_.expire(scratch_);
      queue_translated();
      break;
    }
  }
}

bool TerminalKeyboard::key_pressed() {
  if (keys_.empty()) pump();
  return !keys_.empty();
}

uint8_t TerminalKeyboard::read_key() {
  if (keys_.empty()) pump();
  if (keys_.empty()) return 0;
  Byte b = keys_.front();
  keys_.pop_front();
  shift_ = b.shift;
  return b.value;
}

std::unique_ptr<LocalKeyboard> make_terminal_keyboard(int fd) {
  return std::make_unique<TerminalKeyboard>(fd);
}

}  // namespace platform
