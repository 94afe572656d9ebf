#pragma once
// The subcommands of tavisel-setup, apart from the command line, so that tests
// run them in the process. Each returns the exit code.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace setup {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // check found something wrong
inline constexpr int kExitFailed = 2;    // bad input, unreadable or unwritable files

struct CompileArgs {
  std::string file;       // the description
  std::string dir = ".";  // where the data files go
};
int run_compile(const CompileArgs& args, std::ostream& out, std::ostream& err);

struct DecompileArgs {
  std::string dir;
  std::optional<std::string> output;  // none: standard output; an empty name is refused
  bool other_bytes = true;
};
int run_decompile(const DecompileArgs& args, std::ostream& out, std::ostream& err);

struct CheckArgs {
  std::string dir;
  std::optional<std::string> ra_dir;
  std::string drives;  // the drive map of RA's paths; empty: TAVISEL_DRIVES and RA's place
};
int run_check(const CheckArgs& args, std::ostream& out, std::ostream& err);

// The drive map for RA's DOS paths: drives_option (--drives) when given, else
// TAVISEL_DRIVES with, when RA's directory is given and its drive is not
// mapped, that drive worked out from where the directory is (CONFIG.RA names
// it as a DOS path). nullopt after a message on a malformed map; notes say
// what was worked out, or why not.
std::optional<std::map<char, std::string>> ra_drive_map(const std::optional<std::string>& ra_dir,
                                                        const std::string& drives_option,
                                                        std::vector<std::string>& notes,
                                                        std::ostream& err);

struct InspectArgs {
  std::string file;
  std::string kind;  // empty: by the file's name
};
int run_inspect(const InspectArgs& args, std::ostream& out, std::ostream& err);

// The tool as it was started ("build/tavisel-setup"), for the commands it prints.
inline constexpr const char* kToolName = "tavisel-setup";

struct DemoArgs {
  std::string dir;
  std::string tool = kToolName;
  bool force = false;  // write over what DIR holds
};
int run_demo(const DemoArgs& args, std::ostream& out, std::ostream& err);

struct PreviewArgs {
  std::string menu;
  std::string dir = ".";  // the door's directory
  std::optional<std::string> ra_dir;
  std::string drives;  // as for check
  bool plain = false;  // text only, no colours
  std::string png;     // write the preview as this PNG picture instead
};
int run_preview(const PreviewArgs& args, std::ostream& out, std::ostream& err);

struct PlayArgs {
  std::string dir;          // a demo tree
  std::string door;         // the tavisel program; empty: the one beside this tool
  std::optional<int> port;  // serve callers on 127.0.0.1:port (0: any free port)
  // The caller's character set: cp437, utf-8 or auto; empty: auto when
  // serving, the door's own default for a local call.
  std::string charset;
  std::string tool = kToolName;
};
int run_play(const PlayArgs& args, std::ostream& out, std::ostream& err);

struct NodesCommandArgs {
  std::string ra_dir;   // empty: the RA variable, else the current directory
  std::string sockets;  // empty: TAVISEL_CONSOLE_SOCKET, else none
};
// The node board on standard input and output.
int run_nodes(const NodesCommandArgs& args, std::ostream& err);

}  // namespace setup
