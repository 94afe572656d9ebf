#pragma once
// The user editor's fields: the 54 of the form in the order of Tab, the 16
// rows of the flags box, where each stands, what it edits in the caller
// record and how its value is shown.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/caller_record.h"

namespace tools {

enum class FieldKind {
  text,       // a String of the record, edited in place
  number,     // an integer of 1, 2 or 4 bytes with a range
  time_part,  // two digits of HH:MM
  date_part,  // two digits of MM-DD-YY, in the stored order
  flag_set,   // a flag byte as its eight-character flag text
  cycle,      // Space steps through the values
  password,   // opens the password box
  box,        // opens the flags box
  toggle,     // a bit of a flags box row, Y or N
};

struct EditorField {
  int number;              // 1-54 on the form, 101-116 in the flags box
  std::string_view label;  // empty for the second and third part of a time or date
  uint8_t column, row;     // where the value (or this part of it) starts
  FieldKind kind;
  uint16_t offset;  // in the caller record
  uint8_t size;     // text: the String's maximum; number: bytes; part: 1-3; toggle: bit
  uint8_t width;    // characters edited
  int32_t min = 0, max = 0;
};

constexpr int kFirstField = 1, kLastField = 54, kFlagsField = 40, kUploadsField = 41;
constexpr int kFirstFlagRow = 101, kLastFlagRow = 116;
constexpr int kPasswordField = 4, kSecurityField = 5, kSexField = 15, kCommentField = 20;
constexpr uint8_t kFlagValueColumn = 74;
constexpr uint8_t kFieldFill = 176;  // light shade: the empty part of an input area

std::span<const EditorField> form_fields();
std::span<const EditorField> flag_rows();
// Field 1-54 or flags box row 101-116; field 1 for any other number.
const EditorField& editor_field(int number);

// Where the label starts: it ends one blank before the value.
uint8_t label_column(const EditorField& f);
// Cells of the input area drawn under the value on the form (the whole time or
// date string for its first part, nothing for the others).
uint8_t input_area_width(const EditorField& f);

// The value as the form shows it.
std::string shown_value(const CallerRecord& r, const EditorField& f);

// A String field of the record (the whole string of a time or date part).
std::string text_value(const CallerRecord& r, const EditorField& f);
void set_text_value(CallerRecord& r, const EditorField& f, std::string_view v);
// A number field: 8 and 16 bits unsigned, 32 bits signed.
int64_t number_value(const CallerRecord& r, const EditorField& f);
void set_number_value(CallerRecord& r, const EditorField& f, int64_t v);
// A toggle row's bit.
bool toggle_value(const CallerRecord& r, const EditorField& f);
void set_toggle_value(CallerRecord& r, const EditorField& f, bool on);

// "Sex" and "Date format" as shown, and the value one Space gives.
std::string sex_text(uint8_t sex);
std::string date_format_text(uint8_t format);
uint8_t next_sex(uint8_t sex);
uint8_t next_date_format(uint8_t format);

// The byte a flag text stands for: bit i set when character i + 1 is not "-";
// a text shorter than eight counts as padded with "-".
uint8_t flag_byte(std::string_view text);

// Digits of a number field's maximum: its width on screen.
uint8_t digits_of(int32_t max);

}  // namespace tools
