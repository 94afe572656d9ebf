/*
 * Shows a live, full-screen list of the BBS's nodes and acts on the chosen one. One poll loop in
 * Board::run waits for the keyboard, inotify, a signal pipe and the door sockets that were asked
 * for their status. File events only set dirty flags and a due time; when that comes, the loop
 * reads the callers' lines, asks the sockets again and merges both into rows_. Drawing compares
 * the new screen with shown_ and sends only the lines that differ. What a key does depends on
 * mode_: browsing, confirming a hang-up or typing a message.
 */
#include "node_board.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "bbs/node_files.h"
#include "commands.h"
#include "console_attach.h"
#include "door.h"
#include "door/make_door.h"
#include "file_bytes.h"
#include "node_list.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/linux/fd_util.h"
#include "platform/linux/key_translator.h"
#include "platform/linux/raw_mode.h"
#include "platform/pc_keys.h"
#include "platform/waiter.h"
#include "records/useron_record.h"
#include "scoped_signals.h"
#include "text_helpers.h"

namespace setup {
namespace {
namespace FILE_LOCAL {

// Changes that come together (a door's socket and its activity file, RA
// writing USERON.BBS record by record) are read once, this long after the first.
constexpr int kSettleMs = 50;
// A socket refused right after it appeared may not listen yet: asked again.
constexpr int kRefusedRetryMs = 200;
// Counted after the first attempt: ask runs with tries 0, 1, 2 and 3, and only the last schedules
// no other, so a refusing socket is given up about 600 ms after it was first tried.
constexpr int kRefusedTries = 3;
// A door that does not answer within this is left as it was last seen.
constexpr int kAnswerWaitMs = 3000;
// Time left and idle time move by themselves: the doors are asked again this often.
constexpr int kRefreshMs = 60000;
// A lone Esc looks like the start of a key sequence until this long has passed without more bytes.
constexpr int kEscapeWaitMs = 50;
constexpr size_t kMessageMax = 78;  // as the door's own Ctrl-S takes it
constexpr int kHangUpWaitMs = 3000;
constexpr size_t kActivityFileMost = 256;

// Keys the board knows besides the letters.
constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8;

// At file scope because a signal handler gets no context to find the board by. -1 means closed,
// and poll skips negative descriptors.
int signal_pipe[2] = {-1, -1};
// Does nothing but write, which is allowed inside a signal handler. The pipe does not block, so
// when it is full the byte is dropped instead of hanging the handler.
void on_signal(int number) {
  const char c = static_cast<char>(number);
  ssize_t ignored = ::write(signal_pipe[1], &c, 1);
  (void)ignored;
}

// The stop signals and SIGWINCH as bytes on a pipe the board polls; the old
// handlers come back at the end.
class BoardSignals {
 public:
  BoardSignals() {
    // Without a pipe no handler is set: the signals keep the effect they had before.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    for (int number : {SIGTERM, SIGHUP, SIGINT, SIGWINCH}) handlers_.set(number, on_signal);
    // Writing to a door that has just closed its socket must give an error here, not end the tool.
    handlers_.set(SIGPIPE, SIG_IGN);
  }
  ~BoardSignals() {
    handlers_.restore();  // before the pipe their handler writes to goes
    for (int& fd : signal_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  }
  BoardSignals(const BoardSignals&) = delete;
  BoardSignals& operator=(const BoardSignals&) = delete;

 private:
  ScopedSignals handlers_;
};

// Lengths are compared first, so equal never runs past the end of b. The casts matter for bytes
// above 127, which tolower must not get as negative numbers.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A CP437 text cut or padded to width columns (one byte, one column).
std::string fit(std::string_view cp437, size_t width, bool right = false) {
  // Cut first, so the padding below cannot go under zero: "Bob" in 5 columns gives "Bob" and two
  // spaces, "7" in 4 to the right gives three spaces and "7".
  std::string s(cp437.substr(0, width));
  const std::string pad(width - s.size(), ' ');
  return right ? pad + s : s + pad;
}

// Control bytes are turned into CP437's symbols instead of reaching the terminal as controls; the
// key help's 0x18 and 0x19 become arrows this way.
std::string draw_text(std::string_view cp437) {
  return platform::cp437_to_utf8(cp437, platform::Cp437Controls::glyphs);
}

// A screen line: runs of CP437 text, each in its colour (an SGR sequence).
using Line = std::vector<std::pair<std::string, std::string>>;

// The line for a terminal this wide: cut at its edge, never wrapped.
std::string render(const Line& line, size_t width) {
  // The cut is made on the CP437 text, where a byte is a column; in UTF-8 a character may take
  // several bytes. At width 10, runs of 8 and 5 give 8 and 2 columns, and a third run is left out.
  std::string out;
  size_t used = 0;
  for (const auto& [colour, text] : line) {
    if (used >= width) break;
    out += colour + draw_text(std::string_view(text).substr(0, width - used));
    used += std::min(text.size(), width - used);
  }
  return out;
}

// An activity text for its column: the menu has a column of its own, and
// "User is" says nothing.
std::string short_doing(std::string_view text) {
  // "User is reading mail - via the menu MAIN" becomes "reading mail".
  constexpr std::string_view kUserIs = "User is ", kViaMenu = " - via the menu ";
  if (text.substr(0, kUserIs.size()) == kUserIs) text.remove_prefix(kUserIs.size());
  if (size_t at = text.find(kViaMenu); at != std::string_view::npos) text = text.substr(0, at);
  return std::string(text);
}

// Rounded down: 59 seconds give "0m", 3599 give "59m", and both 3600 and 7199 give "1h".
std::string minutes_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 3600) return std::to_string(seconds / 60) + "m";
  return std::to_string(seconds / 3600) + "h";
}

// Holds the whole state of one board session. It owns the inotify descriptor and the query
// sockets; the two terminal descriptors are the caller's and are not closed here.
class Board {
 public:
  Board(const NodesArgs& args, int in_fd, int out_fd, std::ostream& err)
      : args_(args), in_(in_fd), out_(out_fd), err_(err) {}
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  int run();

