#pragma once
// The small files through which the nodes of a multi-line RA system learn
// about each other: this node's activity file, its USERON.BBS entry, the node
// message files and PageStat.RA.
#include <string>
#include <string_view>

struct Door;

namespace bbs {

// An activity text is cut to this many characters.
constexpr size_t kActivityTextLimit = 70;

// Paging status in PageStat.RA: by the configured hours, off, on.
constexpr int kPagingByHours = 1;
constexpr int kPagingOff = 2;
constexpr int kPagingOn = 3;

// Where the activity and node message files live: CONFIG.RA's semaphore path
// with its backslash, or RA's directory when none is configured.
std::string sem_dir(Door& door);

// Writes this node's activity file (multi-line systems only); errors are ignored.
void set_activity_text(Door& door, std::string_view text);
// Deletes this node's activity file, ignoring errors.
void remove_activity_file(Door& door);

// Writes this caller's remembered USERON.BBS entry back with the current name,
// handle and city. False when nothing was written.
bool write_useron_record(Door& door);

// The number on the first line of PageStat.RA; 1 when the file or the number
// is missing.
int read_paging_status(Door& door);
// Replaces PageStat.RA with status n. False when the file could not be written.
bool write_paging_status(Door& door, int n);
// Whether the caller may page the sysop now. A status other than 2 or 3 is
// taken as paging by the configured hours.
bool paging_allowed_now(Door& door);

// The lines of one message as this node leaves it for another: two empty
// lines, the sender line with RA's prompt references, the text in quotes, an
// empty line and the press-Enter line. The caller's name and text carry no
// control characters.
std::string node_message_text(Door& door, std::string_view message);
// Appends a message to line `node`'s message file, creating it when missing.
// False when it could not be written.
bool append_node_message(Door& door, int node, std::string_view message);

}  // namespace bbs
