// The checks that look at files: the data files themselves, the screens and
// animation files the door will look for, and RA's menus.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "check.h"
#include "cp437_text.h"
#include "described_fields.h"
#include "platform/dos_fs.h"
#include "records/language_record.h"
#include "records/ra_config.h"
#include "records/ra_menu_record.h"
#include "term/sauce.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

// For a screen named with one of the variants' extensions ("MAIN.ANS"), the
// bare name that has the door search its home and the text directories.
std::string bare_name_hint(const std::string& name) {
  const size_t dot = name.find('.');
  if (name.find_first_of("\\/") != std::string::npos || dot == 0 ||
      name.find('.', dot + 1) != std::string::npos)
    return "";
  std::string ext = name.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const char* variant : {".VOK", ".AVT", ".ANS", ".ASC"})
    if (ext == variant) return " (name it \"" + cp437_to_display(name.substr(0, dot)) + "\")";
  return "";
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string with_backslash(std::string dir) {
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir;
}

// A regular file only: a directory or a device is no file the door reads.
bool read_whole(const std::string& path, std::string& bytes) {
  std::error_code ec;
  if (path.find('\0') != std::string::npos || !std::filesystem::is_regular_file(path, ec))
    return false;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  try {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    return false;
  }
  return !in.bad();
}

// The upper-cased hot keys of an RA menu file's records, from record `first` on.
std::optional<std::vector<std::string>> menu_hot_keys(const platform::DosFs& fs,
                                                      const std::string& dos_path, size_t first) {
  auto r = fs.resolve(dos_path);
  std::string bytes;
  if (!r.exists || !read_whole(r.host_path, bytes)) return std::nullopt;
  std::vector<std::string> keys;
  for (size_t i = first; (i + 1) * RaMenuRecord::kSize <= bytes.size(); ++i) {
    RaMenuRecord rec;
    std::copy_n(bytes.data() + i * RaMenuRecord::kSize, RaMenuRecord::kSize,
                reinterpret_cast<char*>(rec.bytes.data()));
    keys.push_back(upper(rec.hot_key()));
  }
  return keys;
}

class FileChecker {
 public:
  FileChecker(const LoadedDoor& door, const CheckOptions& options, CheckReport& report)
      : door_(door),
        options_(options),
        report_(report),
        fs_(options.drives),
        home_(with_slash(options.door_dir)) {}

  void run() {
    data_files();
    FilesPresent present{door_.animations.present, door_.jump_menus.present,
                         door_.questions.present};
    check_records(door_.data, present, findings_);
    read_ra_config();
    for (size_t i = 0; i < door_.data.menus.size(); ++i) {
      screen_file(i);
      not_files(kMenuFile, menu_where(door_.data.menus[i], i), i);
    }
    for (size_t i = 0; i < door_.data.animations.size(); ++i) {
      animation_file(i);
      not_files(kAnimationFile,
                "record " + std::to_string(i + 1) + " (menu \"" +
                    cp437_to_display(door_.data.animations[i].menu_name()) + "\")",
                i);
    }
    if (menu_path_) {
      for (size_t i = 0; i < door_.data.menus.size(); ++i) ra_menu(i);
      jump_targets();
    }
  }

 private:
  void not_checked(std::string note) {
    report_.notes.push_back(std::move(note));
    ++report_.not_checked;
  }

  void add(const char* file, std::string where, std::string message, size_t record = 0) {
    findings_.add({file, std::move(where), std::move(message), record});
  }

  void data_file(const FileReport& f) {
    if (f.present && !f.readable)
      add(f.name.c_str(), "", "cannot be read (" + f.path + "): " + f.why);
    if (f.stray_bytes > 0)
      add(f.name.c_str(), "",
          "ends with " + std::to_string(f.stray_bytes) +
              " bytes that are not a whole record (a damaged or foreign file)");
  }

  void data_files() {
    if (!door_.menus.present)
      add(kMenuFile, "",
          "is missing: the door does not start (\"Tavisel.DAT wasnt found! please run tavicfg.exe "
          "first\"); write it with tavisel-setup compile");
    else if (door_.menus.readable && door_.menus.records == 0)
      add(kMenuFile, "", "holds no menus: the door has no menu to show");
    data_file(door_.menus);
    data_file(door_.animations);
    data_file(door_.jump_menus);
    data_file(door_.questions);
  }

