#pragma once
// The demo BBS tree: RA's files, one node and the door's directory, written
// from the demo sources built into the tool.
//
//   DIR/RA/      CONFIG.RA, MODEM.RA, LANGUAGE.RA, ENGLISH.RAL, USERON.BBS,
//                LIMITS.RA, MENUS/*.MNU (GLOBALRA.MNU too), TXT/*.ASC
//   DIR/NODE1/   EXITINFO.BBS, DORINFO1.DEF: the node's start directory
//   DIR/DOOR/    TAVISEL.DAT, ANIMATE.DAT, menus.dat, POPQUIZ.DAT, *.MUS,
//                the menu screens (*.ANS, *.ASC) and the animation file
//
// RA's files name their places as DOS paths on drive C:, which stands for DIR
// (TAVISEL_DRIVES=C=DIR).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/caller_record.h"
#include "records/ra_menu_record.h"

namespace setup {

inline constexpr const char* kDemoTopMenu = "MAIN";
inline constexpr const char* kDemoCaller = "Demo Caller";
inline constexpr const char* kDemoRaDir = "C:\\RA\\";
inline constexpr const char* kDemoMenuDir = "C:\\RA\\MENUS\\";
inline constexpr const char* kDemoTextDir = "C:\\RA\\TXT\\";
inline constexpr const char* kDemoDoorCommand = "C:\\DOOR\\TAVISEL.EXE";

// Host places in a demo tree.
struct DemoLayout {
  explicit DemoLayout(const std::string& dir);
  std::string root;  // absolute, with its trailing "/"
  std::string ra_dir() const { return root + "RA/"; }
  std::string menu_dir() const { return root + "RA/MENUS/"; }
  std::string text_dir() const { return root + "RA/TXT/"; }
  std::string door_dir() const { return root + "DOOR/"; }
  std::string node_dir(int node) const { return root + "NODE" + std::to_string(node) + "/"; }
  // The drive map the door and the tools use for the tree's DOS paths.
  std::string drive_map() const { return "C=" + root; }
};

// One RA menu as the demo's ra.toml describes it.
struct DemoRaMenu {
  std::string name;
  std::vector<RaMenuRecord> records;  // the header first
};

// The RA menus of ra.toml; nullopt and the mistakes in errors when it does not parse.
std::optional<std::vector<DemoRaMenu>> parse_demo_ra_menus(std::string_view text,
                                                           std::vector<std::string>& errors);

// The caller of the demo: a local call (speed 0) on node 1 in menu MAIN.
CallerRecord demo_caller_record();
// Turns a caller record into a remote ANSI call at 38400 bps under another name.
void make_remote_caller(CallerRecord& record, std::string_view name);
// DORINFO1.DEF for a call: COM0 for a local one, COM1 for a remote one.
std::string demo_dorinfo(const CallerRecord& record);
// The USERON.BBS record of a caller on a line.
std::string demo_useron_record(const CallerRecord& record, int line);

// What RA's files and the node hold, by host path below the root.
struct DemoFile {
  std::string path;  // "RA/CONFIG.RA"
  std::string bytes;
};
std::vector<DemoFile> demo_ra_files(const std::vector<DemoRaMenu>& menus);

// A screen for callers without ANSI: the ANSI file without its escape
// sequences, a clear screen as a form feed.
std::string ansi_to_plain(std::string_view ansi);

struct DemoReport {
  std::vector<std::string> written;  // host paths
  std::vector<std::string> errors;
  bool ok() const { return errors.empty(); }
};

// Writes the whole tree into dir (created when missing); files of the tree
// that are there already are replaced.
DemoReport write_demo_tree(const std::string& dir);

// Replaces a file by writing a new one beside it and renaming it into place.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& error);
std::optional<std::string> read_whole_file(const std::string& path);

}  // namespace setup