 private:
  // A status request in flight.
  struct Query {
    // Set to -1 by finish, which marks the query for removal once read_queries has gone through
    // them all.
    int fd = -1;
    std::string path;
    std::string got;
    uint64_t deadline = 0;
  };
  enum class Mode { browse, confirm_hang_up, message };
  // Bits, because one directory can serve several purposes: the semaphores may lie in RA's own
  // directory, and inotify then returns the same watch descriptor for both.
  enum Role : unsigned { kRa = 1, kSem = 2, kSockets = 4, kNodeDir = 8 };

  bool set_up(std::string& error);
  void watch(const std::string& dir, unsigned role);
  void read_lines();
  void look_at_sockets();
  void ask(const std::string& path, int tries);
  void finish(Query& q, bool answered);
  void read_queries(const std::vector<pollfd>& fds, size_t first);
  void read_events();
  void rebuild();
  int poll_timeout(uint64_t now) const;
  bool on_key(const platform::PcKey& key);
  bool on_browse_key(const platform::PcKey& key);
  void on_message_key(const platform::PcKey& key);
  const NodeRow* selected() const;
  void move(int by);
  void take_over(const NodeRow& row, std::string_view first_keys);
  void hang_up(const NodeRow& row);
  void send_message(int node, const std::string& text);
  void measure();
  void draw();
  std::vector<std::pair<std::string, std::string>> row_line(const NodeRow& r, bool chosen) const;
  std::string detail_line() const;
  std::string prompt_line() const;

  NodesArgs args_;
  int in_, out_;
  std::ostream& err_;
  std::unique_ptr<Door>
      door_;  // RA's files as the door reads them, and its way of writing a message
  // The DOS spelling goes to the path resolver and into messages. An empty sem_host_ means that
  // the directory could not be resolved, and no activity files are read then.
  std::string ra_host_, sem_host_, sem_dos_;
  SocketPlace place_;
  bool have_sockets_ = false;
  int inotify_ = -1;
  std::map<int, unsigned> roles_;  // watch descriptor -> what it watches

  std::vector<LineEntry> lines_;
  // The last answer of each door. It outlives a query that times out, and goes when the socket
  // does.
  std::map<std::string, DoorAnswer> doors_;  // by socket path
  std::vector<Query> queries_;
  std::map<std::string, std::pair<uint64_t, int>> retries_;  // path -> when, tries so far
  std::vector<NodeRow> rows_;
  // The choice is kept as a node number, not a row index, so it stays on its node when rows above
  // come or go.
  int chosen_node_ = 0;
  size_t top_ = 0;  // the first row shown

  // Both start true, so the first round of the loop reads everything.
  bool lines_dirty_ = true, sockets_dirty_ = true;
  uint64_t settle_due_ = 0;  // 0: nothing waits to be read
  uint64_t refresh_due_ = 0;

  Mode mode_ = Mode::browse;
  // Fixed when a message or a hang-up is begun, since a refresh may move the choice while the
  // sysop is typing.
  int target_node_ = 0;
  std::string typed_;    // the message so far (CP437)
  std::string message_;  // the board's last word to the sysop (CP437)
  // RA's files the board could not read as they are now, said while no other
  // word stands there: CONFIG.RA at the start, USERON.BBS and the activity files.
  std::string config_problem_, lines_problem_;