  void read_ra_config() {
    if (!options_.ra_dir) return;
    std::string dir = with_slash(*options_.ra_dir);
    auto r = fs_.resolve(dir + "CONFIG.RA");
    std::string bytes;
    if (!r.exists || !read_whole(r.host_path, bytes) || bytes.empty()) {
      add("CONFIG.RA", "",
          "cannot be read in " + dir + ": RA's menus and text files are not checked");
      return;
    }
    RaConfig config;
    std::copy_n(bytes.data(), std::min(bytes.size(), RaConfig::kSize),
                reinterpret_cast<char*>(config.bytes.data()));
    read_languages(dir);
    text_path_ = with_backslash(config.text_path());
    menu_path_ = with_backslash(config.menu_path());
    if (text_path_->empty()) text_path_.reset();
    if (menu_path_->empty()) {
      not_checked("CONFIG.RA names no menu directory: RA's menus are not checked");
      menu_path_.reset();
    }
  }

  // The languages' own text directories, searched before everything else.
  void read_languages(const std::string& dir) {
    auto r = fs_.resolve(dir + "LANGUAGE.RA");
    std::string bytes;
    if (!r.exists || !read_whole(r.host_path, bytes)) return;
    for (size_t i = 0; (i + 1) * LanguageRecord::kSize <= bytes.size(); ++i) {
      LanguageRecord rec;
      std::copy_n(bytes.data() + i * LanguageRecord::kSize, LanguageRecord::kSize,
                  reinterpret_cast<char*>(rec.bytes.data()));
      std::string text_dir = with_backslash(rec.text_path());
      if (!text_dir.empty()) languages_.push_back({i + 1, rec.name(), text_dir});
    }
  }

  // Whether a DOS or host path names an existing file; a message in `why` when
  // the path cannot be mapped.
  bool exists(const std::string& path, std::string* why = nullptr) {
    auto r = fs_.resolve(path);
    if (r.error && why) *why = r.message;
    if (!r.exists) return false;
    // A directory or FIFO by that name is no file the door can show: it goes
    // on to the next variant, or to none.
    std::error_code ec;
    const auto status = std::filesystem::status(r.host_path, ec);
    if (ec || std::filesystem::is_regular_file(status)) return !ec;
    if (std::find(not_files_.begin(), not_files_.end(), r.host_path) == not_files_.end())
      not_files_.push_back(r.host_path);
    return false;
  }

  // The names the last lookups found taken by something that is not a file.
  void not_files(const char* file, const std::string& where, size_t index) {
    for (const std::string& path : not_files_)
      add(file, where,
          cp437_to_display(path) + " is " +
              (std::filesystem::is_directory(path) ? "a directory" : "not a regular file") +
              ": the door cannot open it",
          index + 1);
    not_files_.clear();
  }

  // Whether two directories (DOS or host paths) are one, however spelled:
  // RA's text directory may well be a language's too.
  bool same_directory(const std::string& a, const std::string& b) {
    const auto ra = fs_.resolve(a), rb = fs_.resolve(b);
    std::error_code ec;
    if (ra.exists && rb.exists) return std::filesystem::equivalent(ra.host_path, rb.host_path, ec);
    return !ra.error && !rb.error && ra.host_path == rb.host_path;
  }

  // Art whose SAUCE record asks for iCE colours is drawn so only where the file
  // switches them on itself: the door shows what the file sends.
  void ice_colours(const std::string& path, const std::string& where, size_t index) {
    auto r = fs_.resolve(path);
    std::string bytes;
    if (!r.exists || !read_whole(r.host_path, bytes)) return;
    const size_t tail = std::min(bytes.size(), term::kSauceTailMost);
    const std::string_view end = std::string_view(bytes).substr(bytes.size() - tail);
    if (!term::sauce_asks_for_ice(end)) return;
    const std::string_view text =
        std::string_view(bytes).substr(0, term::sauce_text_length(end, bytes.size()));
    if (text.find("\x1b[?33h") != std::string_view::npos) return;
    add(kMenuFile, where,
        "screen file " + cp437_to_display(path) +
            " is drawn for iCE colours (its SAUCE record says so) but never switches them on "
            "with ESC [ ? 33 h: callers see blinking text where it has bright backgrounds",
        index + 1);
  }

