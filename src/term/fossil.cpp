#include "term/fossil.h"

#include <algorithm>

#include "door.h"
#include "platform/end_exceptions.h"
#include "term/idle_wait.h"
#include "term/keys.h"
#include "term/std_output.h"
#include "term/utils.h"

namespace term {
namespace {
namespace FILE_LOCAL {

platform::SerialLink* open_link(Door& door) {
  return door.link.fossil_port == kNoPort ? nullptr : door.dev.link.get();
}

}  // namespace FILE_LOCAL
}  // namespace

bool remote_send_allowed(Door& door) {
  return !door.link.sysop_only && !door.call.local_mode && carrier_detected(door);
}

void remote_send_unchecked(Door& door, std::string_view text) {
  if (auto* link = FILE_LOCAL::open_link(door)) {
    link->send(text);
    door.link.unpushed += text.size();
    door.link.sent += text.size();
  }
}

void fossil_set_port(Door& door, uint16_t port) { door.link.fossil_port = port; }

std::string fossil_open(Door& door) {
  if (door.link.fossil_port == kNoPort) return {};
  if (!door.dev.link && door.dev.link_for_port)
    door.dev.link = door.dev.link_for_port(door.link.fossil_port);
  if (door.dev.link && door.dev.link->open()) {
    return door.dev.link->opening_note();
  }
  std_writeln(door, "Unable to initialize fossil driver!!");
  std_write(door, "\a\a\a");
  platform::end_program(0);
}

void push_output(Door& door) {
  door.link.unpushed = 0;
  if (auto* link = FILE_LOCAL::open_link(door)) link->flush();
}

void push_output_if_due(Door& door) {
  if (door.link.unpushed >= kPushAfterBytes) push_output(door);
}

void fossil_close(Door& door) {
  if (auto* link = FILE_LOCAL::open_link(door)) link->close();
}

uint16_t fossil_status(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  if (!link) return 0;
  uint16_t status = 0;
  if (link->carrier()) status |= kStatusCarrier;
  if (link->byte_waiting()) status |= kStatusByteWaiting;
  if (link->output_empty()) status |= kStatusOutputEmpty;
  return status;
}

void remote_send(Door& door, uint8_t byte) {
  if (!remote_send_allowed(door)) return;
  FILE_LOCAL::open_link(door)->send(byte);
  ++door.link.unpushed;
  ++door.link.sent;
}

// The conditions cannot change inside one string, so they are tested once
// and the string goes to the transmit buffer whole.
void remote_send_string(Door& door, std::string_view text) {
  if (!text.empty() && remote_send_allowed(door)) remote_send_unchecked(door, text);
}

size_t output_queued(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  return link ? link->output_queued() : 0;
}

uint32_t line_bytes_per_second(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  if (!link) return 0;
  const uint32_t port = link->line_bytes_per_second();
  const uint32_t connect = door.record.baud();
  if (connect >= kFastLineBps) return port;
  const uint32_t told = connect / 10;  // 8N1: ten bits a byte
  if (told == 0) return port;
  return port == 0 ? told : std::min(port, told);
}

uint8_t remote_receive(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  return link ? link->receive() : 0;
}

bool remote_key_waiting(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  return link && !door.link.sysop_only && link->byte_waiting();
}

bool carrier_detected(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  return link && link->carrier();
}

void wait_output_drained(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  if (link && link->carrier()) link->drain(kDrainLimitMs);
}

void purge_output(Door& door) {
  auto* link = FILE_LOCAL::open_link(door);
  if (!link) return;
  link->purge_output();
  if (!door.link.break_after_purge) return;
  link->set_break(true);
  delay_ms(door, 250);
  link->set_break(false);
  delay_ms(door, 250);
}

void set_dtr(Door& door, bool on) {
  if (auto* link = FILE_LOCAL::open_link(door)) link->set_dtr(on);
}

}  // namespace term
