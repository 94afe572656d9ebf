#pragma once
// The user editor's pop-up boxes: the flags box over the form, the password
// box, and the save box shown after the form when something changed.
#include <cstdint>
#include <string>

#include "term/door_device.h"

struct Door;

namespace tools {

// Draws the "Edit flags" box with every row's Y or N; returns what lay under it.
term::ScreenSave open_flags_box(Door& door);

// The password box: on "Y" a new password is typed (shown masked) into
// new_password and once more; when both entries agree (and Esc ended
// neither) its checksum becomes password_crc, else the sysop is told and
// the old one stays.
void run_password_box(Door& door, std::string& new_password);

// The save box: false when the sysop answers "N".
bool keep_changes(Door& door);

// Writes text straight into the local screen at column and row (1-based) in
// colour: the caller never sees the editor, and a stored value is shown as it
// is, its control bytes included.
void put_text(Door& door, int column, int row, std::string_view text, uint8_t colour);

// The next key from the keyboard upper-cased; extended keys read as 0.
uint8_t read_upcased_key(Door& door);

}  // namespace tools