  void screen_file(size_t index) {
    const MenuConfigRecord& m = door_.data.menus[index];
    std::string name = m.screen_file();
    if (name.empty()) return;  // reported with the record
    std::string where = menu_where(m, index);
    std::string show = "\"" + cp437_to_display(name) + "\"";
    if (name.find_first_of("\\/.") != std::string::npos) {
      bool absolute = name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':');
      std::string why;
      if (absolute && exists(name, &why)) return;
      if (!absolute && exists(home_ + name)) {
        // The home is never searched for such a name: the door opens it from
        // the node's directory, so a screen kept in the home is not found.
        add(kMenuFile, where,
            "screen file " + show +
                " is in the door's home, but a name with a path or an extension is opened as "
                "it stands, from the door's current directory (the node's), never from the "
                "home: the door ends with \" ANSI FILE NOT FOUND!!!!!! \" unless each node's "
                "directory holds it" +
                bare_name_hint(name),
            index + 1);
        return;
      }
      if (!why.empty()) {
        not_checked(where + ": screen file " + show + " not checked: " + why);
        return;
      }
      add(kMenuFile, where,
          "screen file " + show +
              (absolute ? " does not exist"
                        : " is not in the door's home; a name with a path or an extension is "
                          "opened as it stands, from the door's current directory") +
              ": the door ends with \" ANSI FILE NOT FOUND!!!!!! \"",
          index + 1);
      return;
    }
    // A bare name: the variants in the door's home and RA's text directory,
    // and before them, for each language, its own text directory.
    std::vector<std::string> dirs = {home_};
    if (text_path_) dirs.push_back(*text_path_);
    // A variant in the door's home or RA's text directory, that directory
    // being another than `own`: one in `own` itself is the very file shown.
    const std::vector<std::string> home_and_ra = dirs;
    auto variant_beside = [&](const std::string& own) {
      for (const std::string& dir : home_and_ra) {
        if (same_directory(dir, own)) continue;
        for (const char* ext : {".VOK", ".AVT", ".ANS", ".ASC"})
          if (exists(dir + name + ext)) return true;
      }
      return false;
    };
    for (const Language& language : languages_) {
      // What an ANSI caller of the language is shown from its own directory.
      for (const char* ext : {".VOK", ".ANS", ".ASC"}) {
        const std::string path = language.text_dir + name + ext;
        if (!exists(path)) continue;
        if (variant_beside(language.text_dir))
          add(kMenuFile, where,
              "screen file " + show + " is shadowed: callers of language " +
                  std::to_string(language.number) + " (" + cp437_to_display(language.name) +
                  ") see " + cp437_to_display(path) +
                  ", since the door looks in the language's text directory first",
              index + 1);
        break;
      }
      dirs.insert(dirs.begin(), language.text_dir);
    }
    bool vok = false, avt = false, ans = false, asc = false;
    for (const std::string& dir : dirs) {
      std::string why;
      vok = exists(dir + name + ".VOK", &why) || vok;
      avt = exists(dir + name + ".AVT", &why) || avt;
      ans = exists(dir + name + ".ANS", &why) || ans;
      asc = exists(dir + name + ".ASC", &why) || asc;
      if (!why.empty() && !noted_text_path_) {
        std::string note = "RA's text directory " + dir + " not checked: ";
        note += why;
        not_checked(std::move(note));
        noted_text_path_ = true;
      }
    }
    for (const std::string& dir : dirs)
      for (const char* ext : {".ANS", ".AVT"}) ice_colours(dir + name + ext, where, index);
    std::string places =
        std::string(languages_.empty() ? "" : "the languages' text directories, ") +
        "the door's home" + std::string(text_path_ ? " or RA's text directory" : "");
    if (!vok && !avt && !ans && !asc)
      add(kMenuFile, where,
          "screen file " + show + " cannot be found: no " + cp437_to_display(name) +
              ".VOK, .AVT, .ANS or .ASC in " + places +
              "; the door ends with \" ANSI FILE NOT FOUND!!!!!! \"",
          index + 1);
    else if (!vok && !ans && !asc)
      add(kMenuFile, where,
          "screen file " + show +
              " is there only as .AVT: callers without AVATAR get \" ANSI FILE "
              "NOT FOUND!!!!!! \"",
          index + 1);
    else if (!vok && !asc)
      add(kMenuFile, where,
          "screen file " + show +
              " has no .ASC or .VOK variant: callers without ANSI get \" ANSI "
              "FILE NOT FOUND!!!!!! \"",
          index + 1);
  }

  void animation_file(size_t index) {
    const AnimationRecord& a = door_.data.animations[index];
    if (a.bar_style() != 3 || a.animation_file().empty()) return;
    std::string name = a.animation_file();
    bool absolute = name[0] == '\\' || name[0] == '/' || (name.size() > 1 && name[1] == ':');
    std::string why;
    if (absolute ? exists(name, &why) : exists(home_ + name)) return;
    std::string where = "record " + std::to_string(index + 1) + " (menu \"" +
                        cp437_to_display(a.menu_name()) + "\")";
    if (!why.empty()) {
      not_checked(where + ": animation file not checked: " + why);
      return;
    }
    add(kAnimationFile, where,
        "animation file \"" + cp437_to_display(name) + "\" " +
            (absolute ? "does not exist" : "is not in the door's home") +
            ": every frame shows an empty line",
        index + 1);
  }

  // The menu's RA file, and an RA entry for every key the door hands off.
  void ra_menu(size_t index) {
    const MenuConfigRecord& m = door_.data.menus[index];
    std::string name = m.menu_name();
    if (name.empty() || has_lower_case(name) || has_control_char(name)) return;  // never served
    std::string where = menu_where(m, index);
    std::string file = *menu_path_ + name + ".MNU";
    std::string why;
    auto keys = menu_hot_keys(fs_, file, 1);
    if (!keys) {
      exists(file, &why);
      if (!why.empty())
        not_checked(where + ": RA's menu not checked: " + why);
      else
        add(kMenuFile, where,
            "RA has no menu file " + cp437_to_display(file) +
                ": the door has no header to hand off with",
            index + 1);
      return;
    }
    if (!global_keys_loaded_) {
      global_keys_ = menu_hot_keys(fs_, *menu_path_ + "GLOBALRA.MNU", 0);
      global_keys_loaded_ = true;
    }
    auto has_key = [&](char key) {
      std::string k = upper(std::string(1, key));
      if (std::find(keys->begin(), keys->end(), k) != keys->end()) return true;
      return global_keys_ &&
             std::find(global_keys_->begin(), global_keys_->end(), k) != global_keys_->end();
    };
    int n = entry_count(m);
    for (int i = 1; i <= n; ++i) {
      if (has_key(m.slot_key(i))) continue;
      add(kMenuFile,
          where + ", entry " + std::to_string(i) + " (key " + key_text(m.slot_key(i)) + ")",
          "neither " + name +
              ".MNU nor GLOBALRA.MNU has an entry with this hot key: choosing it only "
              "shows the menu again",
          index + 1);
    }
    if (m.escape_key() != 0 && !has_key(m.escape_key()))
      add(kMenuFile, where,
          "escape key " + key_text(m.escape_key()) + ": neither " + name +
              ".MNU nor GLOBALRA.MNU has an entry with this hot key; a lone Esc only shows the "
              "menu again",
          index + 1);
  }

  void jump_targets() {
    for (size_t i = 0; i < door_.data.jump_menus.size(); ++i) {
      std::string name = door_.data.jump_menus[i].menu_name();
      if (name.empty()) continue;
      std::string file = *menu_path_ + name + ".MNU";
      std::string why;
      if (exists(file, &why)) continue;
      if (!why.empty()) {
        if (!noted_jump_targets_) not_checked("the jump menu's RA menus not checked: " + why);
        noted_jump_targets_ = true;
        continue;
      }
      add(kJumpMenuFile,
          "record " + std::to_string(i + 1) + " (menu \"" + cp437_to_display(name) + "\")",
          "RA has no menu file " + cp437_to_display(file) + ": a jump there leads nowhere", i + 1);
    }
  }

  const LoadedDoor& door_;
  const CheckOptions& options_;
  CheckReport& report_;
  platform::DosFs fs_;
  std::string home_;
  std::optional<std::string> text_path_, menu_path_;
  struct Language {
    size_t number;
    std::string name, text_dir;
  };
  std::vector<Language> languages_;
  std::vector<std::string> not_files_;

 public:
  Findings findings_;

 private:
  std::optional<std::vector<std::string>> global_keys_;
  bool global_keys_loaded_ = false;
  bool noted_text_path_ = false;
  bool noted_jump_targets_ = false;
};

}  // namespace FILE_LOCAL
}  // namespace

CheckReport check_door(const LoadedDoor& door, const CheckOptions& options) {
  CheckReport report;
  FILE_LOCAL::FileChecker checker(door, options, report);
  checker.run();
  report.findings = std::move(checker.findings_.listed);
  for (const auto& [file, count] : checker.findings_.unlisted)
    if (count > 0) report.unlisted[file] = count;
  // File by file in the door's order, record by record.
  auto rank = [](const Finding& f) {
    const char* order[] = {kMenuFile, kAnimationFile, kJumpMenuFile, kQuizFile};
    for (int i = 0; i < 4; ++i)
      if (f.file == order[i]) return i;
    return 4;
  };
  std::stable_sort(report.findings.begin(), report.findings.end(),
                   [&](const Finding& a, const Finding& b) {
                     return rank(a) != rank(b) ? rank(a) < rank(b) : a.record < b.record;
                   });
  report.notes.push_back(
      options.ra_dir
          ? "the door also looks for screen files in its current directory (the node's), "
            "which cannot be checked here"
          : "without --ra, the languages' text directories (searched first) and RA's "
            "are not checked; nor is the door's current directory (the node's)");
  return report;
}

}  // namespace setup
