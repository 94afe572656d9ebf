#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// DOS error codes that the file services report.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidDrive = 15;
constexpr int kDosSharingViolation = 32;

enum class Access { read, write, read_write };
// DOS sharing modes. deny_write becomes a shared lock, deny_all an exclusive
// one; compat and deny_none take no lock.
enum class Share { compat, deny_none, deny_write, deny_all };

// An open file; closes itself.
class DosFile {
 public:
  DosFile() = default;
  explicit DosFile(int fd) : fd_(fd) {}
  DosFile(DosFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile() { close(); }

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();
  // Bytes read (short at the end of the file), or -1 on an error.
  [[nodiscard]] long read(void* buffer, size_t size);
  [[nodiscard]] long read_at(uint64_t offset, void* buffer, size_t size);
  // Writes all of it, retrying short counts; false on any failure.
  [[nodiscard]] bool write(const void* data, size_t size);
  [[nodiscard]] bool write_at(uint64_t offset, const void* data, size_t size);
  [[nodiscard]] bool seek(uint64_t offset);
  [[nodiscard]] std::optional<uint64_t> size() const;
  // Flushes the file's data to disk.
  [[nodiscard]] bool sync();
  // Cuts the file to size bytes.
  [[nodiscard]] bool truncate(uint64_t size);
  // True when the file no longer has a name: another program removed it
  // after it was opened.
  [[nodiscard]] bool unlinked() const;
  // Reads the next line (without its end), up to max_length characters kept;
  // false at the end of the file.
  [[nodiscard]] bool read_line(std::string& line, size_t max_length = 255);
  // Up to count lines from here, as read_line gives them one by one, read in
  // blocks; fewer at the end of the file. Leaves the position undefined.
  [[nodiscard]] std::vector<std::string> read_lines(size_t count, size_t max_length = 255);

 private:
  int fd_ = -1;
};

struct OpenResult {
  DosFile file;
  int error = 0;        // DOS error code, 0 when open
  std::string message;  // for the sysop, when error is not 0
  uint64_t size = 0;    // when open: its size then, seen under the lock where one is taken
  explicit operator bool() const { return file.is_open(); }
};

// Maps DOS paths ("C:\RA\MENUS\MAIN.MNU", "Config.RA") to host paths: drive
// letters through the drive map, "\" to "/", each component matched without
// regard to case (an exact match first). A path starting with "/" is a host
// path; a relative one is relative to the current directory. New files keep
// the name as spelled.
class DosFs {
 public:
  DosFs() = default;
  explicit DosFs(std::map<char, std::string> drives) : drives_(std::move(drives)) {}

  // Parses the drive-map setting "C=/srv/bbs/c,D=/srv/bbs/d"; a relative
  // directory is taken from the current directory now. nullopt and a message
  // (without the setting's name, which the caller adds) when it is malformed.
  static std::optional<std::map<char, std::string>> parse_drive_map(std::string_view setting,
                                                                    std::string& error);
  static constexpr const char* kDriveSetting = "TAVISEL_DRIVES";

  struct Resolved {
    std::string host_path;  // best host path: the existing file, or the one to create
    bool exists = false;
    int error = 0;  // kDosInvalidDrive for an unmapped drive
    std::string message;
  };
  [[nodiscard]] Resolved resolve(std::string_view dos_path) const;

