/*
 * Carries out the commands of tavisel-setup. Each run_ function takes its parsed arguments, tests
 * them, hands the work to the parsing, checking, preview or writing code and returns an exit code.
 * Failures are explained on err and give kExitFailed, while results go to out. The commands that
 * follow RA's DOS paths first let ra_drive_map() settle which host directory each drive letter
 * means. Compiling parses and checks everything before it touches the output directory.
 */
#include "commands.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "check.h"
#include "demo.h"
#include "description.h"
#include "file_bytes.h"
#include "node_board.h"
#include "platform/dos_fs.h"
#include "platform/host.h"
#include "preview.h"
#include "preview_png.h"
#include "ra_file_text.h"
#include "records/caller_record.h"
#include "records/ra_config.h"
#include "records/ra_menu_record.h"
#include "records/useron_record.h"
#include "text_helpers.h"

namespace setup {

namespace {
namespace FILE_LOCAL {

// The most a description is read of: far more than any door's menus need.
constexpr size_t kDescriptionLimit = size_t{64} << 20;

// Lets a system message such as "Permission denied" follow a colon within a sentence. Adding 32
// turns an ASCII capital into its small letter.
std::string lower_first(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

// The error_code form does not throw: a path that is missing or cannot be examined simply counts
// as no directory.
bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// Splits a DOS directory ("C:\\RA\\") into its drive letter and components.
std::optional<std::pair<char, std::vector<std::string>>> dos_directory(const std::string& path) {
  // "C:\RA\" gives 'C' and {"RA"}, and "c:\" gives 'C' and no components. A path without a drive
  // letter gives nullopt, since no drive can be worked out from it.
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0])))
    return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  // The added backslash closes the last component when the path does not end in one; empty
  // components from doubled slashes are dropped.
  for (char c : path.substr(2) + "\\") {
    if (c != '\\' && c != '/') {
      part.push_back(c);
    } else if (!part.empty()) {
      parts.push_back(part);
      part.clear();
    }
  }
  return std::make_pair(static_cast<char>(std::toupper(static_cast<unsigned char>(path[0]))),
                        parts);
}

// Case-blind, as DOS names are: "RA" in CONFIG.RA may be "ra" on the host. tolower() needs the
// unsigned casts for characters above 127.
bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The drive of RA's own DOS paths, worked out from where RA's directory is:
// CONFIG.RA names it ("C:\\RA\\"), so the host directory given is that
// path on the drive, and the drive is what is left above it. Added to drives
// unless the map has that drive already; a note says what was worked out or
// why nothing could be.
void add_ra_drive(const std::string& ra_dir, std::map<char, std::string>& drives,
                  std::vector<std::string>& notes) {
  platform::DosFs host;
  auto config_file = host.resolve(with_slash(ra_dir) + "CONFIG.RA");
  // Its one record is all this needs, as the node board reads it.
  auto bytes = config_file.exists
                   ? read_regular_file(config_file.host_path, RaConfig::kSize, Longer::cut).bytes
                   : std::nullopt;
  if (!bytes) return;  // the checks say that CONFIG.RA cannot be read
  RaConfig config;
  // min() keeps the copy inside both buffers: a file shorter than the record fills only the front
  // of it.
  std::copy_n(bytes->data(), std::min(bytes->size(), RaConfig::kSize),
              reinterpret_cast<char*>(config.bytes.data()));
  const std::string system = config.sys_path();
  auto dos = dos_directory(system);
  // Leaves quietly when the path names no drive, or when the map already has that letter: a
  // mapping the user gave is not replaced.
  if (!dos || drives.count(dos->first)) return;
  const char letter = dos->first;
  std::error_code ec;
  // Makes "." or "../ra" a full path, so that there are directory names to compare with those in
  // CONFIG.RA.
  std::filesystem::path dir = std::filesystem::absolute(ra_dir, ec).lexically_normal();
  // The root and the empty part that a trailing slash leaves are not names, and counting them
  // would shift the comparison from the end.
  std::vector<std::string> host_parts;
  for (const auto& part : dir)
    if (!part.empty() && part != "/") host_parts.push_back(part.string());
  const std::vector<std::string>& want = dos->second;
  // Compared from the last name backwards. "C:\BBS\RA\" fits /srv/x/bbs/ra: RA with ra, then BBS
  // with bbs. A DOS path with more names than the host path cannot fit, and the test also keeps
  // the index below from going under 0.
  bool fits = want.size() <= host_parts.size();
  for (size_t i = 0; fits && i < want.size(); ++i)
    fits = same_name(want[want.size() - 1 - i], host_parts[host_parts.size() - 1 - i]);
  const std::string drive = std::string(1, letter) + ":";
  // The map stays without the drive: a wrong guess would send RA's paths to the wrong place, so
  // the note asks for --drives.
  if (!fits) {
    notes.push_back("drive " + drive +
                    " of RA's paths is not known: CONFIG.RA names RA's "
                    "system directory " +
                    cp437_to_display(system) + ", and " + ra_dir +
                    " does not end in it; name the drive with --drives " + letter + "=DIR");
    return;
  }
  // Joins what stands above the matched names, with a slash between names but none at the end:
  // /srv/x/bbs/ra less two names gives /srv/x. When the DOS path takes up every name, the root "/"
  // remains.
  std::string root = "/";
  for (size_t i = 0; i + want.size() < host_parts.size(); ++i)
    root += host_parts[i] + (i + 1 + want.size() < host_parts.size() ? "/" : "");
  drives[letter] = root;
  notes.push_back("drive " + drive + " is taken to be " + root + ", since RA's system directory " +
                  cp437_to_display(system) + " is " + ra_dir + " (--drives to say otherwise)");
}

}  // namespace FILE_LOCAL
}  // namespace

