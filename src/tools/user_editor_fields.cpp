#include "tools/user_editor_fields.h"

#include <array>

#include "bbs/limits.h"
#include "records/bytes.h"

namespace tools {
namespace {
namespace FILE_LOCAL {

using K = FieldKind;

constexpr uint8_t digits(int32_t max) {
  uint8_t n = 1;
  for (; max >= 10; max /= 10) ++n;
  return n;
}

constexpr EditorField text(int no, std::string_view label, uint8_t c, uint8_t r, uint16_t off,
                           uint8_t max, uint8_t width) {
  return {no, label, c, r, K::text, off, max, width};
}
constexpr EditorField num(int no, std::string_view label, uint8_t c, uint8_t r, uint16_t off,
                          uint8_t bytes, int32_t min, int32_t max) {
  return {no, label, c, r, K::number, off, bytes, digits(max), min, max};
}
constexpr EditorField part(int no, std::string_view label, uint8_t c, K kind, uint8_t r,
                           uint16_t off, uint8_t k) {
  return {no, label, static_cast<uint8_t>(c + 3 * (k - 1)), r, kind, off, k, 2, 0, 99};
}
constexpr EditorField flags(int no, std::string_view label, uint8_t r, uint16_t off) {
  return {no, label, 13, r, K::flag_set, off, 1, 8};
}
constexpr EditorField toggle(int no, std::string_view label, uint8_t r, uint16_t off, uint8_t bit) {
  return {no, label, kFlagValueColumn, r, K::toggle, off, bit, 1};
}

constexpr uint8_t k8 = 1, k16 = 2, k32 = 4;
constexpr int32_t kBig = 9999999, kWord = 65535, kByte = 255;

constexpr std::array<EditorField, 54> kForm{{
    text(1, "Name :", 13, 2, 241, 35, 35),
    text(2, "Handle :", 13, 3, 507, 35, 35),
    text(3, "Location :", 13, 4, 277, 25, 25),
    {4, "Password :", 13, 5, K::password, 624, 4, 0},
    num(5, "Security :", 13, 6, 691, k16, 0, kWord),
    text(6, "Home# :", 13, 7, 644, 15, 15),
    text(7, "Data# :", 13, 8, 628, 15, 15),
    flags(8, "A flags :", 9, 677),
    flags(9, "B flags :", 10, 678),
    flags(10, "C flags :", 11, 679),
    flags(11, "D flags :", 12, 680),
    num(12, "Credit :", 13, 13, 681, k32, 0, kBig),
    num(13, "Pending :", 13, 14, 685, k32, 0, kBig),
    num(14, "Group :", 13, 15, 726, k16, 0, kWord),
    {15, "Sex :", 13, 16, K::cycle, 1202, 1, 7},
    text(16, "Fwd", 11, 18, 1158, 35, 35),
    text(17, "Addr1 :", 11, 19, 354, 50, 50),
    text(18, "Addr2 :", 11, 20, 405, 50, 50),
    text(19, "Addr3 :", 11, 21, 456, 50, 50),
    text(20, "Comnt :", 11, 22, 543, 80, 66),
    part(21, "Last time :", 41, K::time_part, 6, 660, 1),
    part(22, "", 41, K::time_part, 6, 660, 2),
    part(23, "Last date :", 41, K::date_part, 7, 666, 1),
    part(24, "", 41, K::date_part, 7, 666, 2),
    part(25, "", 41, K::date_part, 7, 666, 3),
    part(26, "1st date :", 41, K::date_part, 8, 1128, 1),
    part(27, "", 41, K::date_part, 8, 1128, 2),
    part(28, "", 41, K::date_part, 8, 1128, 3),
    part(29, "Sub date :", 41, K::date_part, 9, 1146, 1),
    part(30, "", 41, K::date_part, 9, 1146, 2),
    part(31, "", 41, K::date_part, 9, 1146, 3),
    part(32, "Birthdate :", 41, K::date_part, 10, 1137, 1),
    part(33, "", 41, K::date_part, 10, 1137, 2),
    part(34, "", 41, K::date_part, 10, 1137, 3),
    num(35, "Time remaining :", 44, 11, 1293, k16, 0, kWord),
    num(36, "Screen length :", 44, 12, 723, k16, 10, 66),
    num(37, "Last pwd change :", 44, 13, 725, k8, 0, kByte),
    num(38, "Last DOB check :", 44, 14, 1201, k8, 0, kByte),
    {39, "Date format :", 44, 15, K::cycle, 1157, 1, 9},
    {40, "Flags", 72, 2, K::box, 0, 0, 0},
    num(41, "Uploads :", 72, 3, 701, k32, 0, kBig),
    num(42, "Dnloads :", 72, 4, 705, k32, 0, kBig),
    num(43, "UploadK :", 72, 5, 709, k32, 0, kBig),
    num(44, "DnloadK :", 72, 6, 713, k32, 0, kBig),
    num(45, "TodayK :", 72, 7, 717, k32, 0, kBig),
    num(46, "Messages posted :", 72, 8, 689, k16, 0, kWord),
    num(47, "High msg read :", 72, 9, 693, k32, 0, kBig),
    num(48, "Number of calls :", 72, 10, 697, k32, 0, kBig),
    num(49, "Last msg area :", 72, 11, 1194, k16, 0, kWord),
    num(50, "Last file area :", 72, 12, 1196, k16, 0, kWord),
    num(51, "Last file group :", 72, 13, 1199, k16, 0, kWord),
    num(52, "Last msg group :", 72, 14, 1207, k16, 0, kWord),
    // One character; the editor keeps it as a one-character string.
    {53, "Protocol :", 72, 15, K::text, 1198, 1, 1},
    num(54, "Language :", 72, 16, 1156, k8, 0, kByte),
}};

constexpr std::array<EditorField, 16> kFlagRows{{
    toggle(101, "Deleted :", 3, 675, 0),
    toggle(102, "Clear screen :", 4, 675, 1),
    toggle(103, "Page pausing :", 5, 675, 2),
    toggle(104, "ANSI graphics :", 6, 675, 3),
    toggle(105, "AVATAR graphics :", 7, 676, 1),
    toggle(106, "No-kill :", 8, 675, 4),
    toggle(107, "Xfer priority :", 9, 675, 5),
    toggle(108, "Full screen editor :", 10, 675, 6),
    toggle(109, "Quiet mode :", 11, 675, 7),
    toggle(110, "Hot-keys :", 12, 676, 0),
    toggle(111, "Full screen viewer :", 13, 676, 2),
    toggle(112, "Hidden :", 14, 676, 3),
    toggle(113, "Page priority :", 15, 676, 4),
    toggle(114, "No new echomail :", 16, 676, 5),
    toggle(115, "Guest :", 17, 676, 6),
    toggle(116, "Post bill :", 18, 676, 7),
}};

constexpr uint16_t kSexOffset = 1202, kProtocolOffset = 1198;
// "Flags" stands apart from its field's place.
constexpr uint8_t kFlagsLabelColumn = 64;

}  // namespace FILE_LOCAL
}  // namespace

std::span<const EditorField> form_fields() { return FILE_LOCAL::kForm; }
std::span<const EditorField> flag_rows() { return FILE_LOCAL::kFlagRows; }

const EditorField& editor_field(int number) {
  if (number >= kFirstField && number <= kLastField) return FILE_LOCAL::kForm[number - kFirstField];
  if (number >= kFirstFlagRow && number <= kLastFlagRow)
    return FILE_LOCAL::kFlagRows[number - kFirstFlagRow];
  return FILE_LOCAL::kForm[0];
}

uint8_t label_column(const EditorField& f) {
  if (f.number == kFlagsField) return FILE_LOCAL::kFlagsLabelColumn;
  return static_cast<uint8_t>(f.column - 1 - f.label.size());
}

uint8_t input_area_width(const EditorField& f) {
  switch (f.kind) {
    case FILE_LOCAL::K::time_part:
      return f.size == 1 ? 5 : 0;
    case FILE_LOCAL::K::date_part:
      return f.size == 1 ? 8 : 0;
    case FILE_LOCAL::K::password:
    case FILE_LOCAL::K::box:
      return 0;
    default:
      return f.width;
  }
}

// The String's maximum; 0 for the protocol letter, a plain byte.
uint8_t string_max(const EditorField& f) {
  if (f.kind == FILE_LOCAL::K::time_part) return 5;
  if (f.kind == FILE_LOCAL::K::date_part) return 8;
  return f.offset == FILE_LOCAL::kProtocolOffset ? 0 : f.size;
}

std::string text_value(const CallerRecord& r, const EditorField& f) {
  if (const uint8_t max = string_max(f)) return rec::str(r.bytes, f.offset, max);
  const uint8_t letter = r.bytes[f.offset];
  return letter ? std::string(1, static_cast<char>(letter)) : std::string();
}

// An emptied protocol letter stays what it was: there is no letter for none.
void set_text_value(CallerRecord& r, const EditorField& f, std::string_view v) {
  if (const uint8_t max = string_max(f))
    rec::put_str(r.bytes, f.offset, max, v);
  else if (!v.empty())
    r.bytes[f.offset] = static_cast<uint8_t>(v[0]);
}

int64_t number_value(const CallerRecord& r, const EditorField& f) {
  switch (f.size) {
    case 1:
      return rec::u8(r.bytes, f.offset);
    case 2:
      return rec::u16(r.bytes, f.offset);
    default:
      return rec::s32(r.bytes, f.offset);
  }
}

void set_number_value(CallerRecord& r, const EditorField& f, int64_t v) {
  switch (f.size) {
    case 1:
      rec::put_u8(r.bytes, f.offset, static_cast<uint8_t>(v));
      break;
    case 2:
      rec::put_u16(r.bytes, f.offset, static_cast<uint16_t>(v));
      break;
    default:
      rec::put_s32(r.bytes, f.offset, static_cast<int32_t>(v));
      break;
  }
}

bool toggle_value(const CallerRecord& r, const EditorField& f) {
  return (r.bytes[f.offset] >> f.size) & 1;
}

void set_toggle_value(CallerRecord& r, const EditorField& f, bool on) {
  const auto bit = static_cast<uint8_t>(1u << f.size);
  r.bytes[f.offset] = static_cast<uint8_t>(on ? r.bytes[f.offset] | bit : r.bytes[f.offset] & ~bit);
}

std::string sex_text(uint8_t sex) {
  switch (sex) {
    case 1:
      return "Male   ";
    case 2:
      return "Female ";
    default:
      return "Unknown";
  }
}

std::string date_format_text(uint8_t format) {
  static constexpr std::array<std::string_view, 4> kNames{"DD-MM-YY ", "MM-DD-YY ", "YY-MM-DD ",
                                                          "DD-Mmm-YY"};
  return format >= 1 && format <= 4 ? std::string(kNames[format - 1]) : std::string();
}

uint8_t next_sex(uint8_t sex) { return sex == 0 ? 1 : sex == 1 ? 2 : 0; }
uint8_t next_date_format(uint8_t format) {
  return format >= 1 && format <= 3 ? static_cast<uint8_t>(format + 1) : 1;
}

uint8_t flag_byte(std::string_view text) {
  uint8_t b = 0;
  for (size_t i = 0; i < 8 && i < text.size(); ++i)
    if (text[i] != '-') b = static_cast<uint8_t>(b | (1u << i));
  return b;
}

uint8_t digits_of(int32_t max) { return FILE_LOCAL::digits(max); }

std::string shown_value(const CallerRecord& r, const EditorField& f) {
  switch (f.kind) {
    case FILE_LOCAL::K::text:
    case FILE_LOCAL::K::time_part:
    case FILE_LOCAL::K::date_part:
      return text_value(r, f);
    case FILE_LOCAL::K::number:
      return std::to_string(number_value(r, f));
    case FILE_LOCAL::K::flag_set:
      return bbs::flags_text(r.bytes[f.offset]);
    case FILE_LOCAL::K::cycle:
      return f.offset == FILE_LOCAL::kSexOffset ? sex_text(r.bytes[f.offset])
                                                : date_format_text(r.bytes[f.offset]);
    case FILE_LOCAL::K::password:
      return "Not visible";
    case FILE_LOCAL::K::toggle:
      return toggle_value(r, f) ? "Y" : "N";
    case FILE_LOCAL::K::box:
      break;
  }
  return {};
}

}  // namespace tools