  [[nodiscard]] OpenResult open(std::string_view dos_path, Access access, Share share) const;
  // Creates the file, or empties it when it exists.
  [[nodiscard]] OpenResult create(std::string_view dos_path, Share share = Share::compat) const;
  // Opens the file for reading and writing, creating it empty when it is
  // missing; an existing file is never emptied.
  [[nodiscard]] OpenResult open_or_create(std::string_view dos_path, Share share) const;
  // Puts data in place of the file whole: written to a new file beside it,
  // flushed, renamed over the old one and the directory flushed, so a reader
  // finds the old file or the new one, never a part. On any failure the old
  // file is left as it was and error says why.
  // With sync_now false the data is put in place unflushed; make_durable
  // flushes it later.
  [[nodiscard]] bool replace(std::string_view dos_path, std::string_view data, std::string& error,
                             bool sync_now = true) const;
  // Flushes a file written earlier, and its directory, to the disk.
  [[nodiscard]] bool make_durable(std::string_view dos_path, std::string& error) const;
  [[nodiscard]] bool exists(std::string_view dos_path) const;
  [[nodiscard]] bool remove(std::string_view dos_path) const;
  // The same, with why it failed in error.
  [[nodiscard]] bool remove(std::string_view dos_path, std::string& error) const;
  // Renames a regular file to a name of this process's own beside it
  // ("<name>.~old<pid>"), so that its name is free at once and the file can
  // be removed later; the new host path, or empty when it is no regular file
  // or cannot be renamed.
  [[nodiscard]] std::string move_aside(std::string_view dos_path) const;
  // Names (not paths) of the files in the pattern's directory that match its
  // last component with DOS wildcards * and ?, case-insensitively, sorted.
  [[nodiscard]] std::vector<std::string> find(std::string_view dos_pattern) const;

  // The path as RA's files name it: a host path on a mapped drive becomes
  // "C:\..."; a host path on no drive becomes its last component only.
  std::string dos_name(std::string_view path) const;

  // The current directory as a host path, and changing it.
  static std::string current_dir();
  [[nodiscard]] bool change_dir(std::string_view dos_path) const;

  // Directory listings read so far (each directory is listed once while it
  // stays as it was).
  size_t listings_read() const { return listings_.read; }

  // Start-up's many lookups in few directories: while the listings are held,
  // a directory listed or looked at once answers every lookup in it from its
  // listing, without another look at the disk; the door's own changes keep
  // it as always. A change another program makes meanwhile shows once they
  // are released.
  void hold_listings() const;
  void release_listings() const;

 private:
  // The host path a DOS path resolves to, or false and the reason in error.
  bool resolved_host(std::string_view dos_path, std::string& host, std::string& error) const;
  // The entry of dir that is name without regard to case; empty when none.
  // dir_seen, when given, says whether dir itself was there.
  std::string find_case_insensitive(const std::string& dir, const std::string& name,
                                    bool* dir_seen = nullptr) const;

  std::map<char, std::string> drives_;
  // Directory listings read for lookups, each kept while the directory is
  // unchanged (same file, same modification time) or changed only by us.
  struct Listing {
    uint64_t dev = 0, ino = 0, mtime_ns = 0;
    // Read once the directory's time had moved on past its last change: a
    // change after the read shows in the time. An untrusted one answers
    // only for names it holds.
    bool trusted = false;
    uint64_t held_in = 0;  // the hold it was read or looked at in; 0: none
    std::vector<std::string> names;
  };
  // The names in dir (a host path; "" is the current directory); nullptr
  // when it cannot be listed. dir_seen says whether dir is there at all.
  // A listing that is not trusted is read again, unless it holds name
  // (without regard to case) when one is given. Called with the lock held.
  const Listing* listing(const std::string& dir, bool* dir_seen, const std::string* name) const;
  // Before and after our own change of the entry path names: the listing of
  // its directory follows the change when nothing else changed it meanwhile.
  bool listing_unchanged(const std::string& path) const;
  // renamed_from: the entry's old name in the same directory, when the
  // change was a rename.
  void listing_follows(const std::string& path, bool unchanged, bool added,
                       const std::string* renamed_from = nullptr) const;
  // While the listings are held: last in the directory parent (spelled as
  // given) as its listing has it; nullopt when the directory cannot be listed.
  std::optional<Resolved> held_lookup(const std::string& parent, const std::string& last,
                                      const std::string& spelled) const;
  // Shared by every copy's const operations, so guarded; a copy starts empty.
  struct Listings {
    std::map<std::string, Listing> kept;
    size_t read = 0;
    uint64_t current_hold = 0;  // its number; 0 while the listings are not held
    uint64_t holds = 0;
    std::mutex lock;
    Listings() = default;
    Listings(const Listings&) {}
    Listings& operator=(const Listings&) {
      const std::lock_guard<std::mutex> hold(lock);
      kept.clear();
      current_hold = 0;
      return *this;
    }
  };
  mutable Listings listings_;
};

// True when name matches the DOS wildcard pattern (* and ?), ignoring case.
bool dos_wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace platform