// Takes the map from --drives, or else from the environment setting, and adds RA's own drive where
// it can. nullopt means a map that cannot be parsed, already explained on err; an empty map is a
// valid result.
std::optional<std::map<char, std::string>> ra_drive_map(const std::optional<std::string>& ra_dir,
                                                        const std::string& drives_option,
                                                        std::vector<std::string>& notes,
                                                        std::ostream& err) {
  const bool given = !drives_option.empty();
  auto setting = given ? std::optional<std::string>(drives_option)
                       : platform::environment(platform::DosFs::kDriveSetting);
  std::map<char, std::string> drives;
  // A setting that is present but empty counts as no setting.
  if (setting && !setting->empty()) {
    std::string error;
    auto map = platform::DosFs::parse_drive_map(*setting, error);
    if (!map) {
      // Names the source that was used, so the user knows whether to correct the option or the
      // environment.
      err << "tavisel-setup: " << (given ? "--drives" : platform::DosFs::kDriveSetting) << ": "
          << error << "\n";
      return std::nullopt;
    }
    drives = *map;
  }
  // With --drives the user's map is taken as it is. A map from the environment may still gain RA's
  // drive, if it lacks that letter.
  if (ra_dir && !given) FILE_LOCAL::add_ra_drive(*ra_dir, drives, notes);
  return drives;
}

namespace {
namespace FILE_LOCAL {

void report_files(const LoadedDoor& door, std::ostream& err) {
  for (const FileReport* f : {&door.menus, &door.animations, &door.jump_menus, &door.questions}) {
    if (f->present && !f->readable)
      err << "tavisel-setup: cannot read " << f->path << ": " << f->why << "\n";
    if (f->stray_bytes)
      err << "warning: " << f->path << " ends with " << f->stray_bytes
          << " bytes that are not a whole record; they are left out\n";
  }
}

}  // namespace FILE_LOCAL
}  // namespace

