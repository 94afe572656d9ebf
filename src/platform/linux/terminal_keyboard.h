#pragma once
// The sysop's keyboard on a host terminal in raw mode.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/linux/key_translator.h"
#include "platform/linux/raw_mode.h"
#include "platform/local_keyboard.h"

namespace platform {

class TerminalKeyboard : public LocalKeyboard {
 public:
  // How long a lone ESC waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 50;

  // Reads keys from fd (a terminal; not closed here) and puts it in raw mode.
  explicit TerminalKeyboard(int fd);
  ~TerminalKeyboard() override;

  bool key_pressed() override;
  uint8_t read_key() override;
  // Shift, Ctrl and Alt as the terminal reported them with the key last read.
  uint8_t shift_state() override { return shift_; }
  // The terminal; -1 once it has hung up.
  int poll_fd() const override { return dead_ ? -1 : fd_; }
  // Puts the terminal's settings back exactly, and takes raw mode again.
  void suspend() override;
  void resume() override;

  bool raw() const { return raw_.active(); }

 private:
  struct Byte {
    uint8_t value;
    uint8_t shift;
  };
  static constexpr size_t kBufferLimit = 250;

  void pump();
  bool read_available();
  void queue_translated();

  int fd_;
  RawMode raw_;
  KeyTranslator translator_;
  std::deque<Byte> keys_;
  std::vector<PcKey> scratch_;
  uint8_t shift_ = 0;
  bool dead_ = false;
  bool suspended_ = false;
};

std::unique_ptr<LocalKeyboard> make_terminal_keyboard(int fd);

}  // namespace platform
