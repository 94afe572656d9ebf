#pragma once
// The caller's line: the serial driver's few services over door.dev.link.
// With no port open (255) every operation does nothing or reports nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct Door;

namespace term {

constexpr uint16_t kNoPort = 255;

// Status bits as the driver reports them.
constexpr uint16_t kStatusCarrier = 0x0080;
constexpr uint16_t kStatusByteWaiting = 0x0100;
constexpr uint16_t kStatusOutputEmpty = 0x4000;

// Longest the door waits for the caller's output to drain: a stalled line
// must not hold up the end of the program.
constexpr int kDrainLimitMs = 3000;

void fossil_set_port(Door& door, uint16_t port);
// Takes the line into use and returns its opening note for the log (empty
// for none); when it cannot be used the program ends.
std::string fossil_open(Door& door);
void fossil_close(Door& door);
uint16_t fossil_status(Door& door);
// Sends to the caller; dropped silently while sysop_only, without carrier and
// in a local call.
void remote_send(Door& door, uint8_t byte);
void remote_send_string(Door& door, std::string_view text);
// Whether bytes may go to the caller now (not shut out, not local, carrier).
// Asking the line for carrier costs a system call: the output pipeline asks
// once a block and then sends unchecked.
bool remote_send_allowed(Door& door);
void remote_send_unchecked(Door& door, std::string_view text);
// Bytes sent that have not yet left for the caller, as far as the line tells.
size_t output_queued(Door& door);
// A connect speed from here up tells nothing of the line's pace.
constexpr uint32_t kFastLineBps = 19200;
// What the line carries in bytes a second as far as it is told: the port's
// speed, or the caller's connect speed in the caller record where that is
// lower (a modem beyond a faster hop); 0 where neither is known (or no port
// is open). A connect speed of kFastLineBps or more tells nothing.
uint32_t line_bytes_per_second(Door& door);
// The next byte from the caller; 0 when no port is open.
uint8_t remote_receive(Door& door);
bool remote_key_waiting(Door& door);
bool carrier_detected(Door& door);
// Waits, at most kDrainLimitMs, while carrier is present and output is unsent.
void wait_output_drained(Door& door);
// Hands what is queued for the caller to the line now, without waiting.
void push_output(Door& door);
// The same once kPushAfterBytes have been sent since the last push: a long
// screen starts on its way while the rest of it is made.
constexpr size_t kPushAfterBytes = size_t{16} * 1024;
void push_output_if_due(Door& door);
// Throws unsent output away, then sends a break when the modem wants one.
void purge_output(Door& door);
void set_dtr(Door& door, bool on);

}  // namespace term