// The steps go from harmless to lasting: read, parse, check, then create the directory and write.
// A parse error or a fatal finding ends it before anything on disk has changed; warnings are shown
// and the files are still written.
int run_compile(const CompileArgs& args, std::ostream& out, std::ostream& err) {
  if (args.dir.empty()) {
    err << "tavisel-setup: -o names no directory (an empty name): give the directory to write "
           "the data files to, or leave -o out for the current directory\n";
    return kExitFailed;
  }
  const FileBytes text = read_regular_file(args.file, FILE_LOCAL::kDescriptionLimit);
  if (!text.bytes) {
    err << "tavisel-setup: cannot read " << args.file << ": " << text.why << "\n";
    return kExitFailed;
  }
  ParseResult parsed = parse_description(*text.bytes, args.file);
  if (!parsed.ok()) {
    // Shows every parse error at once, so that a description can be corrected in one go.
    for (const std::string& e : parsed.errors) err << e << "\n";
    err << "tavisel-setup: nothing written\n";
    return kExitFailed;
  }
  // Checks the data as if its files were already written: a list without records counts as a
  // missing file.
  std::vector<Finding> findings = check_records(parsed.data, files_written_for(parsed.data));
  if (parsed.data.menus.empty())
    err << "warning: the description has no [[menu]]: " << kMenuFile
        << " is not written, and the door needs one with the caller's menu in it\n";
  bool fatal = false;
  for (const Finding& f : findings) {
    // A menu's finding names its place in the description, as a parse error does.
    auto line = parsed.menu_lines.end();
    // Looks first for the line of the entry, then for that of its menu, stored under entry 0. A
    // finding on record 3, entry 2 with no line of its own thus points to where menu 3 stands.
    if (f.file == kMenuFile && f.record > 0) {
      line = parsed.menu_lines.find({f.record, f.entry});
      if (line == parsed.menu_lines.end() || line->second <= 0)
        line = parsed.menu_lines.find({f.record, 0});
    }
    // Findings about other files, or about a whole file, still have end() here and are printed
    // without a line number.
    if (line != parsed.menu_lines.end() && line->second > 0)
      err << args.file << ":" << line->second << ": ";
    err << (f.fatal ? "error: " : "warning: ") << f.text() << "\n";
    // Goes on through the list after a fatal finding, so that the user sees the rest too.
    fatal = fatal || f.fatal;
  }
  if (fatal) {
    err << "tavisel-setup: nothing written\n";
    return kExitFailed;
  }
  std::error_code ec;
  // Something of another kind with this name gets its own message, clearer than a failed attempt
  // to create the directory.
  if (std::filesystem::exists(args.dir, ec) && !FILE_LOCAL::is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  // create_directories() also returns false when the directory is there already, so it is called
  // only when it is not.
  if (!FILE_LOCAL::is_directory(args.dir) && !std::filesystem::create_directories(args.dir, ec)) {
    err << "tavisel-setup: cannot create " << args.dir << ": "
        << FILE_LOCAL::lower_first(ec.message()) << "\n";
    return kExitFailed;
  }
  // What was written is named even if another file failed; the exit code still reports the
  // failure.
  WriteReport written = write_door_files(parsed.data, args.dir);
  for (const std::string& w : written.written) out << "wrote " << w << "\n";
  for (const std::string& n : written.notes) err << "note: " << n << "\n";
  for (const std::string& e : written.errors) err << "tavisel-setup: " << e << "\n";
  return written.ok() ? kExitOk : kExitFailed;
}

// Writes a description of the whole set or none: if any file that is there cannot be read, no text
// is produced, since it would lack that file's records.
int run_decompile(const DecompileArgs& args, std::ostream& out, std::ostream& err) {
  if (args.output && args.output->empty()) {
    err << "tavisel-setup: -o names no file (an empty name): give the file to write the "
           "description to, or leave -o out for standard output\n";
    return kExitFailed;
  }
  if (!FILE_LOCAL::is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  LoadedDoor door = read_door_files(args.dir);
  FILE_LOCAL::report_files(door, err);
  bool any = false, unreadable = false;
  for (const FileReport* f : {&door.menus, &door.animations, &door.jump_menus, &door.questions}) {
    any = any || f->present;
    unreadable = unreadable || (f->present && !f->readable);
  }
  // A directory with none of the four files is most likely the wrong one, so this is a failure and
  // not an empty description.
  if (!any) {
    err << "tavisel-setup: " << args.dir
        << " holds none of TAVISEL.DAT, ANIMATE.DAT, menus.dat, POPQUIZ.DAT\n";
    return kExitFailed;
  }
  // report_files() has already said which file and why.
  if (unreadable) return kExitFailed;
  for (const std::string& w : describe_warnings(door.data)) err << "warning: " << w << "\n";
  DescribeOptions options;
  options.other_bytes = args.other_bytes;
  std::string text = describe(door.data, options);
  if (!args.output) {
    out << text;
    return kExitOk;
  }
  // Cleared so that the reason shown belongs to this open or write and not to some earlier call.
  errno = 0;
  std::ofstream file(*args.output, std::ios::binary | std::ios::trunc);
  file << text;
  // Forces the buffered text out before the stream is tested: a full disk may show only now.
  file.flush();
  if (!file) {
    err << "tavisel-setup: cannot write " << *args.output << reason_suffix(errno) << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

// Problems found are a result, not a failure: they go to out and give kExitProblems. kExitFailed
// is left for a check that could not start.
int run_check(const CheckArgs& args, std::ostream& out, std::ostream& err) {
  if (!FILE_LOCAL::is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  std::vector<std::string> drive_notes;
  auto drives = ra_drive_map(args.ra_dir, args.drives, drive_notes, err);
  if (!drives) return kExitFailed;
  CheckOptions options;
  options.door_dir = args.dir;
  options.ra_dir = args.ra_dir;
  options.drives = *drives;
  CheckReport report = check_door(read_door_files(args.dir), options);
  // Put before the notes of the checks, since what the drives were taken to be explains what
  // follows.
  report.notes.insert(report.notes.begin(), drive_notes.begin(), drive_notes.end());
  // The door finds nothing on a drive mapped to no directory: a problem of the map.
  const std::string map_name = args.drives.empty() ? platform::DosFs::kDriveSetting : "--drives";
  // Kept apart and then placed ahead of the other findings: a drive without a directory may be the
  // cause of files reported as not found.
  std::vector<Finding> map_problems;
  for (const auto& [letter, dir] : *drives) {
    if (FILE_LOCAL::is_directory(dir)) continue;
    std::error_code ec;
    const bool there = std::filesystem::exists(dir, ec);
    map_problems.push_back({map_name, "",
                            "drive " + std::string(1, letter) + ": is mapped to " + dir +
                                (there ? ", which is not a directory" : ", which does not exist") +
                                ": nothing on " + std::string(1, letter) + ": can be found"});
  }
  report.findings.insert(report.findings.begin(), map_problems.begin(), map_problems.end());
  // Listed findings, those of the map included; the loop over unlisted adds the ones that were
  // merely counted.
  size_t total = report.findings.size();
  for (const Finding& f : report.findings) out << f.text() << "\n";
  for (const auto& [file, count] : report.unlisted) {
    out << file << ": " << count << " more " << (count == 1 ? "problem" : "problems")
        << " not listed (a damaged or foreign file?)\n";
    total += count;
  }
  for (const std::string& n : report.notes) out << "note: " << n << "\n";
  // What could not be checked may hide a problem: never "No problems found".
  const std::string unchecked = report.not_checked == 0
                                    ? ""
                                    : "; " + std::to_string(report.not_checked) +
                                          (report.not_checked == 1 ? " check" : " checks") +
                                          " could not be made (the notes say which)";
  // Success needs both no problem and no check left out. With 0 problems and 2 checks not made,
  // the text says so and the code is kExitProblems, so a script does not take it for a full pass.
  if (total == 0 && report.not_checked == 0) {
    out << "No problems found.\n";
    return kExitOk;
  }
  if (total == 0)
    out << "No problems found in what could be checked" << unchecked << ".\n";
  else
    out << total << (total == 1 ? " problem" : " problems") << " found" << unchecked << ".\n";
  return kExitProblems;
}

int run_inspect(const InspectArgs& args, std::ostream& out, std::ostream& err) {
  // --as wins over the file name, so a renamed file can still be shown.
  std::optional<InspectKind> kind =
      args.kind.empty() ? inspect_kind_for(args.file) : inspect_kind_by_word(args.kind);
  if (!kind) {
    err << "tavisel-setup: "
        << (args.kind.empty() ? "cannot tell what " + args.file + " is from its name"
                              : "unknown kind \"" + args.kind + "\"")
        << "; use --as mnu, --as exitinfo or --as useron\n";
    return kExitFailed;
  }
  const FileBytes read = read_regular_file(args.file, inspect_size_limit(*kind));
  const std::optional<std::string>& bytes = read.bytes;
  if (!bytes) {
    err << "tavisel-setup: cannot read " << args.file << ": " << read.why << "\n";
    return kExitFailed;
  }
  // Without --as the kind came from the name, and there is no choice of the user's to question.
  if (!args.kind.empty()) {
    // Any bytes can be shown as any kind: say when they are unlikely to be one.
    static constexpr const char* kNames[] = {"a menu file", "EXITINFO.BBS", "USERON.BBS"};
    // Indexed by the enumerator's value: the order of kNames must follow that of InspectKind, or
    // the warnings name the wrong kind.
    const char* name = kNames[static_cast<int>(*kind)];
    const std::optional<InspectKind> by_name = inspect_kind_for(args.file);
    const size_t record = *kind == InspectKind::menu     ? RaMenuRecord::kSize
                          : *kind == InspectKind::useron ? UseronRecord::kSize
                                                         : CallerRecord::kSize;
    // EXITINFO.BBS is a single record and must match its size exactly. The other two hold a row of
    // records, so any whole number of them fits, but not an empty file.
    const bool fits = *kind == InspectKind::exitinfo
                          ? bytes->size() == record
                          : !bytes->empty() && bytes->size() % record == 0;
    // At most one warning: a name that speaks for another kind comes before a size that does not
    // fit. The file is shown in either case.
    if (by_name && *by_name != *kind)
      err << "warning: " << args.file << " is by its name " << kNames[static_cast<int>(*by_name)]
          << "; shown as " << name << ", as --as asks\n";
    else if (!fits)
      err << "warning: " << args.file << " is " << bytes->size() << " bytes, "
          << (*kind == InspectKind::exitinfo
                  ? "not the " + std::to_string(record) + " of EXITINFO.BBS"
                  : "not a whole number of " + std::to_string(record) + "-byte records")
          << ": it may not be " << name << "; shown as one, as --as asks\n";
  }
  out << inspect(*kind, *bytes);
  return kExitOk;
}

int run_demo(const DemoArgs& args, std::ostream& out, std::ostream& err) {
  if (args.dir.empty()) {
    err << "tavisel-setup: a directory must be named: the demo's tree is written there\n";
    return kExitFailed;
  }
  std::error_code ec;
  // An existing directory with something in it is refused unless --force is given. An iterator
  // that equals the end iterator from the start means an empty directory.
  if (FILE_LOCAL::is_directory(args.dir) && !args.force &&
      std::filesystem::directory_iterator(args.dir, ec) != std::filesystem::directory_iterator()) {
    err << "tavisel-setup: " << args.dir
        << " is not empty; the demo would write over its RA tree (--force writes it anyway)\n";
    return kExitFailed;
  }
  // Asked first because create_directories() returns false for a directory that exists, which is
  // no error here.
  if (!std::filesystem::exists(args.dir, ec) &&
      !std::filesystem::create_directories(args.dir, ec)) {
    err << "tavisel-setup: cannot create " << args.dir << ": "
        << FILE_LOCAL::lower_first(ec.message()) << "\n";
    return kExitFailed;
  }
  DemoReport report = write_demo_tree(args.dir);
  // The first failure says why; the same reason for every other file says nothing more.
  if (!report.errors.empty()) err << "tavisel-setup: " << report.errors.front() << "\n";
  // size() - 1 leaves out the failure just shown: with 5 errors, the message speaks of 4 more
  // files.
  if (report.errors.size() > 1)
    err << "tavisel-setup: " << report.errors.size() - 1 << " more files could not be written\n";
  if (!report.ok()) return kExitFailed;
  // Built from the same directory as the tree, so that the paths printed are those of the files
  // just written.
  DemoLayout layout(args.dir);
  out << "Wrote the demo BBS (" << report.written.size() << " files) in " << layout.root << ":\n"
      << "  " << layout.ra_dir()
      << "  RA's files (CONFIG.RA, the menus, ...), drive C: = " << layout.root << "\n"
      << "  " << layout.node_dir(1) << "  node 1: EXITINFO.BBS for a local caller in MAIN\n"
      << "  " << layout.door_dir() << "  the door's data files and screens\n"
      << "Run it:  " << args.tool << " play " << layout.root << "\n";
  return kExitOk;
}

int run_preview(const PreviewArgs& args, std::ostream& out, std::ostream& err) {
  if (!FILE_LOCAL::is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  std::vector<std::string> drive_notes;
  auto drives = ra_drive_map(args.ra_dir, args.drives, drive_notes, err);
  if (!drives) return kExitFailed;
  // Notes go to err, so that out holds just the picture and can be sent to a file.
  for (const std::string& n : drive_notes) err << "note: " << n << "\n";
  PreviewOptions options;
  options.menu = args.menu;
  options.door_dir = args.dir;
  options.ra_dir = args.ra_dir;
  options.drives = *drives;
  PreviewResult result = preview_menu(options);
  if (!result.ok) {
    err << "tavisel-setup: " << result.error << "\n";
    return kExitFailed;
  }
  if (!result.note.empty()) err << "note: " << result.note << "\n";
  if (!args.png.empty()) {
    std::string error;
    if (!write_screen_png(result.screen, args.png, error)) {
      err << "tavisel-setup: " << error << "\n";
      return kExitFailed;
    }
    out << "wrote " << args.png << " (" << kPngCellWidth * platform::TextScreen::kColumns << "x"
        << kPngCellHeight * platform::TextScreen::kRows << ")\n";
    return kExitOk;
  }
  out << screen_as_text(result.screen, !args.plain);
  return kExitOk;
}

int run_nodes(const NodesCommandArgs& args, std::ostream& err) {
  // Both are needed, as the board reads keys from one and draws on the other; a pipe on either
  // side is refused.
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    err << "tavisel-setup: the node board needs a terminal\n";
    return kExitFailed;
  }
  std::vector<std::string> notes;  // a drive made up for RA's directory says nothing here
  // Holds a directory from --ra alone. One from the RA variable may be a DOS path, which needs the
  // drive map first and so cannot help to make it.
  const auto given = args.ra_dir.empty() ? std::nullopt : std::optional<std::string>(args.ra_dir);
  auto drives = ra_drive_map(given, {}, notes, err);
  if (!drives) return kExitFailed;
  NodesArgs board;
  board.drives = *drives;
  // RA's directory as the door finds it: --ra, else the RA variable (a DOS
  // path, through the drive map), else here.
  std::string ra = args.ra_dir.empty() ? platform::environment("RA").value_or("") : args.ra_dir;
  while (ra.size() > 1 && (ra.back() == '/' || ra.back() == '\\')) ra.pop_back();
  // The trimming above stops at one character, so "/" stays whole; an empty name here means that
  // neither --ra nor the variable gave a directory.
  if (ra.empty()) ra = ".";
  // Turns the name into a host path through the finished map; the board is given that path and not
  // the DOS one.
  const auto resolved = platform::DosFs(*drives).resolve(ra);
  if (resolved.error != 0) {
    err << "tavisel-setup: RA's directory " << ra << ": " << resolved.message << "\n";
    return kExitFailed;
  }
  board.ra_dir = resolved.host_path;
  // The option comes before the variable. With neither, an empty string is passed on.
  board.sockets = args.sockets.empty()
                      ? platform::environment("TAVISEL_CONSOLE_SOCKET").value_or("")
                      : args.sockets;
  return node_board(board, STDIN_FILENO, STDOUT_FILENO, err);
}

}  // namespace setup
