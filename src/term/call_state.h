#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/useron_record.h"

// node_number when no node could be told: no file named by node is touched.
constexpr uint8_t kNodeUnknown = 0;

// Call-wide switches derived from the caller record and RA's files.

struct CallState {
  bool door_started = false;
  bool local_mode = false;
  bool ansi_mode = false;
  bool avatar_mode = false;
  uint8_t node_number = 1;
  uint8_t com_port = 0;
  int32_t useron_index = -1;
  UseronRecord useron_record;  // this caller's USERON.BBS entry, as read at start-up
  bool time_frozen = false;
  bool sysop_busy = false;
  std::string exitinfo_path;
  bool exitinfo_loaded = false;
  bool exitinfo_written = false;
  bool exitinfo_write_failed = false;  // reported once; the exit sequence still tries again
  // The file's bytes as last read, while the door has not written it since.
  std::string exitinfo_as_read;
  // While set, files the door writes at start-up are made durable later, all
  // at once (before the caller's first key is taken): the first screen need
  // not wait for the disk.
  bool sync_later = false;
  std::vector<std::string> unsynced_files;  // written, not yet flushed to disk
  std::vector<std::string> remove_later;    // moved aside at start-up, removed with the flush
};

// What start-up found of the BBS.
enum class BbsState : uint8_t {
  remote_access = 0,  // RA found and configured
  none = 2,           // no usable BBS
};

// The door layer's directories and detection state.
struct DoorLayer {
  std::string home_dir;   // directory of the program file, with its separator
  std::string start_dir;  // current directory at start, with its separator
  std::string ra_dir;     // RA's system directory
  BbsState bbs_state = BbsState::none;
  bool config_read = false;
  bool exit_sequence_run = false;  // the exit sequence runs once, whatever calls it again
  // The local screen and the multitasker, as detected at load.
  uint16_t video_segment = 0xB800;
  bool desqview_present = false;
  uint16_t desqview_version = 0;
  std::string chat_start_text, chat_end_text, shell_start_text, shell_end_text;
  // What setting up the devices could not do, for RA's log: start-up writes
  // them there once it knows the log.
  std::vector<std::string> start_up_notes;
};
