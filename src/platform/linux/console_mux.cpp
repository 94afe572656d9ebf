#include "platform/linux/console_mux.h"

#include <algorithm>

namespace platform {

void MultiView::render(const TextScreen& screen) {
  for (auto& v : views_) v->render(screen);
}

void MultiView::suspend() {
  for (auto& v : views_) v->suspend();
}

void MultiView::resume() {
  for (auto& v : views_) v->resume();
}

bool MultiView::keep_message(std::string_view text) {
  bool kept = false;
  for (auto& v : views_) kept = v->keep_message(text) || kept;
  return kept;
}

int MultiView::rows() const {
  for (const auto& v : views_)
    if (const int r = v->rows(); r > 0) return r;
  return 0;
}

bool MultiKeyboard::key_pressed() {
  if (second_byte_) return true;
  bool any = false;
  for (auto& k : keyboards_) any = k->key_pressed() || any;  // every one gets its look
  return any;
}

uint8_t MultiKeyboard::read_key() {
  if (second_byte_ && current_) {
    second_byte_ = false;
    return current_->read_key();
  }
  second_byte_ = false;
  for (auto& k : keyboards_) {
    if (!k->key_pressed()) continue;
    current_ = k.get();
    uint8_t b = k->read_key();
    second_byte_ = b == 0;
    return b;
  }
  return 0;
}

int MultiKeyboard::poll_fd() const {
  for (auto& k : keyboards_)
    if (int fd = k->poll_fd(); fd >= 0) return fd;
  return -1;
}

int MultiKeyboard::wait_fds(std::vector<WaitFd>& out) {
  int due = -1;
  for (auto& k : keyboards_) {
    int ms = k->wait_fds(out);
    if (ms >= 0) due = due < 0 ? ms : std::min(due, ms);
  }
  return due;
}

void MultiKeyboard::suspend() {
  for (auto& k : keyboards_) k->suspend();
}

void MultiKeyboard::resume() {
  for (auto& k : keyboards_) k->resume();
}

LocalKeyboard* MultiKeyboard::relaying() const {
  for (auto& k : keyboards_)
    if (k->can_relay()) return k.get();
  return nullptr;
}

bool MultiKeyboard::can_relay() const { return relaying() != nullptr; }

std::pair<int, int> MultiKeyboard::relay_size() const {
  LocalKeyboard* k = relaying();
  return k ? k->relay_size() : std::pair<int, int>{24, 80};
}

bool MultiKeyboard::relay_terminal(int master_fd) {
  if (master_fd < 0) {
    if (relay_) relay_->relay_terminal(-1);
    relay_ = nullptr;
    return false;
  }
  relay_ = relaying();
  if (relay_ && !relay_->relay_terminal(master_fd)) relay_ = nullptr;
  return relay_ != nullptr;
}

void MultiKeyboard::relay_pump() {
  if (relay_) relay_->relay_pump();
}

namespace {
namespace FILE_LOCAL {

template <class Multi, class Part, class Owned>
std::unique_ptr<Owned> join(std::shared_ptr<Part> first, std::shared_ptr<Part> second) {
  if (!first || !second) {
    std::shared_ptr<Part> one = first ? first : second;
    if (!one) return nullptr;
    return std::make_unique<Multi>(std::vector<std::shared_ptr<Part>>{one});
  }
  return std::make_unique<Multi>(std::vector<std::shared_ptr<Part>>{first, second});
}

}  // namespace FILE_LOCAL
}  // namespace

std::unique_ptr<ConsoleView> join_views(std::shared_ptr<ConsoleView> first,
                                        std::shared_ptr<ConsoleView> second) {
  return FILE_LOCAL::join<MultiView, ConsoleView, ConsoleView>(std::move(first), std::move(second));
}

std::unique_ptr<LocalKeyboard> join_keyboards(std::shared_ptr<LocalKeyboard> first,
                                              std::shared_ptr<LocalKeyboard> second) {
  return FILE_LOCAL::join<MultiKeyboard, LocalKeyboard, LocalKeyboard>(std::move(first),
                                                                       std::move(second));
}

}  // namespace platform
