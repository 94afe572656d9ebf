// tavisel-setup: turns a readable description into the door's data files and
// back, checks a door directory, shows RA's files as text, previews a menu,
// and writes and plays a demo BBS.
#include <CLI/CLI.hpp>
#include <charconv>
#include <exception>
#include <iostream>

#include "commands.h"
#include "console_attach.h"

namespace {
namespace FILE_LOCAL {

int run(int argc, char** argv) {
  CLI::App app{
      "tavisel-setup: the sysop's tool for the tavisel door's data files (TAVISEL.DAT, "
      "ANIMATE.DAT, menus.dat, POPQUIZ.DAT), and a demo BBS to try it in.\nExit codes: 0 done, 1 "
      "check found problems or could not make every check, 2 failed."};
  app.set_version_flag("--version", "tavisel-setup 3.60");
  app.require_subcommand(1);

  setup::CompileArgs compile;
  auto* compile_cmd = app.add_subcommand(
      "compile",
      "Turn a description (TOML) into TAVISEL.DAT, ANIMATE.DAT, menus.dat and POPQUIZ.DAT");
  compile_cmd->add_option("FILE", compile.file, "The description")->required();
  compile_cmd->add_option("-o,--output", compile.dir, "Directory to write the data files to")
      ->capture_default_str();

  setup::DecompileArgs decompile;
  auto* decompile_cmd =
      app.add_subcommand("decompile", "Print the data files of a door directory as a description");
  decompile_cmd->add_option("DIR", decompile.dir, "The door's directory")->required();
  std::string decompile_output;
  decompile_cmd->add_option("-o,--output", decompile_output, "Write the description to this file");
  bool clean = false;
  decompile_cmd->add_flag(
      "--clean", clean,
      "Leave out the bytes no field covers (other_bytes); they become 0 when compiled");

  setup::CheckArgs check;
  std::string ra_dir;
  auto* check_cmd = app.add_subcommand(
      "check", "Report everything in a door directory that would make the door misbehave");
  check_cmd->add_option("DIR", check.dir, "The door's directory")->required();
  check_cmd->add_option(
      "--ra", ra_dir,
      "RA's system directory (holding CONFIG.RA): look in RA's text directory for screen "
      "files and check RA's menus. RA's DOS paths are mapped through TAVISEL_DRIVES, and the "
      "drive of RA's system directory, when not mapped, is worked out from where RA's "
      "directory is");
  check_cmd->add_option("--drives", check.drives,
                        "The drive map of RA's DOS paths, as TAVISEL_DRIVES writes it "
                        "(C=/srv/bbs/c,D=...), instead of TAVISEL_DRIVES and the drive worked "
                        "out from --ra; a drive mapped to no directory is a problem");

  setup::InspectArgs inspect;
  auto* inspect_cmd = app.add_subcommand(
      "inspect", "Show an RA file as text: a .MNU file, EXITINFO.BBS or USERON.BBS");
  inspect_cmd->add_option("FILE", inspect.file, "The file")->required();
  inspect_cmd->add_option("--as", inspect.kind,
                          "What the file is (mnu, exitinfo, useron); by default its name says");

  setup::DemoArgs demo;
  auto* demo_cmd = app.add_subcommand(
      "demo",
      "Write a complete demo BBS tree into DIR: RA's files (CONFIG.RA, MODEM.RA, LANGUAGE.RA, "
      "LIMITS.RA, USERON.BBS, the menus), node 1 with a local caller, and the door's files");
  demo_cmd->add_option("DIR", demo.dir, "Where to write the tree (created when missing)")
      ->required();
  demo_cmd->add_flag("--force", demo.force,
                     "Write the tree even when DIR is not empty, over the files of the same names");

  setup::PreviewArgs preview;
  std::string preview_ra;
  auto* preview_cmd = app.add_subcommand(
      "preview",
      "Show a menu as the caller first sees it (its screen, the entries, the bar on the first "
      "entry), drawn by the door's own code");
  preview_cmd->add_option("MENU", preview.menu, "The RA menu's name, as in TAVISEL.DAT")
      ->required();
  preview_cmd->add_option("DIR", preview.dir, "The door's directory (TAVISEL.DAT and the screens)")
      ->capture_default_str();
  preview_cmd->add_option(
      "--ra", preview_ra,
      "RA's system directory (holding CONFIG.RA): screens are looked for in RA's text "
      "directory too; RA's DOS paths are mapped as for check --ra");
  preview_cmd->add_option("--drives", preview.drives,
                          "The drive map of RA's DOS paths, as for check");
  preview_cmd->add_flag("--plain", preview.plain, "Characters only, without colours");
  preview_cmd->add_option(
      "--png", preview.png,
      "Write the preview as a PNG picture (720x400, the IBM VGA font, rendered by "
      "libansilove) to this file instead of showing it");

  setup::PlayArgs play;
  int port = -1;
  auto* play_cmd = app.add_subcommand(
      "play",
      "Run the door on a demo tree the way RA runs it: a local call in this terminal, and "
      "between the door's runs what RA would do with TTMP01.MNU, until the caller leaves");
  play_cmd->add_option("DIR", play.dir, "The demo tree (written by tavisel-setup demo)")
      ->required();
  play_cmd->add_option("--door", play.door,
                       "The tavisel program (default: the one beside this tool)");
  play_cmd
      ->add_option(
          "--serve", port,
          "Serve the demo on 127.0.0.1:PORT (loopback only; 0 picks a free port): one call "
          "per connection, the socket as the caller's line; Ctrl-C stops")
      ->check(CLI::Validator(
          [](const std::string& value) -> std::string {
            int n = -1;
            auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (ec == std::errc() && end == value.data() + value.size() && n >= 0 && n <= 65535)
              return {};
            return "the port must be a number from 0 to 65535, not " + value;
          },
          "a port from 0 to 65535"));
  play_cmd
      ->add_option("--charset", play.charset,
                   "The caller's character set: cp437, utf-8, or auto (the default with --serve: "
                   "UTF-8 for a client whose telnet terminal type is xterm-like, code page 437 for "
                   "ANSI, ANSI-BBS, SyncTERM and the rest; the choice is in the server's output)")
      ->check(CLI::IsMember({"cp437", "utf-8", "auto"}));

  setup::ConsoleArgs console;
  auto* console_cmd = app.add_subcommand(
      "console",
      "Watch and take over a running door from this terminal: the door's console socket "
      "(TAVISEL_CONSOLE_SOCKET) shows its screen and status line here, and the keys typed here "
      "are the sysop's keys; Ctrl-] detaches, the call goes on");
  console_cmd->add_option("PATH", console.path, "The door's console socket")->required();
  console_cmd->add_flag(
      "--follow", console.follow,
      "Stay when the door's run ends and attach to its next run at PATH (RA runs the door "
      "afresh after every menu choice), until Ctrl-], a signal, the end of the call it attached "
      "to (the server's marker of it beside PATH, its name ending in .call, gone or naming "
      "another call), or the directory of PATH (the node's) gone with its call");

  setup::NodesCommandArgs nodes;
  auto* nodes_cmd = app.add_subcommand(
      "nodes",
      "A full-screen board of every node of the BBS in this terminal, live: who is on each line "
      "(USERON.BBS), what they do (the activity files), and the door's menu, time left, idle time "
      "and watchers where a door listens on a console socket. Up and Down choose a node; Enter "
      "watches and takes it over (as console --follow; Ctrl-] comes back), C chats with the "
      "caller, M leaves a node message, H hangs up after a confirmation, Q leaves");
  nodes_cmd->add_option("--ra", nodes.ra_dir,
                        "RA's system directory (USERON.BBS, CONFIG.RA); default: the RA variable "
                        "(mapped through TAVISEL_DRIVES), else the current directory");
  nodes_cmd->add_option(
      "--sockets", nodes.sockets,
      "Where the doors' console sockets are: a path with %N for the node number in its file name "
      "or in the name of the node directory that holds it (as TAVISEL_CONSOLE_SOCKET), a "
      "directory of sockets, or one socket; default: TAVISEL_CONSOLE_SOCKET");

  // CLI11 would only say that a subcommand is required.
  std::string names;
  bool known = false;
  for (const CLI::App* sub : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + sub->get_name();
    known = known || (argc > 1 && sub->get_name() == argv[1]);
  }
  if (argc > 1 && argv[1][0] != '-' && !known) {
    std::cerr << "tavisel-setup: there is no subcommand \"" << argv[1] << "\"; the subcommands are "
              << names << "\n";
    return setup::kExitFailed;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : setup::kExitFailed;
  }
  try {
    if (compile_cmd->parsed()) return setup::run_compile(compile, std::cout, std::cerr);
    if (decompile_cmd->parsed()) {
      decompile.other_bytes = !clean;
      if (decompile_cmd->count("--output") > 0) decompile.output = decompile_output;
      return setup::run_decompile(decompile, std::cout, std::cerr);
    }
    if (check_cmd->parsed()) {
      if (!ra_dir.empty()) check.ra_dir = ra_dir;
      return setup::run_check(check, std::cout, std::cerr);
    }
    if (console_cmd->parsed()) return setup::run_console(console, std::cerr);
    if (nodes_cmd->parsed()) return setup::run_nodes(nodes, std::cerr);
    if (inspect_cmd->parsed()) return setup::run_inspect(inspect, std::cout, std::cerr);
    // The commands the tool prints are run as it was.
    const std::string tool = argc > 0 && argv[0][0] != '\0' ? argv[0] : setup::kToolName;
    if (demo_cmd->parsed()) {
      demo.tool = tool;
      return setup::run_demo(demo, std::cout, std::cerr);
    }
    if (play_cmd->parsed()) {
      play.tool = tool;
      if (port >= 0) play.port = port;
      return setup::run_play(play, std::cout, std::cerr);
    }
    if (preview_cmd->parsed()) {
      if (!preview_ra.empty()) preview.ra_dir = preview_ra;
      return setup::run_preview(preview, std::cout, std::cerr);
    }
  } catch (const std::exception& e) {
    std::cerr << "tavisel-setup: " << e.what() << "\n";
    return setup::kExitFailed;
  }
  return setup::kExitFailed;
}

}  // namespace FILE_LOCAL
}  // namespace

int main(int argc, char** argv) {
  try {
    return FILE_LOCAL::run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "tavisel-setup: " << e.what() << "\n";
  } catch (...) {
    std::cerr << "tavisel-setup: unexpected failure\n";
  }
  return setup::kExitFailed;
}
