#include "support/node_fixtures.h"

#include "support/exitinfo_offsets.h"

namespace support::node {

ExitInfoImage rich_caller() {
  ExitInfoImage r;
  r.baud(14400)
      .total_calls(123456)
      .last_caller("Anna Maria Berg")
      .user_name("Piet Pieters")
      .location("Groningen")
      .handle("Pietje")
      .comment("  pays in kind  ")
      .data_phone("050-1234567")
      .voice_phone("050-7654321")
      .security(250)
      .time_limit(42)
      .status_line(10);
  r.str(660, "21:15")        // last_time
      .str(666, "11-30-26")  // last_date
      .u8(677, 0x01)         // flags A: flag 1
      .u8(678, 0x80)         // flags B: flag 8
      .u8(679, 0xFF)
      .u8(680, 0x00)
      .u32(681, 750)          // credit
      .u16(689, 321)          // msgs_posted
      .u32(693, 98765)        // last_read
      .u32(697, 77)           // times_called
      .u32(701, 12)           // uploads
      .u32(705, 345)          // downloads
      .u32(709, 1024)         // uploads_k
      .u32(713, 20480)        // downloads_k
      .u16(726, 3)            // group
      .str(1128, "02-14-95")  // first_date
      .str(1137, "12-23-80")  // birth_date
      .u8(1257, 1)            // event_status
      .str(1258, "03:30")     // event_start
      .u8(1264, 99)           // event_errorlevel
      .u8(exitinfo::kErrorFreeConnect, 1)
      .str(2097, "ZMO,HYD")          // emsi_requests
      .str(2138, "Terminate 5.00");  // emsi_software
  return r;
}

std::string useron_file(const std::vector<UseronEntry>& entries) {
  std::string bytes;
  for (const UseronEntry& e : entries) bytes += useron_record_bytes(e);
  return bytes;
}

int row_attribute(const platform::TextScreen& screen, int row, int from, int to) {
  const int first = screen.at(from, row).attr;
  for (int col = from; col <= to; ++col)
    if (screen.at(col, row).attr != first) return -1;
  return first;
}

}  // namespace support::node
