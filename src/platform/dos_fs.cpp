#include "platform/dos_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace platform {

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void DosFile::close() {
  if (fd_ >= 0) ::close(fd_);  // also drops the file's locks
  fd_ = -1;
}

long DosFile::read(void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

long DosFile::read_at(uint64_t offset, void* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, static_cast<char*>(buffer) + done, size - done,
                        static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<long>(done);
}

bool DosFile::write(const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd_, static_cast<const char*>(data) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool DosFile::write_at(uint64_t offset, const void* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(data) + done, size - done,
                         static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool DosFile::seek(uint64_t offset) {
  return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::optional<uint64_t> DosFile::size() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

bool DosFile::sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool DosFile::truncate(uint64_t size) {
  int r;
  do {
    r = ::ftruncate(fd_, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool DosFile::unlinked() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0;
}

bool DosFile::read_line(std::string& line, size_t max_length) {
  line.clear();
  off_t start = ::lseek(fd_, 0, SEEK_CUR);
  if (start < 0) return false;
  char buf[256];
  off_t pos = start;
  bool any = false;
  for (;;) {
    ssize_t n = ::pread(fd_, buf, sizeof buf, pos);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c == 26) {  // Ctrl-Z ends a DOS text file
        ::lseek(fd_, 0, SEEK_END);
        return any;
      }
      any = true;
      if (c == '\n') {
        ::lseek(fd_, pos + i + 1, SEEK_SET);
        return true;
      }
      if (c != '\r' && line.size() < max_length) line.push_back(c);
    }
    pos += n;
  }
  ::lseek(fd_, pos, SEEK_SET);
  return any;
}

std::vector<std::string> DosFile::read_lines(size_t count, size_t max_length) {
  std::vector<std::string> lines;
  if (count == 0) return lines;
  char buf[4096];
  std::string line;
  bool any = false;
  for (;;) {
    // One read a block: a short one need not be followed by another when
    // the lines asked for are already in it.
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buf[i];
      if (c == 26) {  // Ctrl-Z ends a DOS text file
        if (any) lines.push_back(std::move(line));
        return lines;
      }
      any = true;
      if (c == '\n') {
        lines.push_back(std::move(line));
        line.clear();
        any = false;
        if (lines.size() == count) return lines;
      } else if (c != '\r' && line.size() < max_length) {
        line.push_back(c);
      }
    }
  }
  if (any) lines.push_back(std::move(line));
  return lines;
}

std::optional<std::map<char, std::string>> DosFs::parse_drive_map(std::string_view setting,
                                                                  std::string& error) {
  std::map<char, std::string> drives;
  std::string cwd;
  size_t pos = 0;
  while (pos < setting.size()) {
    size_t end = setting.find(',', pos);
    if (end == std::string_view::npos) end = setting.size();
    std::string_view item = setting.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    if (item.size() < 3 || item[1] != '=' || !std::isalpha(static_cast<unsigned char>(item[0]))) {
      error = "\"" + std::string(item) +
              "\" is not of the form X=DIR (a drive letter and a host directory, for example "
              "C=/srv/bbs/c)";
      return std::nullopt;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(item[0])));
    if (drives.contains(letter)) {
      error = "drive " + std::string(1, letter) + " is given twice";
      return std::nullopt;
    }
    std::string dir(item.substr(2));
    if (dir[0] != '/') {
      // A relative directory stays where it was when the map was read, even
      // after the door changes its directory.
      if (cwd.empty()) {
        char buf[4096];
        if (::getcwd(buf, sizeof buf) == nullptr) {
          error = "\"" + std::string(item) +
                  "\" names a relative directory, and the current directory is unknown (" +
                  std::strerror(errno) + ")";
          return std::nullopt;
        }
        cwd = buf;
      }
      while (dir.rfind("./", 0) == 0) dir.erase(0, 2);
      std::string absolute = cwd;
      if (dir != ".") {
        if (absolute.back() != '/') absolute += '/';
        absolute += dir;
      }
      dir = std::move(absolute);
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (dir.size() > 2 && dir.ends_with("/.")) dir.resize(dir.size() - 2);
    drives[letter] = dir;
  }
  return drives;
}

namespace {
namespace FILE_LOCAL {

bool path_exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_dir(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Capitals for a-z only; empty when the name holds a byte above 127 (how a
// case-blind comparison treats those depends on the locale).
std::string ascii_upper(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) {
    if (static_cast<unsigned char>(c) > 127) return {};
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The directory a host path names its file in.
std::string directory_of(const std::string& path) {
  const size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
}

uint64_t nanoseconds(const timespec& t) {
  return static_cast<uint64_t>(t.tv_sec) * 1000000000ull + static_cast<uint64_t>(t.tv_nsec);
}

}  // namespace FILE_LOCAL
}  // namespace

namespace {
namespace FILE_LOCAL {

// The entry of names that is name without regard to case, the first in byte
// order when several are; empty when none.
std::string case_blind_match(const std::vector<std::string>& names, const std::string& name) {
  std::string best;
  // Equal without regard to case means equal in length too (as C strings).
  const size_t length = std::strlen(name.c_str());
  for (const std::string& entry : names)
    if (entry.size() == length && ::strcasecmp(entry.c_str(), name.c_str()) == 0 &&
        (best.empty() || entry < best))
      best = entry;
  return best;
}

}  // namespace FILE_LOCAL
}  // namespace

const DosFs::Listing* DosFs::listing(const std::string& dir, bool* dir_seen,
                                     const std::string* name) const {
  const std::string key = dir.empty() ? "." : dir;
  const uint64_t hold = listings_.current_hold;
  auto it = listings_.kept.find(key);
  if (hold != 0 && it != listings_.kept.end() && it->second.held_in == hold) {
    if (dir_seen) *dir_seen = true;
    return &it->second;
  }
  struct stat st {};
  if (dir_seen) *dir_seen = false;
  if (::stat(key.c_str(), &st) != 0) return nullptr;
  if (dir_seen) *dir_seen = true;
  const auto dev = static_cast<uint64_t>(st.st_dev), ino = static_cast<uint64_t>(st.st_ino);
  const uint64_t mtime = FILE_LOCAL::nanoseconds(st.st_mtim);
  if (it != listings_.kept.end() && it->second.dev == dev && it->second.ino == ino &&
      it->second.mtime_ns == mtime) {
    Listing& kept = it->second;
    if (kept.trusted || (name && !FILE_LOCAL::case_blind_match(kept.names, *name).empty())) {
      kept.held_in = hold;
      return &kept;
    }
  }
  // A change in the same tick of the file system's clock as the one before
  // leaves the time as it was: a listing is trusted only when the time had
  // moved on past the directory's last change before the reading began. Times
  // in whole seconds may come from a file system that keeps two-second ones.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t tick = st.st_mtim.tv_nsec != 0 ? 30000000ull : 2000000000ull;
  Listing fresh;
  fresh.dev = dev;
  fresh.ino = ino;
  fresh.mtime_ns = mtime;
  fresh.trusted = FILE_LOCAL::nanoseconds(now) > mtime + tick;
  fresh.held_in = hold;
  DIR* d = ::opendir(key.c_str());
  if (!d) return nullptr;
  ++listings_.read;
  while (dirent* e = ::readdir(d)) fresh.names.emplace_back(e->d_name);
  ::closedir(d);
  if (listings_.kept.size() >= 64 && listings_.kept.find(key) == listings_.kept.end())
    listings_.kept.clear();
  return &(listings_.kept[key] = std::move(fresh));
}

std::string DosFs::find_case_insensitive(const std::string& dir, const std::string& name,
                                         bool* dir_seen) const {
  const std::lock_guard<std::mutex> hold(listings_.lock);
  const Listing* names = listing(dir, dir_seen, &name);
  return names ? FILE_LOCAL::case_blind_match(names->names, name) : std::string();
}

void DosFs::hold_listings() const {
  const std::lock_guard<std::mutex> hold(listings_.lock);
  listings_.current_hold = ++listings_.holds;
}

void DosFs::release_listings() const {
  const std::lock_guard<std::mutex> hold(listings_.lock);
  listings_.current_hold = 0;
}

std::optional<DosFs::Resolved> DosFs::held_lookup(const std::string& parent,
                                                  const std::string& last,
                                                  const std::string& spelled) const {
  const std::lock_guard<std::mutex> hold(listings_.lock);
  // A NUL ends the name the disk sees, not the one a listing compares.
  if (listings_.current_hold == 0 || spelled.find('\0') != std::string::npos) return std::nullopt;
  const Listing* names = listing(parent, nullptr, nullptr);
  if (!names) return std::nullopt;
  // As the looks at the disk would find it: the name as spelled, else the
  // first spelling in byte order that differs in case only (all capitals,
  // when they are there).
  Resolved r;
  r.host_path = spelled;
  if (std::find(names->names.begin(), names->names.end(), last) != names->names.end()) {
    r.exists = true;
    return r;
  }
  if (const std::string match = FILE_LOCAL::case_blind_match(names->names, last); !match.empty()) {
    r.host_path = FILE_LOCAL::join(parent, match);
    r.exists = true;
  }
  return r;
}

bool DosFs::listing_unchanged(const std::string& path) const {
  const std::string key = FILE_LOCAL::directory_of(path);
  const std::lock_guard<std::mutex> hold(listings_.lock);
  auto it = listings_.kept.find(key);
  if (it == listings_.kept.end()) return false;
  struct stat st {};
  return ::stat(key.c_str(), &st) == 0 && it->second.dev == static_cast<uint64_t>(st.st_dev) &&
         it->second.ino == static_cast<uint64_t>(st.st_ino) &&
         it->second.mtime_ns == FILE_LOCAL::nanoseconds(st.st_mtim);
}

// What another program changes in the same moment as we do goes unseen in a
// trusted listing until the directory changes again; only names spelled in
// another case than on the disk are looked up in a listing at all.
void DosFs::listing_follows(const std::string& path, bool unchanged, bool added,
                            const std::string* renamed_from) const {
  const size_t cut = path.find_last_of('/');
  const std::string key = FILE_LOCAL::directory_of(path);
  const std::lock_guard<std::mutex> hold(listings_.lock);
  auto it = listings_.kept.find(key);
  if (it == listings_.kept.end()) return;
  struct stat st {};
  if (!unchanged || ::stat(key.c_str(), &st) != 0) {
    listings_.kept.erase(it);
    return;
  }
  Listing& l = it->second;
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  auto at = std::find(l.names.begin(), l.names.end(), name);
  if (added && at == l.names.end()) l.names.push_back(name);
  if (!added && at != l.names.end()) l.names.erase(at);
  if (renamed_from) {
    const std::string old_name = renamed_from->substr(renamed_from->find_last_of('/') + 1);
    l.names.erase(std::remove(l.names.begin(), l.names.end(), old_name), l.names.end());
  }
  l.mtime_ns = FILE_LOCAL::nanoseconds(st.st_mtim);
}

DosFs::Resolved DosFs::resolve(std::string_view dos_path) const {
  Resolved r;
  std::string path(dos_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::string base;  // host directory the rest is relative to; empty = current directory
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    auto it = drives_.find(drive);
    if (it == drives_.end()) {
      r.error = kDosInvalidDrive;
      r.message = std::string("Drive ") + drive + ": of \"" + std::string(dos_path) +
                  "\" is not mapped to a host directory; set " + kDriveSetting + " (for example " +
                  kDriveSetting + "=C=/srv/bbs/c)";
      return r;
    }
    base = it->second.empty() ? "/" : it->second;
    path = path.substr(2);
    while (!path.empty() && path.front() == '/') path.erase(0, 1);
  } else if (!path.empty() && path.front() == '/') {
    base = "/";
    path.erase(0, 1);
  }
  if (path.empty()) {
    r.host_path = base.empty() ? "." : base;
    r.exists = FILE_LOCAL::path_exists(r.host_path);
    return r;
  }
  // Most paths exist as spelled: one look at the whole path then does for a
  // look at each of its components.
  // Built in one string (a join per component was most of a lookup's work).
  std::string spelled = base;
  spelled.reserve(base.size() + path.size() + 1);
  size_t parent_size = base.size(), last_at = std::string::npos;
  for (size_t pos = 0; pos < path.size();) {
    size_t end = std::min(path.find('/', pos), path.size());
    if (end > pos) {
      parent_size = spelled.size();
      if (!spelled.empty() && spelled.back() != '/') spelled.push_back('/');
      last_at = spelled.size();
      spelled.append(path, pos, end - pos);
    }
    pos = end + 1;
  }
  const std::string parent = spelled.substr(0, parent_size);
  const std::string last = last_at == std::string::npos ? std::string() : spelled.substr(last_at);
  const bool plain_name = !last.empty() && last != "." && last != "..";
  if (plain_name) {
    if (std::optional<Resolved> held = held_lookup(parent, last, spelled)) return *held;
  }
  if (FILE_LOCAL::path_exists(spelled)) {
    r.host_path = spelled;
    r.exists = true;
    return r;
  }
  // Else mostly the directory is as spelled and only the name is not. Its
  // all-capitals spelling, as DOS wrote names, is the one a case-blind look
  // would take, being first in byte order: when it is there, one look does.
  if (plain_name) {
    if (std::string upper = FILE_LOCAL::ascii_upper(last); !upper.empty() && upper != last) {
      if (std::string candidate = FILE_LOCAL::join(parent, upper);
          FILE_LOCAL::path_exists(candidate)) {
        r.host_path = candidate;
        r.exists = true;
        return r;
      }
    }
    bool dir_seen = false;
    const std::string match = find_case_insensitive(parent, last, &dir_seen);
    if (dir_seen || parent == base) {
      r.host_path = match.empty() ? spelled : FILE_LOCAL::join(parent, match);
      r.exists = !match.empty() && FILE_LOCAL::path_exists(r.host_path);
      return r;
    }
  }
  std::string current = base;
  bool found = true;
  bool seen = false;  // the last component was just seen to exist as spelled
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string comp = path.substr(pos, end - pos);
    pos = end + 1;
    if (comp.empty()) {
      if (end == path.size()) break;
      continue;
    }
    std::string exact = FILE_LOCAL::join(current, comp);
    seen = false;
    if (!found || comp == "." || comp == ".." || (seen = FILE_LOCAL::path_exists(exact))) {
      current = exact;
    } else {
      std::string match = find_case_insensitive(current, comp);
      if (match.empty()) {
        found = false;
        current = exact;
      } else {
        current = FILE_LOCAL::join(current, match);
      }
    }
    if (end == path.size()) break;
  }
  r.host_path = current;
  r.exists = found && (seen || FILE_LOCAL::path_exists(current));
  return r;
}

namespace {
namespace FILE_LOCAL {

// Takes the lock a DOS sharing mode stands for; false when another holder refuses it.
bool take_share_lock(int fd, Share share) {
  if (share != Share::deny_write && share != Share::deny_all) return true;
  struct flock fl {};
  fl.l_type = share == Share::deny_all ? F_WRLCK : F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

int dos_error_for(int err) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
      return kDosPathNotFound;
    // EACCES, EPERM, EROFS, EISDIR, EAGAIN and whatever else DOS had no word for.
    default:
      return kDosAccessDenied;
  }
}

// True when the locked descriptor still is the file the name gives: the
// holder before us may have removed (or replaced) it while we opened it. The
// descriptor's identity is the one looked up at open: an open file keeps its
// inode number, and a name that still leads to it proves it is still linked.
bool still_named(const std::string& host, struct stat& held) {
  struct stat named {};
  if (::stat(host.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino)
    return false;
  held.st_size = named.st_size;  // seen under the lock
  return true;
}

// Only a regular file is one of RA's files: a directory, a FIFO or a device
// in its place is refused. Empty when fd is one.
std::string not_a_file(int fd, struct stat& st) {
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (S_ISREG(st.st_mode)) return {};
  return S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
}

// Opens without waiting: a FIFO or a device in a file's place would hold a
// plain open until a peer came, deaf to hang-ups and signals. The flag is
// dropped again once the descriptor is known to be a regular file.
int open_nonblocking(const std::string& host, int flags, std::string& why, struct stat& st) {
  int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
  if (fd < 0) {
    // A FIFO nobody reads, opened for writing.
    why = errno == ENXIO ? "is not a regular file" : std::strerror(errno);
    return -1;
  }
  why = not_a_file(fd, st);
  // The status flags are the ones just asked for: no F_GETFL needed.
  if (!why.empty() || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    if (why.empty()) why = std::strerror(errno);
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

OpenResult open_host(const std::string& host, int flags, Share share, bool truncate) {
  OpenResult res;
  int fd = -1;
  struct stat looked {};
  // A lock on a file that has lost its name guards nothing: what is written
  // there nobody reads. Open the name again (bounded: each retry means that
  // another holder removed the file meanwhile).
  for (int tries = 0;; ++tries) {
    std::string why;
    fd = open_nonblocking(host, flags, why, looked);
    if (fd < 0) {
      res.error = dos_error_for(errno);
      res.message = host;
      res.message.append(": ").append(why);
      return res;
    }
    if (!take_share_lock(fd, share)) {
      ::close(fd);
      res.error = kDosSharingViolation;
      res.message = host + ": in use by another program";
      return res;
    }
    if (share != Share::deny_write && share != Share::deny_all) break;
    if (still_named(host, looked)) break;
    ::close(fd);
    if (tries == 100) {
      res.error = kDosSharingViolation;
      res.message = host + ": removed again each time it was opened";
      return res;
    }
  }
  if (truncate && ::ftruncate(fd, 0) != 0) {
    res.error = dos_error_for(errno);
    res.message = host + ": " + std::strerror(errno);
    ::close(fd);
    return res;
  }
  res.file = DosFile(fd);
  res.size = truncate ? 0 : static_cast<uint64_t>(looked.st_size);
  return res;
}

OpenResult unresolved(const DosFs::Resolved& r) {
  OpenResult res;
  res.error = r.error;
  res.message = r.message;
  return res;
}

}  // namespace FILE_LOCAL
}  // namespace

OpenResult DosFs::open(std::string_view dos_path, Access access, Share share) const {
  Resolved r = resolve(dos_path);
  if (r.error) return FILE_LOCAL::unresolved(r);
  int flags = access == Access::read ? O_RDONLY : access == Access::write ? O_WRONLY : O_RDWR;
  // A read lock needs a descriptor open for reading, a write lock one open for writing.
  if (share == Share::deny_write && access == Access::write) flags = O_RDWR;
  if (share == Share::deny_all && access == Access::read) flags = O_RDWR;
  OpenResult res = FILE_LOCAL::open_host(r.host_path, flags, share, false);
  if (!res && share == Share::deny_all && access == Access::read &&
      res.error != kDosSharingViolation)
    res = FILE_LOCAL::open_host(r.host_path, O_RDONLY, Share::deny_write,
                                false);  // read-only file: the lock it can have
  return res;
}

OpenResult DosFs::create(std::string_view dos_path, Share share) const {
  Resolved r = resolve(dos_path);
  if (r.error) return FILE_LOCAL::unresolved(r);
  const bool unchanged = !r.exists && listing_unchanged(r.host_path);
  OpenResult res = FILE_LOCAL::open_host(r.host_path, O_RDWR | O_CREAT, share, true);
  if (!r.exists) listing_follows(r.host_path, unchanged && res, true);
  return res;
}

namespace {
namespace FILE_LOCAL {

bool sync_directory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot flush a directory; their renames are as durable as they get.
  bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  ::close(fd);
  return ok;
}

}  // namespace FILE_LOCAL
}  // namespace

bool DosFs::resolved_host(std::string_view dos_path, std::string& host, std::string& error) const {
  Resolved r = resolve(dos_path);
  if (r.error) {
    error = r.message;
    return false;
  }
  host = std::move(r.host_path);
  return true;
}

bool DosFs::replace(std::string_view dos_path, std::string_view data, std::string& error,
                    bool sync_now) const {
  std::string target;
  if (!resolved_host(dos_path, target, error)) return false;
  const std::string dir = FILE_LOCAL::directory_of(target);
  // The new file comes and goes under its own name; the target's stays.
  const bool unchanged = listing_unchanged(target);
  // A name of this process's own: two doors never share a new file, and one
  // left by a killed process of the same number is ours to drop.
  const std::string fresh = target + ".~" + std::to_string(::getpid());
  ::unlink(fresh.c_str());
  auto fail = [&](const std::string& what) {
    const int err = errno;
    ::unlink(fresh.c_str());
    listing_follows(target, false, true);
    error = what + ": " + std::strerror(err);  // the caller names the file
    return false;
  };
  int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot create a new file beside it");
  DosFile out(fd);
  if (!out.write(data.data(), data.size())) return fail("write");
  if (sync_now && !out.sync()) return fail("sync");
  out.close();
  if (::rename(fresh.c_str(), target.c_str()) != 0) return fail("rename");
  listing_follows(target, unchanged, true);
  if (sync_now && !FILE_LOCAL::sync_directory(dir)) {
    // The new file is in place; only its durability across a power loss is in doubt.
    error = "its directory " + dir + ": sync: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool DosFs::make_durable(std::string_view dos_path, std::string& error) const {
  std::string target;
  if (!resolved_host(dos_path, target, error)) return false;
  const std::string dir = FILE_LOCAL::directory_of(target);
  int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    error = std::string("sync: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  if (!FILE_LOCAL::sync_directory(dir)) {
    error = "its directory " + dir + ": sync: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string DosFs::dos_name(std::string_view path) const {
  if (path.empty() || path.front() != '/') return std::string(path);
  std::string host(path);
  // The longest mapped directory the path lies in names it.
  const std::pair<const char, std::string>* best = nullptr;
  for (const auto& drive : drives_) {
    const std::string& dir = drive.second;
    const bool inside = dir == "/" || (host.rfind(dir, 0) == 0 &&
                                       (host.size() == dir.size() || host[dir.size()] == '/'));
    if (inside && (!best || dir.size() > best->second.size())) best = &drive;
  }
  if (!best) return host.substr(host.find_last_of('/') + 1);
  std::string rest = best->second == "/" ? host.substr(1) : host.substr(best->second.size());
  while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return std::string(1, best->first) + ":\\" + rest;
}

OpenResult DosFs::open_or_create(std::string_view dos_path, Share share) const {
  Resolved r = resolve(dos_path);
  if (r.error) return FILE_LOCAL::unresolved(r);
  const bool unchanged = !r.exists && listing_unchanged(r.host_path);
  OpenResult res = FILE_LOCAL::open_host(r.host_path, O_RDWR | O_CREAT, share, false);
  if (!r.exists) listing_follows(r.host_path, unchanged && res, true);
  return res;
}

bool DosFs::exists(std::string_view dos_path) const {
  Resolved r = resolve(dos_path);
  return r.error == 0 && r.exists;
}

bool DosFs::remove(std::string_view dos_path) const {
  std::string error;
  return remove(dos_path, error);
}

bool DosFs::remove(std::string_view dos_path, std::string& error) const {
  Resolved r = resolve(dos_path);
  if (r.error != 0 || !r.exists) {
    error = r.error != 0 ? r.message : "no such file";
    return false;
  }
  const bool unchanged = listing_unchanged(r.host_path);
  const bool removed = ::unlink(r.host_path.c_str()) == 0;
  if (!removed) error = std::strerror(errno);
  listing_follows(r.host_path, unchanged && removed, false);
  return removed;
}

std::string DosFs::move_aside(std::string_view dos_path) const {
  Resolved r = resolve(dos_path);
  struct stat st {};
  if (r.error != 0 || !r.exists || ::lstat(r.host_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  std::string aside = r.host_path + ".~old" + std::to_string(::getpid());
  const bool unchanged = listing_unchanged(r.host_path);
  if (::rename(r.host_path.c_str(), aside.c_str()) != 0) return {};
  listing_follows(aside, unchanged, true, &r.host_path);
  return aside;
}

bool dos_wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*.*") return true;
  size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
  auto eq = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
  };
  while (n < name.size()) {
    // A "*" in the pattern is always the wildcard, even against a "*" in a
    // host name.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || eq(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?' || pattern[p] == '.')) ++p;
  return p == pattern.size();
}

std::vector<std::string> DosFs::find(std::string_view dos_pattern) const {
  std::string pattern(dos_pattern);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  size_t cut = pattern.find_last_of("/:");
  std::string dir = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::string last = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  std::string host_dir = ".";
  if (!dir.empty()) {
    Resolved r = resolve(dir);
    if (r.error || !r.exists) return {};
    host_dir = r.host_path;
  }
  std::vector<std::string> names;
  const std::lock_guard<std::mutex> hold(listings_.lock);
  const Listing* all = listing(host_dir, nullptr, nullptr);
  if (!all) return names;
  for (const std::string& name : all->names) {
    if (name == "." || name == "..") continue;
    if (dos_wildcard_match(last, name) && !FILE_LOCAL::is_dir(FILE_LOCAL::join(host_dir, name)))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string DosFs::current_dir() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return ".";
  return buf;
}

bool DosFs::change_dir(std::string_view dos_path) const {
  Resolved r = resolve(dos_path);
  return r.error == 0 && r.exists && ::chdir(r.host_path.c_str()) == 0;
}

}  // namespace platform
