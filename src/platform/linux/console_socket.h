#pragma once
// The sysop's console on a Unix stream socket: every connection is one more
// sysop terminal, sent what a terminal view sends (a full picture on connect,
// then what changed) and read as a sysop keyboard through the key translator.
#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_view.h"
#include "platform/linux/key_translator.h"
#include "platform/linux/screen_render.h"
#include "platform/local_keyboard.h"

namespace platform {

class ConsoleSocket : public ConsoleView, public LocalKeyboard {
 public:
  // A watcher that takes nothing of its update for this long is closed.
  static constexpr int kStuckMs = 30000;
  // How long a lone ESC waits for the rest of a sequence.
  static constexpr int kEscapeWaitMs = 50;
  // Sent first on a connection, it asks for one line of the call's status
  // instead of the picture; the answer is the last line before the close.
  static constexpr std::string_view kStatusRequest = "STATUS\n";
  // Makes that line (JSON, without its line end) for this many watchers.
  using StatusSource = std::function<std::string(size_t watchers)>;
  void set_status_source(StatusSource source) { status_ = std::move(source); }
  // Bytes read from one connection per look: a flood never holds the door up.
  static constexpr size_t kReadChunk = 512;
  // Key bytes waiting to be read past which the sockets are not read: the
  // rest waits in the kernel, in order, and nothing is ever dropped.
  static constexpr size_t kKeyHold = 1024;
  // Keys handed to the door per wake-up: between two batches the caller's
  // keys and output have their turn.
  static constexpr size_t kKeyBatch = 32;
  // Watchers at once; one more is told so and closed.
  static constexpr size_t kMaxWatchers = 8;
  static constexpr const char* kNoMoreWatchers =
      "tavisel: this door takes no more watchers now\r\n";
  // Descriptors left free for RA's files, whatever the watchers do.
  static constexpr int kSpareDescriptors = 16;

  // Takes over a listening, non-blocking socket bound at path (dev and ino
  // are the socket file's, so that only that very file is removed at the end).
  ConsoleSocket(int listen_fd, std::string path, dev_t dev, ino_t ino,
                std::function<uint64_t()> now_ms = nullptr);
  ~ConsoleSocket() override;
  ConsoleSocket(const ConsoleSocket&) = delete;
  ConsoleSocket& operator=(const ConsoleSocket&) = delete;

  // ConsoleView: brings every connection up to date, as far as it takes it.
  void render(const TextScreen& screen) override;
  // The watchers keep their picture while a child program has the terminal.
  void suspend() override {}
  void resume() override {}
  // Kept for the watchers, who get them as text once their main screen is
  // back at the door's end; the door's own standard error still gets them.
  bool keep_message(std::string_view text) override;
  // Most kept at once; older ones give way.
  static constexpr size_t kMessagesLimit = size_t{16} * 1024;

  // LocalKeyboard: the keys of all connections, in the order they came.
  bool key_pressed() override;
  uint8_t read_key() override;
  uint8_t shift_state() override { return shift_; }
  // No single descriptor: a child program never gets a watcher's socket.
  int poll_fd() const override { return -1; }
  int wait_fds(std::vector<WaitFd>& out) override;
  // A child's own terminal relayed to the watchers: its bytes to every one,
  // theirs to it as they are, the picture held back until it is over.
  bool can_relay() const override;
  std::pair<int, int> relay_size() const override;
  bool relay_terminal(int master_fd) override;
  void relay_pump() override;
  // Most of the watchers' bytes held for the child, and of the child's
  // output read at one pump.
  static constexpr size_t kRelayLimit = size_t{64} * 1024;

  size_t connections() const { return connections_.size(); }
  // The connections that watch (not those being answered a status request).
  size_t watchers() const;
  size_t keys_waiting() const { return keys_.size(); }
  const std::string& path() const { return path_; }
  // Stops listening and removes the socket file (once; the destructor does it too).
  void close();

 private:
  struct Connection {
    int fd = -1;
    ShownScreen shown;         // what the watcher has been sent, as a picture
    std::string pending;       // the part of the last update it has not taken yet
    uint64_t stuck_since = 0;  // when pending last stopped moving; 0: nothing pending
    KeyTranslator translator;
    KeyTranslator::Size size;  // the watcher's terminal, once it has said
    bool resized = false;      // the next update starts from a cleared screen
    std::string note;          // what it was told of its small terminal
    uint64_t last_byte_ms = 0;
    bool read_closed = false;  // the watcher sends nothing more
    bool heard = false;        // it has sent something: a status request comes first or not at all
    bool began = false;        // it has been sent something
    bool answering = false;    // it asked for the status: closed once the answer is sent
    bool dead = false;
  };
  struct Byte {
    uint8_t value;
    uint8_t shift;
  };

  void service();
  void accept_new();
  void read_from(Connection& c);
  void resize(Connection& c, KeyTranslator::Size size);
  void update(Connection& c);
  void send_pending(Connection& c);
  void expire_sequences();
  void drop_dead();
  void queue(const std::vector<PcKey>& keys);
  // Room for what the watchers type: the key queue and the relayed
  // terminal's input have not reached their holds.
  bool taking_keys() const;
  void answer_status(Connection& c);

  int listen_fd_;
  std::string path_;
  dev_t dev_;
  ino_t ino_;
  std::function<uint64_t()> now_ms_;
  std::list<Connection> connections_;
  const TextScreen* screen_ = nullptr;  // the screen last rendered, for newcomers
  std::string messages_;
  std::deque<Byte> keys_;
  std::vector<PcKey> scratch_;
  std::vector<pollfd> fds_;
  uint8_t shift_ = 0;
  size_t handed_ = 0;          // keys handed out since the last wait
  bool mid_key_ = false;       // the first byte of an extended key was handed out
  bool fresh_ = false;         // keys came that the door has not been told of
  uint64_t accept_after_ = 0;  // no descriptor for a newcomer: look again then
  int descriptor_limit_ = 0;   // the process's soft limit, 0 for none known
  StatusSource status_;
  int relay_fd_ = -1;          // the relayed terminal's master, -1 while none is
  std::string relay_in_;       // the watchers' bytes not yet taken by it
  bool relay_closed_ = false;  // the child has closed its end
};

// The largest side a size report may give: what a terminal's size holds.
constexpr int kMaxReportedSide = 65535;
// The length of the terminal size report "ESC [ 8 ; rows ; columns t" that
// text starts with, with its numbers (each at most kMaxReportedSide); 0 when
// it starts with none.
size_t size_report(std::string_view text, int& rows, int& columns);

// Listens at path for the whole run: a socket file of mode 0600, owned by this
// user; a stale socket of ours (nobody listening) is replaced, anything else
// there is left alone and refused. Null on failure, with the reason in error.
std::shared_ptr<ConsoleSocket> open_console_socket(const std::string& path, std::string& error,
                                                   std::function<uint64_t()> now_ms = nullptr);

}  // namespace platform