  platform::KeyTranslator keys_;
  // When keyboard bytes last came; the wait for a lone Esc is counted from here.
  uint64_t key_ms_ = 0;
  int rows_on_screen_ = 24, columns_ = 80;
  std::vector<std::string> shown_;  // the terminal's lines as last drawn
};

Board::~Board() {
  for (Query& q : queries_) ::close(q.fd);
  if (inotify_ >= 0) ::close(inotify_);
}

void Board::watch(const std::string& dir, unsigned role) {
  // IN_MASK_ADD adds to a watch that is already there instead of replacing its mask, and
  // IN_ONLYDIR refuses anything but a directory.
  const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                        IN_MOVED_TO | IN_DELETE_SELF | IN_MASK_ADD | IN_ONLYDIR;
  const int wd = ::inotify_add_watch(inotify_, dir.c_str(), mask);
  if (wd < 0) {
    message_ = "Cannot watch " + dir + ": " + std::strerror(errno) + "; its changes go unseen";
    return;
  }
  // Added to the roles so far: watching a directory again yields the same descriptor, so
  // look_at_sockets can repeat its calls without piling up watches.
  roles_[wd] |= role;
}

// The order matters: the drive map comes before any path is resolved, and CONFIG.RA is read before
// the sysop's name and the semaphore directory are asked for. Only a failing inotify or an
// unusable socket place returns false; other trouble becomes a message on the board.
bool Board::set_up(std::string& error) {
  door_ = door::make_door();
  Door& d = *door_;
  d.fs = platform::DosFs(args_.drives);
  d.dev.clock = platform::make_system_clock();
  d.dev.waiter = platform::make_poll_waiter();
  ra_host_ = with_slash(args_.ra_dir);
  d.layer.ra_dir = ra_host_;
  const std::string config = d.fs.resolve(ra_host_ + "CONFIG.RA").host_path;
  // The limit is the record's own size, so the copy below cannot run past it; a shorter file fills
  // only the start.
  const FileBytes got = read_regular_file(config, RaConfig::kSize, Longer::cut);
  if (got.bytes)
    std::copy(got.bytes->begin(), got.bytes->end(), d.config.bytes.begin());
  else if (!got.missing)
    config_problem_ = "CONFIG.RA: " + got.why +
                      "; the board goes on without it (the semaphores in RA's directory) (" +
                      config + ")";
  // The sender of the board's messages: the sysop, from the sysop's console.
  const std::string sysop = d.config.sysop_name();
  d.record.set_user_name(sysop.empty() ? "Sysop" : sysop);
  d.call.node_number = 0;
  sem_dos_ = bbs::sem_dir(d);
  std::string sem = sem_dos_;
  while (sem.size() > 1 && (sem.back() == '\\' || sem.back() == '/')) sem.pop_back();
  const auto resolved = d.fs.resolve(sem);
  if (resolved.error != 0) {
    message_ = "The semaphore directory " + sem_dos_ + ": " + resolved.message;
    sem_host_.clear();
  } else {
    sem_host_ = with_slash(resolved.host_path);
  }

  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    error = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  watch(ra_host_, kRa);
  if (!sem_host_.empty()) watch(sem_host_, kSem);
  if (!args_.sockets.empty()) {
    // The error text for the caller is filled in by socket_place.
    auto place = socket_place(args_.sockets, error);
    if (!place) return false;
    place_ = *place;
    have_sockets_ = true;
    watch(place_.dir, kSockets);
  }
  return true;
}

void Board::read_lines() {
  std::vector<std::string> problems;
  const std::string useron = door_->fs.resolve(ra_host_ + "USERON.BBS").host_path;
  // The limit is a whole number of records, so a longer file is cut between two lines, never
  // inside one.
  const FileBytes file = read_regular_file(useron, kUseronLines * UseronRecord::kSize, Longer::cut);
  if (!file.bytes && !file.missing)
    problems.push_back("USERON.BBS: " + file.why + "; its callers are not shown (" + useron + ")");
  if (file.cut)
    problems.push_back("USERON.BBS is longer than " + std::to_string(kUseronLines) +
                       " lines' records: what follows line " + std::to_string(kUseronLines) +
                       " is not shown (" + useron + ")");
  lines_ = useron_lines(file.bytes.value_or(std::string()));
  for (LineEntry& e : lines_) {
    // Without a semaphore directory the entries keep what useron_lines gave them.
    if (sem_host_.empty()) break;
    const std::string path =
        door_->fs.resolve(sem_dos_ + "UserDoes." + std::to_string(e.node)).host_path;
    const FileBytes doing = read_regular_file(path, kActivityFileMost, Longer::cut);
    if (!doing.bytes && !doing.missing)
      problems.push_back("UserDoes." + std::to_string(e.node) + ": " + doing.why + "; node " +
                         std::to_string(e.node) + "'s activity is not shown (" + path + ")");
    const std::string text = doing.bytes.value_or(std::string());
    // With no line end in the text, find_first_of gives npos and the whole text is the first line.
    const std::string first = text.substr(0, text.find_first_of("\r\n"));
    // An empty or missing activity file leaves the entry's doing as it was.
    if (!first.empty()) e.doing = first.substr(0, bbs::kActivityTextLimit);
  }
  lines_problem_.clear();
  if (!problems.empty())
    lines_problem_ =
        problems.front() +
        (problems.size() > 1 ? " (and " + std::to_string(problems.size() - 1) + " more)" : "");
}

// Only sends the question; the answer is gathered by read_queries in later rounds of the loop, so
// a slow door does not hold up the keyboard.
void Board::ask(const std::string& path, int tries) {
  for (const Query& q : queries_)
    if (q.path == path) return;  // its answer is on its way
  const uint64_t now = platform::fdutil::monotonic_ms();
  const int fd = connect_console_socket(path);
  if (fd < 0) {
    // Taken from errno at once, before another call can change it.
    const bool busy = errno == EAGAIN;
    const bool refused = errno == ECONNREFUSED;
    if ((busy || refused) && tries < kRefusedTries)
      retries_[path] = {now + kRefusedRetryMs, tries + 1};
    else if (!busy)
      doors_.erase(path);  // a socket left by a door that is gone
    return;                // a door too busy to take us keeps what it said last
  }
  // The 7 is the length of the request. A send that does not take all of it at once drops the
  // query, and the door is asked again at the next look at the sockets.
  if (::send(fd, "STATUS\n", 7, MSG_NOSIGNAL | MSG_DONTWAIT) != 7) {
    ::close(fd);
    return;
  }
  queries_.push_back({fd, path, {}, now + kAnswerWaitMs});
}

// Every socket there is asked again: one new, one gone, or the minute's refresh.
void Board::look_at_sockets() {
  if (!have_sockets_) return;
  // Node directories come and go with their calls: each is watched for its socket.
  for (const std::string& dir : node_directories(place_)) watch(dir, kNodeDir);
  // Answers and planned retries of sockets that are gone are removed before the rest are asked.
  const std::map<std::string, int> found = find_sockets(place_);
  for (auto it = doors_.begin(); it != doors_.end();)
    it = found.count(it->first) ? std::next(it) : doors_.erase(it);
  for (auto it = retries_.begin(); it != retries_.end();)
    it = found.count(it->first) ? std::next(it) : retries_.erase(it);
  for (const auto& [path, node] : found) ask(path, 0);
}

// The door's answer is its last line, whatever of a picture came before it.
void Board::finish(Query& q, bool answered) {
  ::close(q.fd);
  q.fd = -1;
  if (!answered) return;  // a busy door keeps what it said last
  // Line ends at the end go first; otherwise the last line would be an empty one.
  std::string text = q.got;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const size_t line = text.find_last_of('\n');
  // Text without an inner line end is taken whole.
  auto status = parse_door_status(line == std::string::npos ? text : text.substr(line + 1));
  if (status)
    doors_[q.path] = {*status, platform::fdutil::monotonic_ms()};
  else
    doors_.erase(q.path);
}

// fds[first] belongs to queries_[0], and so on. This holds because queries are added only before
// the poll that fills fds, and removed only at the end of this method.
void Board::read_queries(const std::vector<pollfd>& fds, size_t first) {
  const uint64_t now = platform::fdutil::monotonic_ms();
  for (size_t i = 0; i < queries_.size(); ++i) {
    Query& q = queries_[i];
    const short ev = first + i < fds.size() ? fds[first + i].revents : 0;
    if (ev) {
      char buf[4096];
      for (;;) {
        const ssize_t n = ::recv(q.fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          q.got.append(buf, static_cast<size_t>(n));
          // A picture before the answer: only its end can hold the line.
          if (q.got.size() > 65536) q.got.erase(0, q.got.size() - 4096);
          continue;
        }
        // The door closing its end completes the answer. EAGAIN means that more may come and
        // leaves the query open; other errors end it without an answer.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) finish(q, n == 0);
        break;
      }
    }
    // finish may just have closed this query, so its descriptor is tested before the deadline.
    if (q.fd >= 0 && now >= q.deadline) finish(q, false);
  }
  const size_t before = queries_.size();
  queries_.erase(
      std::remove_if(queries_.begin(), queries_.end(), [](const Query& q) { return q.fd < 0; }),
      queries_.end());
  // Rows are built again only when a query ended, whether with an answer or without.
  if (queries_.size() != before) rebuild();
}

void Board::read_events() {
  // Aligned because the events are read in place, as structs, from this buffer.
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t n = ::read(inotify_, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      // An event is its header plus a name of len bytes: 16 and 16 move on by 32. This comes
      // before the overflow case's continue, which would otherwise loop on the same event.
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      // Events were lost and nobody knows which, so everything counts as changed.
      if (e->mask & IN_Q_OVERFLOW) {
        lines_dirty_ = sockets_dirty_ = true;
        continue;
      }
      const auto found = roles_.find(e->wd);
      const unsigned role = found != roles_.end() ? found->second : 0;
      const std::string_view name = e->len ? std::string_view(e->name) : std::string_view();
      if ((role & kRa) && same_name(name, "USERON.BBS")) lines_dirty_ = true;
      // "UserDoes." has 9 characters; the name must go on after them.
      if ((role & kSem) && name.size() > 9 && same_name(name.substr(0, 9), "UserDoes."))
        lines_dirty_ = true;
      int node = 0;
      const bool comes_or_goes = e->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
      if ((role & kSockets) && comes_or_goes && socket_name_matches(place_, name, node))
        sockets_dirty_ = true;
      if ((role & kNodeDir) && comes_or_goes && name == place_.file) sockets_dirty_ = true;
    }
  }
  // A due time already set is not moved, so a steady stream of changes cannot put off the reading
  // for ever.
  if ((lines_dirty_ || sockets_dirty_) && settle_due_ == 0)
    settle_due_ = platform::fdutil::monotonic_ms() + kSettleMs;
}

void Board::rebuild() {
  size_t was = 0;  // where the chosen row stood: a row that goes leaves the choice there
  while (was < rows_.size() && rows_[was].node != chosen_node_) ++was;
  rows_ = merge_rows(lines_, doors_);
  // If the last of three rows was chosen and goes, was is 2, two rows are left, and the choice
  // falls on index 1.
  if (!rows_.empty() && !selected()) chosen_node_ = rows_[std::min(was, rows_.size() - 1)].node;
  draw();
}

// Points into rows_, so it is valid only until the next rebuild. Null when the list is empty.
const NodeRow* Board::selected() const {
  for (const NodeRow& r : rows_)
    if (r.node == chosen_node_) return &r;
  return nullptr;
}

void Board::move(int by) {
  if (rows_.empty()) return;
  size_t at = 0;
  while (at < rows_.size() && rows_[at].node != chosen_node_) ++at;
  if (at == rows_.size()) at = 0;
  // Worked out in signed numbers, so a step above the first row becomes negative and is clamped to
  // 0; steps of 1000 thus reach either end of a shorter list.
  const int next = std::clamp(static_cast<int>(at) + by, 0, static_cast<int>(rows_.size()) - 1);
  chosen_node_ = rows_[static_cast<size_t>(next)].node;
}

// The time until the earliest thing due, so that poll wakes for it without any input. A time of 0
// means not set and is passed over; one already past gives 0, a poll that does not wait.
int Board::poll_timeout(uint64_t now) const {
  uint64_t due = refresh_due_;
  auto sooner = [&](uint64_t t) {
    if (t) due = std::min(due, t);
  };
  sooner(settle_due_);
  for (const auto& [path, retry] : retries_) sooner(retry.first);
  for (const Query& q : queries_) sooner(q.deadline);
  if (keys_.pending()) sooner(key_ms_ + kEscapeWaitMs);
  return due <= now ? 0 : static_cast<int>(std::min<uint64_t>(due - now, kRefreshMs));
}

void Board::measure() {
  winsize ws{};
  if (::ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    // draw needs six lines: title, headings, at least one row, and three at the bottom. If the
    // size cannot be read, the last known one stays, 24 by 80 at first.
    rows_on_screen_ = std::max<int>(ws.ws_row, 6);
    columns_ = ws.ws_col;
  }
  // With nothing remembered, the next draw clears the terminal and paints every line.
  shown_.clear();
}

Line Board::row_line(const NodeRow& r, bool chosen) const {
  const uint64_t now = platform::fdutil::monotonic_ms();
  std::string speed = r.speed == 0 ? "Local" : std::to_string(r.speed);
  std::string menu, left, idle, watchers;
  bool wants_chat = false;
  if (r.door) {
    menu = r.door->menu;
    left = std::to_string(r.door->time_left);
    // The door's figure is carried on from when it answered: 50 seconds idle then and 20 seconds
    // since make 70, shown as "1m".
    idle =
        minutes_text(r.door->idle_seconds + static_cast<int64_t>((now - r.door_asked_ms) / 1000));
    watchers = std::to_string(r.door->watchers);
    wants_chat = r.door->wants_chat;
  }
  const std::string colour = chosen ? "\x1b[0;30;47m" : "\x1b[0;37;40m";
  Line line;
  // The columns must match the headings in draw. The three runs are 40, 18 and 22 columns wide, 80
  // together.
  line.emplace_back(colour, fit(std::to_string(r.node), 4, true) + " " + fit(r.name, 16) + " " +
                                fit(r.city, 11) + " " + fit(speed, 5, true) + " ");
  // Takes the place of the activity at the same width, so the columns after it do not shift.
  if (wants_chat)
    line.emplace_back("\x1b[1;5;31m", fit("[WANTS CHAT]", 18));
  else
    line.emplace_back(colour, fit(short_doing(r.doing), 18));
  line.emplace_back(colour, " " + fit(menu, 8) + " " + fit(left, 4, true) + " " +
                                fit(idle, 4, true) + " " + fit(watchers, 2, true));
  return line;
}

std::string Board::detail_line() const {
  const NodeRow* r = selected();
  if (!r)
    return "No caller on any line" + std::string(have_sockets_ ? " and no door listening" : "");
  std::string text = "Node " + std::to_string(r->node) + ": " + r->name;
  if (!r->city.empty()) text += " of " + r->city;
  text += " - " + r->doing;
  text += r->socket.empty() ? std::string(" - no door listens") : " - " + r->socket;
  return text;
}

std::string Board::prompt_line() const {
  const NodeRow* r = selected();
  const std::string who = r ? " (" + r->name + ")" : "";
  // A question or a message being typed comes first, then the last word to the sysop, then trouble
  // with the lines, and CONFIG.RA's trouble last.
  if (mode_ == Mode::confirm_hang_up)
    return "Hang up node " + std::to_string(target_node_) + who + "? (y/N) ";
  if (mode_ == Mode::message)
    return "Message to node " + std::to_string(target_node_) + ": " + typed_ + "_";
  if (!message_.empty()) return message_;
  return lines_problem_.empty() ? config_problem_ : lines_problem_;
}

void Board::draw() {
  const auto width = static_cast<size_t>(columns_);
  std::vector<Line> lines(static_cast<size_t>(rows_on_screen_));
  const std::string title = " Node board: " + ra_host_ +
                            (have_sockets_ ? "  doors at " + args_.sockets : "  (no door sockets)");
  lines[0] = {{"\x1b[0;30;46m", fit(title, width)}};
  lines[1] = {
      {"\x1b[0;1;37;44m", fit("Node Caller           City        Speed Doing              Menu     "
                              "Left Idle  W",
                              width)}};
  // Two lines above the list and three below it: a terminal of 24 lines shows 19 rows.
  const size_t list_rows = static_cast<size_t>(std::max(1, rows_on_screen_ - 5));
  size_t at = 0;
  while (at < rows_.size() && rows_[at].node != chosen_node_) ++at;
  // The list scrolls just far enough to show the choice: with 19 rows shown from index 0, choosing
  // index 19 makes top_ 1.
  if (at < top_) top_ = at;
  if (at >= top_ + list_rows) top_ = at - list_rows + 1;
  if (top_ > rows_.size()) top_ = 0;
  for (size_t i = 0; i < list_rows; ++i) {
    const size_t k = top_ + i;
    if (k < rows_.size()) lines[2 + i] = row_line(rows_[k], rows_[k].node == chosen_node_);
  }
  const size_t bottom = static_cast<size_t>(rows_on_screen_);
  lines[bottom - 3] = {{"\x1b[0;1;36;40m", detail_line()}};
  lines[bottom - 2] = {{"\x1b[0;1;33;40m", prompt_line()}};
  lines[bottom - 1] = {{"\x1b[0;30;46m", fit(" \x18\x19 choose  Enter take over (Ctrl-] back)  "
                                             "C chat  M message  H hang up  Q quit",
                                             width)}};
  std::string out;
  if (shown_.size() != lines.size()) {
    shown_.assign(lines.size(), std::string("\x01"));  // nothing matches: all drawn
    out += "\x1b[0m\x1b[2J";
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    // Cut where the terminal ends: the far right of a narrow one is left out.
    std::string drawn = render(lines[i], width);
    if (drawn == shown_[i]) continue;
    // Terminal lines count from 1. The line is cleared before its text, so a shorter text leaves
    // nothing of a longer one behind.
    out += "\x1b[" + std::to_string(i + 1) + ";1H\x1b[0;37;40m\x1b[K" + drawn;
    shown_[i] = std::move(drawn);
  }
  if (!out.empty()) platform::fdutil::write_all(out_, out);
}

void Board::take_over(const NodeRow& row, std::string_view first_keys) {
  if (row.socket.empty()) {
    message_ = "No door listens on node " + std::to_string(row.node) + ": nothing to take over.";
    return;
  }
  platform::fdutil::write_all(out_, "\x1b[0m\x1b[2J\x1b[H\x1b[?25h");
  std::ostringstream said;
  // The console has the terminal until this returns; the board reads nothing meanwhile. What it
  // would have printed is caught in said, as the board is about to paint over the screen.
  attach_console(row.socket, in_, out_, said, true, first_keys);
  // The board again, whole, and everything looked at afresh.
  platform::fdutil::write_all(out_, "\x1b[?1049h\x1b[?25l");
  std::string last = said.str();
  while (!last.empty() && (last.back() == '\n' || last.back() == '\r')) last.pop_back();
  // Only the last line fits the prompt. With a single line, npos plus 1 wraps to 0 and the whole
  // text is kept.
  message_ = last.substr(last.find_last_of('\n') + 1);
  // Forgets the remembered lines, since the console has drawn over them, and takes up a size
  // changed meanwhile.
  measure();
  lines_dirty_ = sockets_dirty_ = true;
  settle_due_ = platform::fdutil::monotonic_ms();
}

// Alt-H as a watcher types it; the door logs the lost carrier and ends.
void Board::hang_up(const NodeRow& row) {
  // Waits here for the door, so keys and redraws stand still for up to kHangUpWaitMs.
  const int fd = connect_console_socket(row.socket);
  if (fd < 0) {
    message_ = "Node " + std::to_string(row.node) + ": " + std::strerror(errno);
    return;
  }
  platform::fdutil::write_all(fd,
                              "\x1b"
                              "h");
  ::shutdown(fd, SHUT_WR);
  // Until the door closes: what it sent meanwhile is its picture.
  const uint64_t end = platform::fdutil::monotonic_ms() + kHangUpWaitMs;
  // The time left is worked out anew each round, so a door that keeps sending cannot stretch the
  // wait.
  for (uint64_t now; (now = platform::fdutil::monotonic_ms()) < end;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(end - now)) <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0 && !(n < 0 && errno == EINTR)) break;
  }
  ::close(fd);
  message_ = "Node " + std::to_string(row.node) + " hung up.";
}

