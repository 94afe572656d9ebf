#pragma once
// Several sysop consoles as one: a local terminal and a console socket, or
// any other mix; every view shows the screen, every keyboard may type.
#include <memory>
#include <vector>

#include "platform/console_view.h"
#include "platform/local_keyboard.h"

namespace platform {

class MultiView : public ConsoleView {
 public:
  explicit MultiView(std::vector<std::shared_ptr<ConsoleView>> views) : views_(std::move(views)) {}
  void render(const TextScreen& screen) override;
  void suspend() override;
  void resume() override;
  // Kept when any of the views keeps it.
  bool keep_message(std::string_view text) override;
  // The first view's that knows: a local caller sits at the first.
  int rows() const override;

 private:
  std::vector<std::shared_ptr<ConsoleView>> views_;
};

class MultiKeyboard : public LocalKeyboard {
 public:
  explicit MultiKeyboard(std::vector<std::shared_ptr<LocalKeyboard>> keyboards)
      : keyboards_(std::move(keyboards)) {}
  bool key_pressed() override;
  // Both bytes of an extended key come from the keyboard that sent it.
  uint8_t read_key() override;
  uint8_t shift_state() override { return current_ ? current_->shift_state() : 0; }
  // The first keyboard that has a terminal of its own: what a child program gets.
  int poll_fd() const override;
  int wait_fds(std::vector<WaitFd>& out) override;
  void suspend() override;
  void resume() override;
  // The first keyboard that can relay does.
  bool can_relay() const override;
  std::pair<int, int> relay_size() const override;
  bool relay_terminal(int master_fd) override;
  void relay_pump() override;

 private:
  LocalKeyboard* relaying() const;
  std::vector<std::shared_ptr<LocalKeyboard>> keyboards_;
  LocalKeyboard* relay_ = nullptr;
  LocalKeyboard* current_ = nullptr;
  bool second_byte_ = false;
};

// The two as one; either may be null. Null when both are.
std::unique_ptr<ConsoleView> join_views(std::shared_ptr<ConsoleView> first,
                                        std::shared_ptr<ConsoleView> second);
std::unique_ptr<LocalKeyboard> join_keyboards(std::shared_ptr<LocalKeyboard> first,
                                              std::shared_ptr<LocalKeyboard> second);

}  // namespace platform
