#pragma once
// EXITINFO.BBS: the caller and the call, as RA hands them to the door. Every
// byte the door does not name is carried through unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/bytes.h"

struct CallerRecord {
  static constexpr size_t kSize = 2363;
  static constexpr size_t kUserBlock = 241, kUserBlockSize = 1016;
  static constexpr size_t kUserExtension = 1771, kUserExtensionSize = 200;
  static constexpr size_t kFlags = 677;
  static constexpr int kMenuStackSize = 50;

  // Bits of attribute().
  static constexpr uint8_t kClearScreenBit = 0x02, kPagePausingBit = 0x04, kAnsiBit = 0x08,
                           kFullScreenEditorBit = 0x40, kQuietModeBit = 0x80;
  // Bits of attribute2().
  static constexpr uint8_t kHotKeysBit = 0x01, kAvatarBit = 0x02, kFullScreenViewerBit = 0x04,
                           kPostBillBit = 0x80;

  std::array<uint8_t, kSize> bytes{};

  uint16_t baud() const { return rec::u16(bytes, 0); }
  void set_baud(uint16_t v) { rec::put_u16(bytes, 0, v); }
  int32_t total_calls() const { return rec::s32(bytes, 2); }
  void set_total_calls(int32_t v) { rec::put_s32(bytes, 2, v); }
  std::string last_caller() const { return rec::str(bytes, 6, 35); }
  void set_last_caller(std::string_view v) { rec::put_str(bytes, 6, 35, v); }
  std::string user_name() const { return rec::str(bytes, 241, 35); }
  void set_user_name(std::string_view v) { rec::put_str(bytes, 241, 35, v); }
  std::string location() const { return rec::str(bytes, 277, 25); }
  void set_location(std::string_view v) { rec::put_str(bytes, 277, 25, v); }
  std::string address1() const { return rec::str(bytes, 354, 50); }
  void set_address1(std::string_view v) { rec::put_str(bytes, 354, 50, v); }
  std::string address2() const { return rec::str(bytes, 405, 50); }
  void set_address2(std::string_view v) { rec::put_str(bytes, 405, 50, v); }
  std::string address3() const { return rec::str(bytes, 456, 50); }
  void set_address3(std::string_view v) { rec::put_str(bytes, 456, 50, v); }
  std::string handle() const { return rec::str(bytes, 507, 35); }
  void set_handle(std::string_view v) { rec::put_str(bytes, 507, 35, v); }
  std::string comment() const { return rec::str(bytes, 543, 80); }
  void set_comment(std::string_view v) { rec::put_str(bytes, 543, 80, v); }
  int32_t password_crc() const { return rec::s32(bytes, 624); }
  void set_password_crc(int32_t v) { rec::put_s32(bytes, 624, v); }
  std::string data_phone() const { return rec::str(bytes, 628, 15); }
  void set_data_phone(std::string_view v) { rec::put_str(bytes, 628, 15, v); }
  std::string voice_phone() const { return rec::str(bytes, 644, 15); }
  void set_voice_phone(std::string_view v) { rec::put_str(bytes, 644, 15, v); }
  std::string last_time() const { return rec::str(bytes, 660, 5); }
  void set_last_time(std::string_view v) { rec::put_str(bytes, 660, 5, v); }
  std::string last_date() const { return rec::str(bytes, 666, 8); }
  void set_last_date(std::string_view v) { rec::put_str(bytes, 666, 8, v); }
  uint8_t attribute() const { return rec::u8(bytes, 675); }
  void set_attribute(uint8_t v) { rec::put_u8(bytes, 675, v); }
  uint8_t attribute2() const { return rec::u8(bytes, 676); }
  void set_attribute2(uint8_t v) { rec::put_u8(bytes, 676, v); }
  bool uses_ansi() const { return (attribute() & kAnsiBit) != 0; }
  bool uses_avatar() const { return (attribute2() & kAvatarBit) != 0; }
  bool wants_clear_screen() const { return (attribute() & kClearScreenBit) != 0; }
  int32_t credit() const { return rec::s32(bytes, 681); }
  void set_credit(int32_t v) { rec::put_s32(bytes, 681, v); }
  int32_t pending() const { return rec::s32(bytes, 685); }
  void set_pending(int32_t v) { rec::put_s32(bytes, 685, v); }
  uint16_t msgs_posted() const { return rec::u16(bytes, 689); }
  void set_msgs_posted(uint16_t v) { rec::put_u16(bytes, 689, v); }
  uint16_t security() const { return rec::u16(bytes, 691); }
  void set_security(uint16_t v) { rec::put_u16(bytes, 691, v); }
  int32_t last_read() const { return rec::s32(bytes, 693); }
  void set_last_read(int32_t v) { rec::put_s32(bytes, 693, v); }
  int32_t times_called() const { return rec::s32(bytes, 697); }
  void set_times_called(int32_t v) { rec::put_s32(bytes, 697, v); }
  int32_t uploads() const { return rec::s32(bytes, 701); }
  void set_uploads(int32_t v) { rec::put_s32(bytes, 701, v); }
  int32_t downloads() const { return rec::s32(bytes, 705); }
  void set_downloads(int32_t v) { rec::put_s32(bytes, 705, v); }
  int32_t uploads_k() const { return rec::s32(bytes, 709); }
  void set_uploads_k(int32_t v) { rec::put_s32(bytes, 709, v); }
  int32_t downloads_k() const { return rec::s32(bytes, 713); }
  void set_downloads_k(int32_t v) { rec::put_s32(bytes, 713, v); }
  int32_t today_k() const { return rec::s32(bytes, 717); }
  void set_today_k(int32_t v) { rec::put_s32(bytes, 717, v); }
  int16_t elapsed() const { return rec::s16(bytes, 721); }
  void set_elapsed(int16_t v) { rec::put_s16(bytes, 721, v); }
  uint16_t screen_length() const { return rec::u16(bytes, 723); }
  void set_screen_length(uint16_t v) { rec::put_u16(bytes, 723, v); }
  uint8_t last_pwd_change() const { return rec::u8(bytes, 725); }
  void set_last_pwd_change(uint8_t v) { rec::put_u8(bytes, 725, v); }
  uint16_t group() const { return rec::u16(bytes, 726); }
  void set_group(uint16_t v) { rec::put_u16(bytes, 726, v); }
  std::string first_date() const { return rec::str(bytes, 1128, 8); }
  void set_first_date(std::string_view v) { rec::put_str(bytes, 1128, 8, v); }
  std::string birth_date() const { return rec::str(bytes, 1137, 8); }
  void set_birth_date(std::string_view v) { rec::put_str(bytes, 1137, 8, v); }
  std::string subscription_date() const { return rec::str(bytes, 1146, 8); }
  void set_subscription_date(std::string_view v) { rec::put_str(bytes, 1146, 8, v); }
  uint8_t language() const { return rec::u8(bytes, 1156); }
  void set_language(uint8_t v) { rec::put_u8(bytes, 1156, v); }
  uint8_t date_format() const { return rec::u8(bytes, 1157); }
  void set_date_format(uint8_t v) { rec::put_u8(bytes, 1157, v); }
  std::string forward_to() const { return rec::str(bytes, 1158, 35); }
  void set_forward_to(std::string_view v) { rec::put_str(bytes, 1158, 35, v); }
  uint16_t msg_area() const { return rec::u16(bytes, 1194); }
  void set_msg_area(uint16_t v) { rec::put_u16(bytes, 1194, v); }
  uint16_t file_area() const { return rec::u16(bytes, 1196); }
  void set_file_area(uint16_t v) { rec::put_u16(bytes, 1196, v); }
  uint8_t default_protocol() const { return rec::u8(bytes, 1198); }
  void set_default_protocol(uint8_t v) { rec::put_u8(bytes, 1198, v); }
  uint16_t file_group() const { return rec::u16(bytes, 1199); }
  void set_file_group(uint16_t v) { rec::put_u16(bytes, 1199, v); }
  uint8_t last_dob_check() const { return rec::u8(bytes, 1201); }
  void set_last_dob_check(uint8_t v) { rec::put_u8(bytes, 1201, v); }
  uint8_t sex() const { return rec::u8(bytes, 1202); }
  void set_sex(uint8_t v) { rec::put_u8(bytes, 1202, v); }
  uint16_t msg_group() const { return rec::u16(bytes, 1207); }
  void set_msg_group(uint16_t v) { rec::put_u16(bytes, 1207, v); }
  uint8_t event_status() const { return rec::u8(bytes, 1257); }
  void set_event_status(uint8_t v) { rec::put_u8(bytes, 1257, v); }
  std::string event_start() const { return rec::str(bytes, 1258, 5); }
  void set_event_start(std::string_view v) { rec::put_str(bytes, 1258, 5, v); }
  uint8_t event_errorlevel() const { return rec::u8(bytes, 1264); }
  void set_event_errorlevel(uint8_t v) { rec::put_u8(bytes, 1264, v); }
  uint16_t time_limit() const { return rec::u16(bytes, 1293); }
  void set_time_limit(uint16_t v) { rec::put_u16(bytes, 1293, v); }
  int16_t user_record() const { return rec::s16(bytes, 1299); }
  void set_user_record(int16_t v) { rec::put_s16(bytes, 1299, v); }
  uint16_t number_pages() const { return rec::u16(bytes, 1303); }
  void set_number_pages(uint16_t v) { rec::put_u16(bytes, 1303, v); }
  uint16_t download_limit() const { return rec::u16(bytes, 1305); }
  void set_download_limit(uint16_t v) { rec::put_u16(bytes, 1305, v); }
  std::string time_of_creation() const { return rec::str(bytes, 1307, 5); }
  void set_time_of_creation(std::string_view v) { rec::put_str(bytes, 1307, 5, v); }
  bool wants_chat() const { return rec::flag(bytes, 1317); }
  void set_wants_chat(bool v) { rec::put_flag(bytes, 1317, v); }
  uint8_t menu_stack_pointer() const { return rec::u8(bytes, 1770); }
  void set_menu_stack_pointer(uint8_t v) { rec::put_u8(bytes, 1770, v); }
  bool error_free_connect() const { return rec::flag(bytes, 1971); }
  void set_error_free_connect(bool v) { rec::put_flag(bytes, 1971, v); }
  bool sysop_next() const { return rec::flag(bytes, 1972); }
  void set_sysop_next(bool v) { rec::put_flag(bytes, 1972, v); }
  bool emsi_login() const { return rec::flag(bytes, 1973); }
  void set_emsi_login(bool v) { rec::put_flag(bytes, 1973, v); }
  std::string emsi_capabilities() const { return rec::str(bytes, 2056, 40); }
  void set_emsi_capabilities(std::string_view v) { rec::put_str(bytes, 2056, 40, v); }
  std::string emsi_requests() const { return rec::str(bytes, 2097, 40); }
  void set_emsi_requests(std::string_view v) { rec::put_str(bytes, 2097, 40, v); }
  std::string emsi_software() const { return rec::str(bytes, 2138, 40); }
  void set_emsi_software(std::string_view v) { rec::put_str(bytes, 2138, 40, v); }
  uint8_t status_line() const { return rec::u8(bytes, 2263); }
  void set_status_line(uint8_t v) { rec::put_u8(bytes, 2263, v); }
  bool rip_mode() const { return rec::flag(bytes, 2276); }
  void set_rip_mode(bool v) { rec::put_flag(bytes, 2276, v); }

  // Flag sets A-D (0-3), bit 0 = flag 1.
  uint8_t flags(int set) const { return bytes[kFlags + set]; }
  void set_flags(int set, uint8_t v) { bytes[kFlags + set] = v; }

  // RA's menu stack, entries 1-50; any other index reads as empty and is not
  // stored, since the pointer comes from the file.
  std::string menu_stack(int i) const {
    return i >= 1 && i <= kMenuStackSize ? rec::str(bytes, 1311 + 9 * i, 8) : std::string();
  }
  void set_menu_stack(int i, std::string_view name) {
    if (i >= 1 && i <= kMenuStackSize) rec::put_str(bytes, 1311 + 9 * i, 8, name);
  }
};