void Board::send_message(int node, const std::string& text) {
  if (text.empty()) {
    message_ = "No message sent.";
    return;
  }
  if (bbs::append_node_message(*door_, node, text))
    message_ = "Message left for node " + std::to_string(node) + ".";
  else
    message_ = "The message for node " + std::to_string(node) + " could not be written in " +
               sem_dos_ + ".";
}

void Board::on_message_key(const platform::PcKey& key) {
  // Arrows and other extended keys have codes that could pass for letters, so they are dropped
  // before any comparison.
  if (key.extended) return;
  if (key.code == kEnter) {
    mode_ = Mode::browse;
    send_message(target_node_, typed_);
  } else if (key.code == kEsc) {
    mode_ = Mode::browse;
    message_ = "No message sent.";
  } else if (key.code == kBackspace || key.code == 127) {
    // One byte is one CP437 character, so this removes exactly one.
    if (!typed_.empty()) typed_.pop_back();
  } else if (key.code >= 32 && key.code != 127 && typed_.size() < kMessageMax) {
    // Bytes above 127 are accepted as CP437 letters; once the message is full, further characters
    // are ignored.
    typed_.push_back(static_cast<char>(key.code));
  }
}

// Returns false only for Q, which ends the board. Q and the movement keys work with an empty list
// too; the others need a chosen row.
bool Board::on_browse_key(const platform::PcKey& key) {
  if (key.extended) {
    if (key.code == pc_key::kUp) move(-1);
    if (key.code == pc_key::kDown) move(1);
    if (key.code == pc_key::kPgUp || key.code == pc_key::kHome) move(-1000);
    if (key.code == pc_key::kPgDn || key.code == pc_key::kEnd) move(1000);
    return true;
  }
  const char c = static_cast<char>(std::toupper(key.code));
  if (c == 'Q') return false;
  const NodeRow* r = selected();
  if (!r) return true;
  message_.clear();
  // A copy, so it does not depend on rows_ staying unchanged during the action.
  const NodeRow row = *r;
  if (key.code == kEnter) {
    take_over(row, {});
  } else if (c == 'C') {
    // The two literals stay apart because c is a hex digit: written together, it would be read as
    // part of the escape.
    take_over(row,
              "\x1b"
              "c");  // Alt-C: the door's chat
  } else if (c == 'M') {
    mode_ = Mode::message;
    target_node_ = row.node;
    typed_.clear();
  } else if (c == 'H') {
    if (row.socket.empty())
      message_ = "No door listens on node " + std::to_string(row.node) + ": nothing to hang up.";
    else {
      mode_ = Mode::confirm_hang_up;
      target_node_ = row.node;
    }
  }
  return true;
}

