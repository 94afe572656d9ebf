#include "commands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "check.h"
#include "demo.h"
#include "description.h"
#include "inspect.h"
#include "platform/dos_fs.h"
#include "platform/host.h"
#include "preview.h"

namespace setup {

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

// The drive map of RA's DOS paths, from the same setting the door reads.
std::optional<std::map<char, std::string>> drive_map(std::ostream& err) {
  auto setting = platform::environment(platform::DosFs::kDriveSetting);
  if (!setting || setting->empty()) return std::map<char, std::string>{};
  std::string error;
  auto map = platform::DosFs::parse_drive_map(*setting, error);
  if (!map) err << "tavisel-setup: " << platform::DosFs::kDriveSetting << ": " << error << "\n";
  return map;
}

void report_files(const LoadedDoor& door, std::ostream& err) {
  for (const FileReport* f : {&door.menus, &door.animations, &door.jump_menus, &door.questions}) {
    if (f->present && !f->readable) err << "tavisel-setup: cannot read " << f->path << "\n";
    if (f->stray_bytes)
      err << "warning: " << f->path << " ends with " << f->stray_bytes
          << " bytes that are not a whole record; they are left out\n";
  }
}

}  // namespace

int run_compile(const CompileArgs& args, std::ostream& out, std::ostream& err) {
  auto text = read_file(args.file);
  if (!text) {
    err << "tavisel-setup: cannot read " << args.file << "\n";
    return kExitFailed;
  }
  ParseResult parsed = parse_description(*text, args.file);
  if (!parsed.ok()) {
    for (const std::string& e : parsed.errors) err << e << "\n";
    err << "tavisel-setup: nothing written\n";
    return kExitFailed;
  }
  if (!is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  for (const Finding& f : check_records(parsed.data, files_written_for(parsed.data)))
    err << "warning: " << f.text() << "\n";
  WriteReport written = write_door_files(parsed.data, args.dir);
  for (const std::string& w : written.written) out << "wrote " << w << "\n";
  for (const std::string& n : written.notes) err << "note: " << n << "\n";
  for (const std::string& e : written.errors) err << "tavisel-setup: " << e << "\n";
  return written.ok() ? kExitOk : kExitFailed;
}

int run_decompile(const DecompileArgs& args, std::ostream& out, std::ostream& err) {
  if (!is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  LoadedDoor door = read_door_files(args.dir);
  report_files(door, err);
  bool any = false, unreadable = false;
  for (const FileReport* f : {&door.menus, &door.animations, &door.jump_menus, &door.questions}) {
    any = any || f->present;
    unreadable = unreadable || (f->present && !f->readable);
  }
  if (!any) {
    err << "tavisel-setup: " << args.dir
        << " holds none of TAVISEL.DAT, ANIMATE.DAT, menus.dat, POPQUIZ.DAT\n";
    return kExitFailed;
  }
  if (unreadable) return kExitFailed;
  for (const std::string& w : describe_warnings(door.data)) err << "warning: " << w << "\n";
  DescribeOptions options;
  options.other_bytes = args.other_bytes;
  std::string text = describe(door.data, options);
  if (args.output.empty()) {
    out << text;
    return kExitOk;
  }
  std::ofstream file(args.output, std::ios::binary | std::ios::trunc);
  file << text;
  file.flush();
  if (!file) {
    err << "tavisel-setup: cannot write " << args.output << "\n";
    return kExitFailed;
  }
  return kExitOk;
}

int run_check(const CheckArgs& args, std::ostream& out, std::ostream& err) {
  if (!is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  auto drives = drive_map(err);
  if (!drives) return kExitFailed;
  CheckOptions options;
  options.door_dir = args.dir;
  options.ra_dir = args.ra_dir;
  options.drives = *drives;
  CheckReport report = check_door(read_door_files(args.dir), options);
  for (const Finding& f : report.findings) out << f.text() << "\n";
  for (const std::string& n : report.notes) out << "note: " << n << "\n";
  if (report.findings.empty()) {
    out << "No problems found.\n";
    return kExitOk;
  }
  out << report.findings.size() << (report.findings.size() == 1 ? " problem" : " problems")
      << " found.\n";
  return kExitProblems;
}

int run_inspect(const InspectArgs& args, std::ostream& out, std::ostream& err) {
  std::optional<InspectKind> kind =
      args.kind.empty() ? inspect_kind_for(args.file) : inspect_kind_by_word(args.kind);
  if (!kind) {
    err << "tavisel-setup: "
        << (args.kind.empty() ? "cannot tell what " + args.file + " is from its name"
                              : "unknown kind \"" + args.kind + "\"")
        << "; use --as mnu, --as exitinfo or --as useron\n";
    return kExitFailed;
  }
  auto bytes = read_file(args.file);
  if (!bytes) {
    err << "tavisel-setup: cannot read " << args.file << "\n";
    return kExitFailed;
  }
  out << inspect(*kind, *bytes);
  return kExitOk;
}

int run_demo(const DemoArgs& args, std::ostream& out, std::ostream& err) {
  DemoReport report = write_demo_tree(args.dir);
  for (const std::string& e : report.errors) err << "tavisel-setup: " << e << "\n";
  if (!report.ok()) return kExitFailed;
  DemoLayout layout(args.dir);
  out << "Wrote the demo BBS (" << report.written.size() << " files) in " << layout.root << ":\n"
      << "  " << layout.ra_dir()
      << "  RA's files (CONFIG.RA, the menus, ...), drive C: = " << layout.root << "\n"
      << "  " << layout.node_dir(1) << "  node 1: EXITINFO.BBS for a local caller in MAIN\n"
      << "  " << layout.door_dir() << "  the door's data files and screens\n"
      << "Run it:  tavisel-setup play " << layout.root << "\n";
  return kExitOk;
}

int run_preview(const PreviewArgs& args, std::ostream& out, std::ostream& err) {
  if (!is_directory(args.dir)) {
    err << "tavisel-setup: " << args.dir << " is not a directory\n";
    return kExitFailed;
  }
  auto drives = drive_map(err);
  if (!drives) return kExitFailed;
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
  out << screen_as_text(result.screen, !args.plain);
  if (!result.note.empty()) err << "note: " << result.note << "\n";
  return kExitOk;
}

}  // namespace setup