bool Board::on_key(const platform::PcKey& key) {
  if (mode_ == Mode::message) {
    on_message_key(key);
    return true;
  }
  if (mode_ == Mode::confirm_hang_up) {
    // Any key settles the question. Only Y hangs up, and only if the node asked about is still the
    // chosen one, which a refresh in between may have changed.
    mode_ = Mode::browse;
    const NodeRow* r = selected();
    if (!key.extended && std::toupper(key.code) == 'Y' && r && r->node == target_node_)
      hang_up(*r);
    else
      message_ = "Not hung up.";
    return true;
  }
  return on_browse_key(key);
}

int Board::run() {
  std::string error;
  if (!set_up(error)) {
    err_ << "tavisel-setup: " << error << "\n";
    return kExitFailed;
  }
  BoardSignals signals;
  platform::RawMode raw;
  raw.enter(in_);
  platform::fdutil::write_all(out_, "\x1b[?1049h\x1b[?25l");
  measure();
  refresh_due_ = platform::fdutil::monotonic_ms() + kRefreshMs;
  // Due at once, so the first round reads and draws before it waits.
  settle_due_ = platform::fdutil::monotonic_ms();
  int code = kExitOk;
  std::vector<pollfd> fds;
  std::vector<platform::PcKey> pressed;
  for (bool going = true; going;) {
    uint64_t now = platform::fdutil::monotonic_ms();
    if (settle_due_ && now >= settle_due_) {
      // Cleared before the reading, so that changes arriving from now on set a new due time.
      settle_due_ = 0;
      if (lines_dirty_) read_lines();
      // A door that changed its activity has moved on: its status too.
      if (sockets_dirty_ || lines_dirty_) look_at_sockets();
      lines_dirty_ = sockets_dirty_ = false;
      rebuild();
    }
    if (now >= refresh_due_) {
      refresh_due_ = now + kRefreshMs;
      read_lines();
      look_at_sockets();
      rebuild();
    }
    for (auto it = retries_.begin(); it != retries_.end();) {
      if (it->second.first > now) {
        ++it;
        continue;
      }
      // Copied and erased first, because ask may enter the same path again. That new entry lies in
      // the future, so this loop passes over it.
      const auto [path, retry] = *it;
      it = retries_.erase(it);
      ask(path, retry.second);
    }
    fds.clear();
    // The order is fixed: keyboard, inotify, signals, then the queries from index 3, as the code
    // after the poll expects.
    fds.push_back({in_, POLLIN, 0});
    fds.push_back({inotify_, POLLIN, 0});
    fds.push_back({signal_pipe[0], POLLIN, 0});
    for (const Query& q : queries_) fds.push_back({q.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), poll_timeout(now));
    // A signal interrupting the poll is no failure: revents are still the zeros set above, and the
    // signal's byte is found in the next round.
    if (ready < 0 && errno != EINTR) {
      code = kExitFailed;
      break;
    }
    if (fds[2].revents & POLLIN) {
      char got[16];
      const ssize_t n = ::read(signal_pipe[0], got, sizeof got);
      for (ssize_t i = 0; i < n; ++i) {
        if (got[i] == SIGWINCH) {
          measure();
          draw();
        } else {
          // Any signal on the pipe other than a size change ends the board in the normal way, with
          // the terminal restored below.
          going = false;
        }
      }
    }
    if (fds[1].revents & POLLIN) read_events();
    read_queries(fds, 3);
    pressed.clear();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t buf[256];
      const ssize_t n = ::read(in_, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;  // no keyboard left
      for (ssize_t i = 0; i < n; ++i) keys_.feed(buf[i], pressed);
      key_ms_ = platform::fdutil::monotonic_ms();
    } else if (keys_.pending() && platform::fdutil::monotonic_ms() >= key_ms_ + kEscapeWaitMs) {
      // No more bytes came in time, so what the translator holds back is settled, such as a lone
      // Esc.
      keys_.expire(pressed);
    }
    for (const platform::PcKey& key : pressed)
      if (going && !on_key(key)) going = false;
    if (!pressed.empty()) draw();
  }
  // Each way out of the loop comes through here: colours reset, cursor shown, and the screen from
  // before the board brought back.
  platform::fdutil::write_all(out_, "\x1b[0m\x1b[?25h\x1b[?1049l");
  return code;
}

}  // namespace FILE_LOCAL
}  // namespace

int node_board(const NodesArgs& args, int in_fd, int out_fd, std::ostream& err) {
  FILE_LOCAL::Board board(args, in_fd, out_fd, err);
  return board.run();
}

}  // namespace setup
